/*
 * Implements the record configuration dialog's rules: parsing the weekday labels, formatting
 * megabytes as gigabytes, and copying schedule fields between device records. Both copy functions
 * write through TDevLst::SetSchedule and count only the records for which it answers true.
 */
#include "RecCfgLogic.h"

#include <cstdio>
#include <cstring>

#include "class_DevLst.h"

namespace vz {

std::array<std::string, 8> WeekLabels(std::string_view text) {
  std::vector<std::string> items;
  std::string item;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      // Quotes toggle and are themselves dropped, so "Sat Sun" in quotes stays one item, and a"b
      // c"d gives "ab cd".
      quoted = !quoted;
    } else if (!quoted && (c == '/' || c == ' ')) {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(item);
  std::array<std::string, 8> labels{"", "0", "1", "2", "3", "4", "5", "6"};
  // Fewer than eight items keep every default; items past the eighth are ignored.
  if (items.size() < 8) return labels;
  for (size_t i = 0; i < 8; ++i) labels[i] = items[i];
  return labels;
}

std::string GigabytesText(uint32_t megabytes) {
  // Hundredths of a gigabyte, rounded: integer arithmetic, no locale.
  const uint64_t hundredths = (static_cast<uint64_t>(megabytes) + 5) / 10;
  const std::string whole = std::to_string(hundredths / 100);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    // Puts a comma before each digit that has a multiple of three digits from it to the end:
    // "1234" gets one before the '2'.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  char frac[4];
  // The remainder is below 100, so "%02u" always writes two digits plus the NUL into the four
  // bytes.
  std::snprintf(frac, sizeof frac, "%02u", static_cast<unsigned>(hundredths % 100));
  return grouped + "." + frac;
}

int CopySchedule(TDevLst& lst, const TDevRecord& from, bool sameGroupOnly) {
  int changed = 0;
  const TDevRecord source = from;  // from may be one of lst's records
  for (int i = 0; i < lst.Count(); ++i) {
    TDevRecord* r = lst.Get(i);
    if (r == nullptr) continue;
    // When from is in lst it is visited as well. With sameGroupOnly and a PlayGroup of 0, records
    // of group 0 are included.
    if (sameGroupOnly ? r->PlayGroup != source.PlayGroup : r->PlayGroup == 0) continue;
    if (lst.SetSchedule(r, source.RecStyle, source.RecStreamType, source.Plan)) ++changed;
  }
  return changed;
}

int ApplySchedules(TDevLst& dialogList, TDevLst& appList) {
  int applied = 0;
  for (int i = 0; i < dialogList.Count(); ++i) {
    const TDevRecord* d = dialogList.Get(i);
    if (d == nullptr) continue;
    // strnlen bounds the address to its array, so a field with no NUL still forms a key.
    TDevRecord* a = appList.Find(std::string_view(d->DevIP, strnlen(d->DevIP, sizeof d->DevIP)), d->DataPort, d->Chl);
    // Dialog records with no match in the registry are skipped without notice; the returned count
    // shows how many were applied.
    if (a == nullptr) continue;
    if (appList.SetSchedule(a, d->RecStyle, d->RecStreamType, d->Plan)) ++applied;
  }
  return applied;
}

}  // namespace vz
