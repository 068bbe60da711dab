/*
 * Reads and writes device records and the group table through TIniFile, and checks every value it
 * reads. ReadInt is the central check: a missing key falls back to its default only when that
 * default lies in range, and unparsable or out-of-range text is logged through LogRefused and
 * refused. The field, flag and text readers build on ReadInt or on SetField. ReadDevSection chains
 * them in the file's key order so the first failure stops the record, while ReadGroupSection keeps
 * the current value whenever a key is refused.
 */
#include "DevLstIni.h"

#include <charconv>
#include <cstdint>

#include "IniFile.h"
#include "LogWriter.h"

namespace vz {
namespace {

constexpr std::string_view kGroupSection = "Group";

// Decimal (optionally signed) or "0x" hexadecimal, blanks around allowed.
bool ParseInteger(std::string_view s, int64_t& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (s.empty()) return false;
  int base = 10;
  // Hex needs more than two characters, so a bare "0x" stays base 10 and fails.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, out, base);
  // The whole text must be consumed, so "12abc" is refused; an overflow makes ec nonzero.
  return r.ec == std::errc() && r.ptr == end;
}

// Where a value comes from, for the log line of a refusal.
struct TPlace {
  std::string_view file;
  std::string_view section;
};

void LogRefused(const TPlace& at, std::string_view key, std::string_view value, std::string_view why) {
  // A Password value is logged as "***". The section and any other value are limited by Utf8Prefix
  // to 80.
  const bool secret = EqualsNoCaseAscii(key, "Password");
  std::string line = std::string(at.file) + " [" + std::string(Utf8Prefix(at.section, 80)) + "] " +
                     std::string(key) + "=\"" + (secret ? std::string("***") : std::string(Utf8Prefix(value, 80))) +
                     "\" refused: " + std::string(why);
  WriteLog(line);
}

// An integer key in lo..hi; def when missing or empty. False (logged) when
// present and not such a number.
bool ReadInt(const TIniFile& ini, const TPlace& at, std::string_view key, int64_t def, int64_t lo, int64_t hi,
             int64_t& out) {
  const std::string text = ini.ReadString(at.section, key, "");
  if (text.empty()) {
    // A default outside lo..hi makes the key mandatory. For example, DataPort's default of 0 lies
    // outside 1..65535, so a missing DataPort refuses the record.
    if (def < lo || def > hi) {  // a key without a usable default must be there
      LogRefused(at, key, text, "missing");
      return false;
    }
    out = def;
    return true;
  }
  int64_t v = 0;
  if (!ParseInteger(text, v)) {
    LogRefused(at, key, text, "not a number");
    return false;
  }
  if (v < lo || v > hi) {
    LogRefused(at, key, text, "outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return false;
  }
  out = v;
  return true;
}

template <typename T>
bool ReadField(const TIniFile& ini, const TPlace& at, std::string_view key, int64_t def, int64_t lo, int64_t hi,
               T& field) {
  int64_t v = 0;
  if (!ReadInt(ini, at, key, def, lo, hi, v)) return false;
  field = static_cast<T>(v);
  return true;
}

// A "1"/"0" key (any nonzero number is true).
bool ReadFlag(const TIniFile& ini, const TPlace& at, std::string_view key, bool def, uint8_t& field) {
  int64_t v = 0;
  // The range is the full int64, so only text that does not parse is refused. Any nonzero number,
  // such as "2", reads as 1.
  if (!ReadInt(ini, at, key, def ? 1 : 0, INT64_MIN, INT64_MAX, v)) return false;
  field = v != 0 ? 1 : 0;
  return true;
}

// A display text, cut to the field at a character boundary.
template <size_t N>
void ReadName(const TIniFile& ini, const TPlace& at, std::string_view key, char (&field)[N]) {
  // The result of SetField is ignored, so an over-long name is cut rather than refused.
  SetField(field, ini.ReadString(at.section, key, ""));
}

// An address or a credential: refused when it does not fit whole.
template <size_t N>
bool ReadWhole(const TIniFile& ini, const TPlace& at, std::string_view key, char (&field)[N]) {
  const std::string text = ini.ReadString(at.section, key, "");
  // N - 1 leaves room for the terminator; text that would not fit whole is refused instead of
  // being cut.
  if (!SetField(field, text)) {
    LogRefused(at, key, text, "longer than " + std::to_string(N - 1) + " bytes");
    return false;
  }
  return true;
}

bool ReadAddress(const TIniFile& ini, const TPlace& at, std::string_view key, char (&field)[40]) {
  if (!ReadWhole(ini, at, key, field)) return false;
  // The address check runs on the stored text, after the length check has passed.
  if (!IsDeviceAddress(FieldText(field))) {
    LogRefused(at, key, FieldText(field), "no IPv4 address or host name");
    return false;
  }
  return true;
}

}  // namespace

TDevSectionRead ReadDevSection(const TIniFile& ini, std::string_view section, TDevRecord& r) {
  const TPlace at{"DevLst.ini", section};
  int64_t group = 0;
  // PlayGroup is read before any other key. A missing, zero or negative value returns Unassigned
  // without checking anything else, and values above kMaxGroup are refused.
  if (!ReadInt(ini, at, "PlayGroup", 0, INT32_MIN, kMaxGroup, group)) return TDevSectionRead::Refused;
  if (group <= 0) return TDevSectionRead::Unassigned;
  // In the order of the file's keys; the first bad value refuses the record.
  const bool ok = ReadFlag(ini, at, "IsUsedP2P", false, r.IsUsedP2P) &&
                  ReadField(ini, at, "DevType", 0, 0, UINT8_MAX, r.DevType) &&
                  ReadField(ini, at, "Chl", 0, 0, kMaxChannel, r.Chl) &&
                  (ReadName(ini, at, "DevName", r.DevName), true) && ReadAddress(ini, at, "SvrIP", r.SvrIP) &&
                  ReadAddress(ini, at, "DevIP", r.DevIP) && ReadWhole(ini, at, "UserName", r.UserName) &&
                  ReadWhole(ini, at, "Password", r.Password) &&
                  ReadField(ini, at, "DataPort", 0, 1, UINT16_MAX, r.DataPort) &&
                  ReadField(ini, at, "StreamEffect", 0, 0, UINT8_MAX, r.StreamEffect) &&
                  ReadField(ini, at, "StreamType", 0, 0, UINT8_MAX, r.StreamType) &&
                  ReadFlag(ini, at, "IsActiveAudio", true, r.IsActiveAudio) &&
                  ReadField(ini, at, "PlayIndex", 0, 0, kMaxPaneIndex, r.PlayIndex) &&
                  ReadField(ini, at, "RecStyle", 0, 0, UINT8_MAX, r.RecStyle) &&
                  ReadField(ini, at, "RecStreamType", 0, 0, UINT8_MAX, r.RecStreamType);
  // Fields read before the failing key have already been written into r; PlayGroup is set only
  // once every one of those keys has passed.
  if (!ok) return TDevSectionRead::Refused;
  r.PlayGroup = static_cast<uint16_t>(group);
  for (int d = 0; d < 7; ++d) {
    // The seven Plan keys are read after PlayGroup has been set, and a bad Plan value still
    // refuses the record.
    if (!ReadField(ini, at, "Plan[" + std::to_string(d) + "]", 0, INT32_MIN, INT32_MAX, r.Plan[d])) {
      return TDevSectionRead::Refused;
    }
  }
  return TDevSectionRead::Ok;
}

void WriteDevSection(TIniFile& ini, const TDevRecord& r) {
  const std::string s = DevSection(r);
  // Keys are written in the file's own order, so PlayGroup comes after IsActiveAudio here even
  // though it is read first.
  ini.WriteBool(s, "IsUsedP2P", r.IsUsedP2P != 0);
  ini.WriteInteger(s, "DevType", r.DevType);
  ini.WriteInteger(s, "Chl", r.Chl);
  ini.WriteString(s, "DevName", FieldText(r.DevName));
  ini.WriteString(s, "SvrIP", FieldText(r.SvrIP));
  ini.WriteString(s, "DevIP", FieldText(r.DevIP));
  ini.WriteString(s, "UserName", FieldText(r.UserName));
  ini.WriteString(s, "Password", FieldText(r.Password));
  ini.WriteInteger(s, "DataPort", r.DataPort);
  ini.WriteInteger(s, "StreamEffect", r.StreamEffect);
  ini.WriteInteger(s, "StreamType", r.StreamType);
  ini.WriteBool(s, "IsActiveAudio", r.IsActiveAudio != 0);
  ini.WriteInteger(s, "PlayGroup", r.PlayGroup);
  ini.WriteInteger(s, "PlayIndex", r.PlayIndex);
  ini.WriteInteger(s, "RecStyle", r.RecStyle);
  ini.WriteInteger(s, "RecStreamType", r.RecStreamType);
  for (int d = 0; d < 7; ++d) ini.WriteInteger(s, "Plan[" + std::to_string(d) + "]", r.Plan[d]);
}

void SetDefaultGroupTable(TGroupEntry* groups) {
  for (int i = 0; i < kGroupCount; ++i) {
    groups[i] = TGroupEntry{};
    // Only entry 0 gets a name other than "Group" followed by its number.
    SetField(groups[i].Name, i == 0 ? std::string("GroupNoUsed") : "Group" + std::to_string(i));
    groups[i].Used = i == 1;
    groups[i].SplitNum = 16;
  }
}

void ReadGroupSection(const TIniFile& ini, TGroupEntry* groups) {
  const TPlace at{"GroupLst.ini", kGroupSection};
  // Each entry's current value serves as the default, so missing keys keep what was already there.
  for (int i = 1; i <= kMaxGroup; ++i) {
    const std::string n = std::to_string(i);
    TGroupEntry& g = groups[i];
    uint8_t used = g.Used ? 1 : 0;
    // Used changes only when the flag was read successfully.
    if (ReadFlag(ini, at, "IsUsed" + n, g.Used, used)) g.Used = used != 0;
    const std::string nameKey = "Group" + n;
    // Names are never refused; a missing key keeps the current name.
    SetField(g.Name, ini.ReadString(kGroupSection, nameKey, FieldText(g.Name)));
    int64_t split = g.SplitNum;
    const std::string splitKey = "SplitNum" + n;
    // The full int32 range lets any number through ReadInt. IsAcceptedSplitNum then filters it,
    // and a rejected count is logged while the current split stays.
    if (ReadInt(ini, at, splitKey, g.SplitNum, INT32_MIN, INT32_MAX, split)) {
      if (IsAcceptedSplitNum(split)) {
        g.SplitNum = static_cast<int32_t>(split);
      } else {
        LogRefused(at, splitKey, std::to_string(split), "no pane count of the pane grid");
      }
    }
  }
  // Entry 0 carries only a name; no used flag or split is read for it.
  SetField(groups[0].Name, ini.ReadString(kGroupSection, "Group0", FieldText(groups[0].Name)));
}

void WriteGroupSection(TIniFile& ini, const TGroupEntry* groups) {
  // Group0 is written first, ahead of the numbered groups' keys.
  ini.WriteString(kGroupSection, "Group0", FieldText(groups[0].Name));
  for (int i = 1; i <= kMaxGroup; ++i) {
    const std::string n = std::to_string(i);
    ini.WriteBool(kGroupSection, "IsUsed" + n, groups[i].Used);
    ini.WriteString(kGroupSection, "Group" + n, FieldText(groups[i].Name));
    ini.WriteInteger(kGroupSection, "SplitNum" + n, groups[i].SplitNum);
  }
}

}  // namespace vz
