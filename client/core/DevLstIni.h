#pragma once
// The sections of DevLst.ini and GroupLst.ini: one device record per
// section "%s_%d_%d" (DevIP, DataPort, Chl), the group table in section
// "Group". Keys are written in the order the files have always had; every
// value read is checked (see class_DevLst.h) and a bad one is refused with
// a log line naming the file, section and key (never a password's value).
#include <string>
#include <string_view>

#include "DevRecord.h"

class TIniFile;

namespace vz {

enum class TDevSectionRead {
  Unassigned,  // PlayGroup 0 or missing: not a listed record
  Ok,
  Refused      // a value failed its check (already logged)
};
TDevSectionRead ReadDevSection(const TIniFile& ini, std::string_view section, TDevRecord& r);
// Writes r's keys into its section (existing keys are overwritten in place).
void WriteDevSection(TIniFile& ini, const TDevRecord& r);

// Reads groups 1..9 and entry 0 over the entries' current values, which are
// the defaults; a refused value keeps the default (logged).
void ReadGroupSection(const TIniFile& ini, TGroupEntry* groups);
void WriteGroupSection(TIniFile& ini, const TGroupEntry* groups);
// Entry 0 "GroupNoUsed", entry i "Group%d", group 1 used, split 16.
void SetDefaultGroupTable(TGroupEntry* groups);

}  // namespace vz
