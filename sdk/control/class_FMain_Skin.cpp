// TFMain: the skin (colours from "Skin.ini", button pictures) and the logo.
#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPalette>
#include <QPixmap>

#include "AppPaths.h"
#include "IniFile.h"
#include "RegStore.h"
#include "SplitWindowEx.h"
#include "class_FMain.h"
#include "class_ImageButton.h"
#include "class_LogoFetch.h"

namespace vzsdk {

namespace {

// The user's copy of a skin file when there is one, else the library's.
QString SkinFile(const QString& name) {
  // The user's copy wins whenever it exists. Otherwise the library's path is returned unchecked,
  // and LoadImage tests it.
  const QString user = TFMain::UserSkinFolder() + name;
  if (QFileInfo::exists(user)) return user;
  return TFMain::LibrarySkinFolder() + name;
}

// A missing or unreadable file gives a null image, which callers treat as "keep the current
// picture".
QImage LoadImage(const QString& name) {
  const QString file = SkinFile(name);
  QImage image;
  if (QFileInfo::exists(file)) image.load(file);
  return image;
}

}  // namespace

QString TFMain::UserSkinFolder() { return QString::fromStdString(vz::AppFolder()) + QStringLiteral("vzSDKImage/"); }

QString TFMain::LibraryFolder() {
  Dl_info info{};
  // dladdr on a function of this library finds the file this code was loaded from. On failure the
  // folder is empty, LibrarySkinFolder is empty too, and SkinFile falls back to the bare name
  // relative to the working directory.
  if (dladdr(reinterpret_cast<const void*>(&TFMain::UserSkinFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QLatin1Char('/');
}

QString TFMain::LibrarySkinFolder() {
  const QString lib = LibraryFolder();
  return lib.isEmpty() ? QString() : lib + QStringLiteral("vzSDKImage/");
}

void TFMain::BtnLoadClick() {
  const std::string ini = SkinFile(QStringLiteral("Skin.ini")).toStdString();
  // Colours are stored as BGR integers. Background and play colour default to 0 when the key is
  // absent; the font colour has its own non-zero default.
  const auto bg = static_cast<unsigned>(vz::IniReadInteger(ini, "Skin", "BGColor", 0));
  const auto play = static_cast<unsigned>(vz::IniReadInteger(ini, "Skin", "PlayColor", 0));
  const auto font = static_cast<unsigned>(vz::IniReadInteger(ini, "Skin", "FontColor", 16777215));
  const QColor bgColor = TSplitWindowEx::ColorFromBgr(bg);
  const QColor fontColor = TSplitWindowEx::ColorFromBgr(font);
  // The background goes to the four panels, the play colour to the grid's brush, and the font
  // colour to every child label and image button.
  for (QWidget* panel : {PnlPlay, PnlButtons, PnlControl, PnlPTZSetGo}) {
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, bgColor);
    panel->setPalette(p);
  }
  sw->SetColorBrush(TSplitWindowEx::ColorFromBgr(play));
  for (QLabel* l : findChildren<QLabel*>()) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, fontColor);
    l->setPalette(p);
  }
  for (TImageButton* b : ImageButtons()) {
    const QImage def = LoadImage(b->objectName() + QStringLiteral("_PicDefault.png"));
    const QImage down = LoadImage(b->objectName() + QStringLiteral("_PicDown.png"));
    // A picture is replaced only when its file loaded, so a skin that lacks some files keeps the
    // current pictures for those buttons.
    if (!def.isNull()) b->PicDefault = def;
    if (!down.isNull()) b->PicDown = down;
    b->FontColor = fontColor;
    b->update();
  }
  const QImage logo = LoadImage(ImgLogo->objectName() + QStringLiteral(".png"));
  // Scaled to fit 150×60 while keeping the aspect ratio.
  if (!logo.isNull()) ImgLogo->setPixmap(QPixmap::fromImage(logo).scaled(150, 60, Qt::KeepAspectRatio));
}

void TFMain::BtnSaveClick() {
  // Edits go to the user's folder: the library's may be read-only and is
  // shared by every user.
  const QString folder = UserSkinFolder();
  // If the folder cannot be created, nothing is written. Null pictures are skipped, so files from
  // an earlier save stay in place for them.
  if (!QDir().mkpath(folder)) return;
  for (TImageButton* b : ImageButtons()) {
    if (!b->PicDefault.isNull()) b->PicDefault.save(folder + b->objectName() + QStringLiteral("_PicDefault.png"));
    if (!b->PicDown.isNull()) b->PicDown.save(folder + b->objectName() + QStringLiteral("_PicDown.png"));
  }
  if (!ImgLogo->pixmap().isNull()) ImgLogo->pixmap().save(folder + ImgLogo->objectName() + QStringLiteral(".png"));
}

// Clears the default, down and enter pictures and the logo in memory only. BtnLoadClick restores
// default and down pictures from files but never the enter picture.
void TFMain::BtnClearClick() {
  for (TImageButton* b : ImageButtons()) {
    b->PicDefault = QImage();
    b->PicDown = QImage();
    b->PicEnter = QImage();
    b->update();
  }
  ImgLogo->clear();
}

void TFMain::TimLogoTimer() {
  // Both the server IP and the web port are needed for the URL.
  if (GetSvrIP().isEmpty() || GetWebPort().isEmpty()) return;  // keeps ticking
  // Stopping on the first tick that has both means the fetch is started once only.
  TimLogo->stop();
  const QString url = QStringLiteral("http://%1:%2/logo.png").arg(GetSvrIP(), GetWebPort());
  logo_->Start(url.toStdString(), kLogoMaxBytes);
}

void TFMain::LogoArrived(const QByteArray& bytes) {
  QPixmap pic;
  // An empty reply or bytes Qt cannot decode leave the current logo in place.
  if (bytes.isEmpty() || !pic.loadFromData(bytes)) return;  // the built-in logo stays
  ImgLogo->setPixmap(pic.scaled(150, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace vzsdk
