/*
 * Gives the SDK's forms one language manager of their own, created on first use, and reads and
 * fills in the texts of its [Message] section.
 */
#include "SdkLang.h"

#include <algorithm>

#include "IniFile.h"
#include "LangFile.h"
#include "LangMgr.h"

namespace vzsdk {

TLangMgr& SdkLangMgr() {
  static TLangMgr mgr(TLangMgrSettings::ForSdk());
  return mgr;
}

void SdkSelectLanguage(int langIndex) {
  if (langIndex < 0 || langIndex > 2) return;
  TLangMgr& mgr = SdkLangMgr();
  mgr.Refresh();
  if (mgr.CurrentID() != langIndex) mgr.SelectByID(langIndex);
}

QString SdkMsg(const QString& key, const QString& def) {
  const TLangMgr& mgr = SdkLangMgr();
  TIniFile ini;
  // The language file is loaded again on every call; a file that does not load, or an empty value,
  // gives def.
  if (!vz::LoadLangFile(mgr.Folder() + mgr.CurrentName() + ".ini", &ini)) return def;
  const std::string text = ini.ReadString("Message", key.toStdString(), "");
  return text.empty() ? def : QString::fromStdString(text);
}

QString SdkFormat(const QString& text, const QString& arg) {
  QString out = text;
  const qsizetype s = out.indexOf(QLatin1String("%s"));
  const qsizetype d = out.indexOf(QLatin1String("%d"));
  // The earlier of the two placeholders wins, and only it is replaced: "%d of %s" with arg "3"
  // gives "3 of %s".
  const qsizetype at = s < 0 ? d : (d < 0 ? s : std::min(s, d));
  if (at >= 0) out.replace(at, 2, arg);
  return out;
}

}  // namespace vzsdk
