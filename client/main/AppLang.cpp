/*
 * Joins the client's language manager to the application object. The current language file is
 * loaded afresh on each call, so each text read here follows whichever file is chosen at that
 * moment. A TLangForm attached to a form re-feeds the app on every language change.
 */
#include "AppLang.h"

#include "AppPaths.h"
#include "FileUtils.h"
#include "IniFile.h"
#include "LangFile.h"
#include "LangForm.h"
#include "LangMgr.h"
#include "class_App.h"

namespace {

// The current language file, empty when there is none.
TIniFile CurrentLanguageFile() {
  TIniFile ini;
  const std::string path = LangMgr().CurrentFilePath();
  // No current file leaves ini empty, so every read falls back to its default.
  if (!path.empty()) vz::LoadLangFile(path, &ini);
  return ini;
}

}  // namespace

void CopyLanguageFilesBesideProgram() {
  const std::string exeFolder = vz::FolderOf(vz::ExePath());
  const std::string target = vz::AppFolder() + "Language/";
  // An empty executable folder, or one whose Language folder is already the target, skips the copy
  // so files are never copied onto themselves.
  if (!exeFolder.empty() && exeFolder + "Language/" != target) {
    vz::CopyMissingLangFiles(exeFolder + "Language/", target);
  }
}

void ApplyCurrentLanguage(TApp& app) { app.ApplyLanguage(CurrentLanguageFile()); }

QString LangMessage(const QString& key, const QString& def) {
  const TIniFile ini = CurrentLanguageFile();
  const std::string text = ini.ReadString("Message", key.toStdString(), "");
  return text.empty() ? def : QString::fromStdString(text);
}

TLangForm* AttachAppLanguage(TApp& app, QWidget* form) {
  auto* lang = new TLangForm(form);
  lang->OnLanguageChange = [&app](QObject*, const QString&) { ApplyCurrentLanguage(app); };
  return lang;
}
