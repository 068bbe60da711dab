/*
 * Turns index search results into the dialog's row texts, picks the files an action applies to,
 * and builds the player's file list.
 */
#include "RecSearchRows.h"

#include <cstdio>

#include "class_RangeExport.h"

namespace vz {

namespace {

std::string Trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t\r\n");
  // A blank or empty string gives "".
  if (b == std::string::npos) return {};
  const std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string RecTimeText(uint32_t seconds) {
  // 0 means no time, so it shows as an empty cell rather than a clock text.
  if (seconds == 0) return {};
  return RecClockText(seconds, true);
}

std::string MegabyteText(uint64_t bytes) {
  // Hundredths of a megabyte, rounded.
  const uint64_t hundredths = (bytes * 100 + 512 * 1024) / (1024 * 1024);
  const std::string digits = std::to_string(hundredths / 100);
  std::string whole;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each group of three counted from the right: "1234" becomes "1,234".
    if (i > 0 && (digits.size() - i) % 3 == 0) whole.push_back(',');
    whole.push_back(digits[i]);
  }
  char frac[8];
  std::snprintf(frac, sizeof frac, ".%02u", static_cast<unsigned>(hundredths % 100));
  whole.append(frac);
  whole.append(" M");
  return whole;
}

std::vector<TRecSearchRow> RecSearchRows(const std::vector<TRecSearchResult>& results, const std::string& recording) {
  std::vector<TRecSearchRow> rows;
  rows.reserve(results.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    const TRecSearchResult& r = results[i];
    TRecSearchRow row;
    // The index counts down, so 3 results are numbered "3", "2", "1".
    row.Index = std::to_string(results.size() - i);
    row.FileName = r.Path;
    row.FileSize = MegabyteText(r.Size);
    row.StartTime = RecTimeText(r.Start);
    row.EndTime = r.End == 0 ? recording : RecTimeText(r.End);
    // The difference is signed, so an end before the start shows as negative instead of wrapping
    // around.
    if (r.End != 0) row.TimeLen = std::to_string(static_cast<int64_t>(r.End) - static_cast<int64_t>(r.Start));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> PickRecFiles(const std::vector<std::string>& paths, const std::vector<bool>& ticked,
                                      int selected, const std::function<bool(const std::string&)>& keep) {
  std::vector<std::string> out;
  // Paths or ticks beyond the shorter of the two lists are ignored.
  for (std::size_t i = 0; i < paths.size() && i < ticked.size(); ++i) {
    const std::string p = Trim(paths[i]);
    if (ticked[i] && (!keep || keep(p))) out.push_back(p);
  }
  // The selected row is a fallback only when no ticked row passed keep.
  if (out.empty() && selected >= 0 && static_cast<std::size_t>(selected) < paths.size()) {
    const std::string p = Trim(paths[static_cast<std::size_t>(selected)]);
    if (!keep || keep(p)) out.push_back(p);
  }
  return out;
}

std::string PlayFileList(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& p : paths) {
    list.append(p);
    list.push_back('\n');
  }
  return list;
}

}  // namespace vz
