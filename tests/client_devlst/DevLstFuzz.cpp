// Registry input from outside: DevLst.ini / GroupLst.ini content and LAN
// search reply fields. Nothing may crash, and every record read must pass
// the checks the writer makes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "DevLstIni.h"
#include "IniFile.h"
#include "class_DevLst.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TIniFile ini;
  ini.LoadFromBytes(bytes);
  for (const std::string& section : ini.Sections()) {
    TDevRecord r;
    if (vz::ReadDevSection(ini, section, r) == vz::TDevSectionRead::Ok && !TDevLst::CheckRecord(r, nullptr)) {
      std::abort();  // a record read that could not be written back
    }
  }
  TGroupEntry groups[vz::kGroupCount];
  vz::SetDefaultGroupTable(groups);
  vz::ReadGroupSection(ini, groups);
  for (const TGroupEntry& g : groups) {
    if (!vz::IsAcceptedSplitNum(g.SplitNum) || g.Name[sizeof g.Name - 1] != 0) std::abort();
  }

  // A search reply: channel count, port, then the 20-byte name and address.
  if (size >= 44) {
    TDevLst lst("/nonexistent/");
    int32_t count = 0, port = 0;
    std::memcpy(&count, data, 4);
    std::memcpy(&port, data + 4, 4);
    char name[20], ip[20];  // not terminated: the merge reads within 20 bytes
    std::memcpy(name, data + 8, 20);
    std::memcpy(ip, data + 24, 20);
    lst.MergeSearchResult(11, count % 64, port, name, ip);
    lst.MergeSearchResult(11, count % 64, port, name, ip);
    for (int i = 0; i < lst.Count(); ++i) {
      if (!TDevLst::CheckRecord(*lst.Get(i), nullptr)) std::abort();
    }
  }
  return 0;
}
