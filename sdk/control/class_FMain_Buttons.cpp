// TFMain: what the operator panel's buttons do.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <ctime>

#include "AxPlayLogic.h"
#include "Execute.h"
#include "LangForm.h"
#include "LangMgr.h"
#include "RegStore.h"
#include "SdkLang.h"
#include "SplitWindowEx.h"
#include "class_FLocalSetupDlg.h"
#include "class_FMain.h"
#include "class_ImageButton.h"

namespace vzsdk {

namespace {

// The pad's speed: the device's serial-port settings are not part of the
// library's interface, so the pad sends a middle speed.
constexpr int kPadSpeed = 5;

}  // namespace

// Checks for a net handle before asking AxNet_IsConnect, so the handlers below that need a live
// session return early when no session was ever made.
bool TFMain::Connected() { return NetHandle() != nullptr && AxNet_IsConnect(); }

// The five values are read in the same order as the colour rows (brightness, contrast, saturation,
// hue, sharpness), and value i goes to LblColor[i], so this order must match the rows built in the
// side panel.
void TFMain::ShowColours() {
  const int values[5] = {GetBrightness(), GetContrast(), GetSaturation(), GetHue(), GetSharpness()};
  for (std::size_t i = 0; i < LblColor.size(); ++i) LblColor[i]->setText(QString::number(values[i]));
}

// Does nothing when already connected or when the connect fails. After connecting, it sets the
// device time, equal scaling and the record and snapshot folders from the local setup, starts
// play, refreshes the colour labels and swaps the Connect button for Disconnect.
void TFMain::BtnConnClick() {
  if (Connected()) return;
  if (!AxNet_Connect()) return;
  vzNet_SetDevTime(NetHandle(), vz_GetTime());  // the PC's local time
  vzNet_ImgEqualScaling(NetHandle(), 1);
  AxNet_SetRecPath(recordFolder_, recordFolder_, snapshotFolder_);
  AxNet_Play(1, 1);
  ShowColours();
  BtnConn->hide();
  BtnDisconn->show();
}

// The buttons are swapped back only when the disconnect succeeds, so after a failed one Disconnect
// stays showing.
void TFMain::BtnDisconnClick() {
  if (!AxNet_Disconn()) return;
  BtnConn->show();
  BtnDisconn->hide();
}

// Toggles normal recording on the selected channel. The checked state is then read back from the
// device instead of being assumed, so a start that failed leaves the button unchecked.
void TFMain::BtnRecClick() {
  if (!Connected()) return;
  const int chl = GetSelectChannel();
  if (AxNet_IsNmlRec(chl)) {
    AxNet_StopNmlRec(chl);
  } else {
    AxNet_StartNmlRec(chl);
  }
  BtnRec->setChecked(AxNet_IsNmlRec(chl));
}

void TFMain::BtnSnapShotClick() {
  if (!Connected()) return;
  // The target folder is built from the configured snapshot folder, the device IP and the data
  // port. An empty result, or a folder that cannot be created, ends the click silently.
  const std::string folder = SnapshotFolderOf(snapshotFolder_.toStdString(), GetDevIP().toStdString(), GetDataPort());
  if (folder.empty() || !QDir().mkpath(QString::fromStdString(folder))) return;
  const QString file = QString::fromStdString(SnapshotFileOf(folder, QDateTime::currentDateTime()));
  if (QFileInfo::exists(file)) return;  // a second snapshot in the same millisecond
  if (!AxNet_SaveToJpg(0, file)) return;
  // The OpenFile hook wins when it is set, as in tests; otherwise the desktop's viewer opens the
  // new picture.
  if (OpenFile) {
    OpenFile(file);
  } else {
    vz::OpenWithDesktop(file.toStdString());
  }
}

// Like Mute below, this flips the current state and then shows what the property reports
// afterwards.
void TFMain::BtnTalkClick() {
  if (!Connected()) return;
  SetTalk(!GetTalk());
  BtnTalk->setChecked(GetTalk());
}

// Unlike the other device buttons, this sends without a connection check.
void TFMain::BtnClearAlarmClick() { AxNet_ClearAlarm(GetSelectChannel()); }

void TFMain::BtnMuteClick() {
  if (!Connected()) return;
  SetAudioMute(!GetAudioMute());
  BtnMute->setChecked(GetAudioMute());
}

// Hands AxFile_PlayFile an empty name.
void TFMain::BtnPlayLocalClick() { AxFile_PlayFile(QString()); }

int TFMain::RemoteWebPort() const {
  // "80" is only the property's default: then the device's own web port
  // (from its network settings) is used.
  const int port = GetWebPort().toInt();
  // For example "80" gives 0, "8080" gives 8080, while "abc" (toInt gives 0) and "70000" also give
  // 0.
  return GetWebPort() == QLatin1String("80") || port <= 0 || port > 65535 ? 0 : port;
}

void TFMain::BtnPlayRemoteClick() {
  // All three credentials and the device IP must be non-empty and the session connected, or
  // nothing is searched.
  if (GetUserName().isEmpty() || GetPassword().isEmpty() || GetDevIP().isEmpty() || !Connected()) return;
  vzNet_SearchPlay(GetSvrIP().toStdString().c_str(), GetDataPort(), GetUserName().toStdString().c_str(),
                   GetPassword().toStdString().c_str(), GetDevIP().toStdString().c_str(), nullptr, GetLanguages(),
                   RemoteWebPort());
}

void TFMain::BtnDevSetupClick() {
  if (!Connected()) return;
  AxNet_ShowDeviceConfig(GetLanguages(), 4096);
}

// The dialog is filled with the current values. Only on OK are they stored in the members, written
// to the "LocalSetup" sub-key and their folders created. A live session also gets the new paths at
// once; Cancel changes nothing.
void TFMain::BtnLocalSetupClick() {
  TFLocalSetupDlg dialog(this);
  dialog.SetValues(recordFolder_, snapshotFolder_, renderMode_);
  const bool ok = RunLocalSetup ? RunLocalSetup(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return;
  recordFolder_ = dialog.RecordFolder();
  snapshotFolder_ = dialog.SnapshotFolder();
  renderMode_ = dialog.DDrawMode();
  vz::RegWriteString("LocalSetup", "PathRecord", recordFolder_.toStdString());
  vz::RegWriteString("LocalSetup", "PathSnapshot", snapshotFolder_.toStdString());
  vz::RegWriteInteger("LocalSetup", "DDrawMode", renderMode_);
  QDir().mkpath(recordFolder_);
  QDir().mkpath(snapshotFolder_);
  if (Connected()) AxNet_SetRecPath(recordFolder_, recordFolder_, snapshotFolder_);
}

void TFMain::BtnLanguageClick() {
  // Checks only the menu action whose text equals the current language name, then drops the menu
  // below the button.
  const QString current = LanguageForm->GetLanguageName();
  for (QAction* a : pmLanguage->actions()) {
    a->setCheckable(true);
    a->setChecked(a->text() == current);
  }
  pmLanguage->popup(BtnLanguage->mapToGlobal(QPoint(0, BtnLanguage->height())));
}

// Every pad, preset and scan command goes to the channel selected in the grid.
void TFMain::SendPtz(int cmd, int speed, int point) { AxNet_PTZControl(cmd, GetSelectChannel(), speed, point); }

// Clears auto scan and records a scan mode from the button's tag for BtnAutoClick. It shows only
// the pressed one of the four direction buttons as down (a diagonal clears all four), then sends
// the tag itself as the command.
void TFMain::PtzMouseDown(TImageButton* button) {
  if (!Connected()) return;
  BtnAuto->setChecked(false);
  scanMode_ = ScanModeOfTag(button->Tag);
  for (TImageButton* b : {BtnUp, BtnDown, BtnLeft, BtnRight}) b->setDown(b == button);
  SendPtz(button->Tag, kPadSpeed, 0);
}

// The release sends tag + 1, so each pad button's tag and the next number must form its start/stop
// command pair.
void TFMain::PtzMouseUp(TImageButton* button) {
  if (!Connected()) return;
  SendPtz(button->Tag + 1, kPadSpeed, 0);
}

void TFMain::BtnAutoClick() {
  if (!Connected()) return;
  BtnAuto->setChecked(!BtnAuto->isChecked());
  BtnAuto->Tag = BtnAuto->isChecked() ? 33 : 34;
  // The buffer is zero-filled and its last byte forced to NUL, so the version is a terminated
  // string even if all 32 bytes are written.
  char version[32] = {};
  vzNet_GetDevSoftVersion(NetHandle(), version);
  version[sizeof version - 1] = '\0';
  // AutoScanSend picks the command, speed and point from the new checked state, the firmware
  // version and the scan mode left by the last pad press.
  const TPtzSend s = AutoScanSend(BtnAuto->isChecked(), version, scanMode_);
  if (ScanTakesMode(version)) {
    BtnLeft->setDown(scanMode_ == 1);
    BtnRight->setDown(scanMode_ == 1);
    BtnUp->setDown(scanMode_ == 2);
    BtnDown->setDown(scanMode_ == 2);
  }
  SendPtz(s.Cmd, s.Speed, s.Point);
}

// Set and Goto share one preset panel. Each click toggles it under its own button (x 4 or 62),
// clears the entry and remembers that button's tag as the command BtnPointOKClick will send.
void TFMain::BtnSetPointClick() {
  PnlPTZSetGo->move(4, 216);
  PnlPTZSetGo->setVisible(!PnlPTZSetGo->isVisible());
  PnlPTZSetGo->raise();
  edtptzPoint->clear();
  pointTag_ = BtnSetPoint->Tag;
}

void TFMain::BtnGotoPointClick() {
  PnlPTZSetGo->move(62, 216);
  PnlPTZSetGo->setVisible(!PnlPTZSetGo->isVisible());
  PnlPTZSetGo->raise();
  edtptzPoint->clear();
  pointTag_ = BtnGotoPoint->Tag;
}

void TFMain::BtnPointClick(TImageButton* button) { edtptzPoint->setText(button->text()); }

// The preset is sent, at speed 0, only when ParsePresetPoint accepts the text and a session is
// live; the panel closes either way.
void TFMain::BtnPointOKClick() {
  int point = 0;
  if (ParsePresetPoint(edtptzPoint->text(), &point) && Connected()) SendPtz(pointTag_, 0, point);
  PnlPTZSetGo->hide();
}

void TFMain::ColorClick(TImageButton* button) {
  if (!Connected()) return;
  // Tags 1 to 5 pick a row. A tag of 0 wraps to a huge size_t and is rejected by the bound check
  // below.
  const auto k = static_cast<std::size_t>(button->Tag - 1);
  if (k >= LblColor.size()) return;
  const std::function<int()> get[5] = {[this] { return GetBrightness(); }, [this] { return GetContrast(); },
                                       [this] { return GetSaturation(); }, [this] { return GetHue(); },
                                       [this] { return GetSharpness(); }};
  const std::function<void(int)> set[5] = {[this](int v) { SetBrightness(v); }, [this](int v) { SetContrast(v); },
                                           [this](int v) { SetSaturation(v); }, [this](int v) { SetHue(v); },
                                           [this](int v) { SetSharpness(v); }};
  // ColourStep derives the new value from the current one and the button's Flag; the same value is
  // sent and shown.
  const int value = ColourStep(get[k](), button->Flag);
  set[k](value);
  LblColor[k]->setText(QString::number(value));
}

void TFMain::BtnResetColorClick() {
  if (!Connected()) return;
  AxNet_Set_ColorDefault(GetSelectChannel());
  // The labels show 128 after a reset without reading the device back.
  for (QLabel* l : LblColor) l->setText(QStringLiteral("128"));
}

}  // namespace vzsdk
