/*
 * Copies the three supplied language files into a fresh temporary folder, optionally overwrites
 * en.ini with the given text, points XDG_CONFIG_HOME inside that folder, and only then builds the
 * language manager on it.
 */
#include "DialogsTestLang.h"

#include <cstdlib>
#include <filesystem>

namespace dlgtest {

Languages::Languages(const std::string& extraEn) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_.path() / "Language");
  for (const char* file : {"en.ini", "cn.ini", "tw.ini"}) {
    fs::copy_file(fs::path(VZ_LANG_SOURCE_DIR) / file, dir_.path() / "Language" / file);
  }
  if (!extraEn.empty()) vztest::WriteFileBytes(dir_.path() / "Language/en.ini", extraEn);
  const std::string config = dir_.str() + "/config";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  TLangMgrSettings s;
  s.Folder = dir_.str() + "/Language/";
  s.StoreKey = "Software\\vzSoft\\dlgtest";
  s.StoreValue = "dlgtest";
  s.LocaleName = "en_US";
  mgr_ = std::make_unique<TLangMgr>(s);
}

}  // namespace dlgtest
