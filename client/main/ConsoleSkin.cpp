/*
 * Finds a skin folder and reads its colours and button pictures. FindFolder picks the folder, Load
 * reads Skin.ini into a value, and ApplyButtonImages sets icons on a form's tool buttons by object
 * name. A missing folder or file leaves the defaults.
 */
#include "ConsoleSkin.h"

#include <QFileInfo>
#include <QIcon>
#include <QToolButton>

#include "AppPaths.h"
#include "FileUtils.h"
#include "IniFile.h"
#include "SplitWindowEx.h"

QString TConsoleSkin::FindFolder() {
  const std::string exe = vz::FolderOf(vz::ExePath());
  // The program folder wins over the executable's own Image folder, which wins over the installed
  // share folder; the first one holding Skin.ini is used.
  for (const std::string& f : {vz::AppFolder() + "Image/", exe + "Image/", exe + "../share/vzSurveillance/Image/"}) {
    if (QFileInfo::exists(QString::fromStdString(f + "Skin.ini"))) return QString::fromStdString(f);
  }
  return {};
}

TConsoleSkin TConsoleSkin::Load(const QString& folder) {
  TConsoleSkin skin;
  skin.Folder = folder;
  if (folder.isEmpty()) return skin;
  TIniFile ini;
  if (!ini.Load((folder + "Skin.ini").toStdString())) return skin;
  // Colours are stored as BGR integers. Only the low 24 bits are kept, so extra high bits are
  // ignored; ColorFromBgr turns the value into a QColor.
  const auto colour = [&ini](const char* key, unsigned def) {
    const int64_t v = ini.ReadInteger("Skin", key, def);
    return TSplitWindowEx::ColorFromBgr(static_cast<unsigned>(v & 0xFFFFFF));
  };
  skin.BGColor = colour("BGColor", 0);
  skin.PlayColor = colour("PlayColor", 0);
  skin.FontColor = colour("FontColor", 0xFFFFFF);
  skin.FontColor1 = colour("FontColor1", 0xFFFFFF);
  return skin;
}

int TConsoleSkin::ApplyButtonImages(QWidget* form) const {
  if (Folder.isEmpty()) return 0;
  int applied = 0;
  for (QToolButton* b : form->findChildren<QToolButton*>()) {
    const QString base = Folder + b->objectName();
    const QString normal = base + "_PicDefault.png";
    // A button without an object name, or without a default picture, keeps its current icon.
    if (b->objectName().isEmpty() || !QFileInfo::exists(normal)) continue;
    QIcon icon;
    icon.addFile(normal, {}, QIcon::Normal, QIcon::Off);
    // The hover picture goes on the Active mode, and the down picture on the checked (On) state in
    // both modes, so a latched button keeps it under the mouse too.
    if (QFileInfo::exists(base + "_PicEnter.png")) icon.addFile(base + "_PicEnter.png", {}, QIcon::Active, QIcon::Off);
    if (QFileInfo::exists(base + "_PicDown.png")) {
      icon.addFile(base + "_PicDown.png", {}, QIcon::Normal, QIcon::On);
      icon.addFile(base + "_PicDown.png", {}, QIcon::Active, QIcon::On);
    }
    // A file that exists but does not load gives a null icon, which is skipped and not counted.
    if (icon.isNull()) continue;
    b->setIcon(icon);
    ++applied;
  }
  return applied;
}
