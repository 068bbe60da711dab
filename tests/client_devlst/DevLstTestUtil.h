#pragma once
// Small helpers of the registry tests: records, fixture files and the part
// of the failure log written during a step.
#include <filesystem>
#include <memory>
#include <string>

#include "LogWriter.h"
#include "TestEnv.h"
#include "class_DevLst.h"

namespace devlsttest {

inline std::unique_ptr<TDevRecord> Rec(const std::string& ip, uint16_t port, uint8_t chl, const std::string& name,
                                       uint16_t group = 0, uint16_t index = 0, uint8_t type = 11) {
  auto r = TDevLst::NewRecord();
  vz::SetField(r->DevIP, ip);
  vz::SetField(r->SvrIP, ip);
  vz::SetField(r->DevName, name);
  vz::SetField(r->UserName, "admin");
  vz::SetField(r->Password, "pw");
  r->DataPort = port;
  r->Chl = chl;
  r->DevType = type;
  r->PlayGroup = group;
  r->PlayIndex = index;
  r->IsActiveAudio = 1;
  return r;
}

inline std::filesystem::path DataFile(const std::string& name) {
  return std::filesystem::path(VZ_DEVLST_DATA) / name;
}

// Lines the failure log gained since construction.
class LogTail {
 public:
  LogTail() {
    vz::WriteLog("-- registry test step --");
    path_ = vz::LogFilePath();
    start_ = vztest::ReadFileBytes(path_).size();
  }
  std::string Text() const { return vztest::ReadFileBytes(path_).substr(start_); }

 private:
  std::string path_;
  size_t start_ = 0;
};

}  // namespace devlsttest
