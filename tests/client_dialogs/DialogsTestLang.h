#pragma once
// The supplied language files in a folder of the test's own, with a
// language manager and a settings store that no other test sees.
#include <memory>
#include <string>

#include "LangMgr.h"
#include "TestEnv.h"

namespace dlgtest {

class Languages {
 public:
  // Copies resources/lang/*.ini; extra, when given, replaces en.ini.
  explicit Languages(const std::string& extraEn = "");
  TLangMgr& Mgr() { return *mgr_; }
  void Select(const char* displayName) { mgr_->SelectByName(QString::fromUtf8(displayName)); }
  std::string Folder() const { return dir_.str() + "/"; }

 private:
  vztest::TempDir dir_;
  std::unique_ptr<TLangMgr> mgr_;
};

}  // namespace dlgtest
