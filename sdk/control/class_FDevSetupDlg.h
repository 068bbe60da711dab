#pragma once
// TFDevSetupDlg: the SDK's device configuration dialog (vzNet_ShowDeviceConfig).
// A column of navigation buttons (PnlTool), one page per part of the
// configuration (PC, tabs hidden), a message line that clears itself 3000 ms
// after its text last changed (LblMsg), a help line and a close button.
//
// The dialog keeps the two copies of the device's configuration
// (TDevSetupCopies, DevSetupApply.h): the pages show Dev, write Edit, and an
// apply moves a record into Dev only once the device accepted it. When the
// export closes the dialog, Dev becomes the player's cached configuration.
//
// Threads: everything runs on the GUI thread except the device exchanges
// (applies, site survey, firmware upload, reads), which run one at a time
// on the dialog's worker with the pages and buttons disabled and the live
// previews running; the result is posted back. The player's status and
// audio hooks call StatusReport and AudioReport on its reading thread: they
// keep the latest values and post one repaint at a time, never waiting for
// the GUI thread.
//
// Tests build the dialog on a connected player and drive it through its
// handlers without exec(); message boxes and questions are replaceable.
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "DevSetupApply.h"
#include "class_DevHttp.h"
#include "DspInfo.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TAxPlay;
class TLangForm;

namespace vzsdk {

class TDevSetupPage;
class TDevSetup_Net;
class TDevSetup_User;
class TDevSetup_WiFi;
class TDevSetup_Time;
class TDevSetup_Video;
class TDevSetup_Audio;
class TDevSetup_Hide;
class TDevSetup_RF;
class TDevSetup_MD;
class TDevSetup_DiDo;
class TDevSetup_Rs485;
class TDevSetup_Disk;
class TDevSetup_Rec;
class TDevSetup_FTP;
class TDevSetup_Email;
class TDevSetup_P2P;
class TDevSetup_Sys;

class TFDevSetupDlg : public QDialog {
  Q_OBJECT

 public:
  // Page indexes (the navigation buttons' tags).
  enum TPage {
    pgDevInfo = 0, pgUserCfg, pgNetCfg, pgWiFiCfg, pgTimeCfg, pgVideoCfg, pgAudioCfg, pgHideArea, pgRF,
    pgMDCfg, pgDiDo, pgAlarm, pgRs485Cfg, pgDiskCfg, pgRec, pgFTP, pgEmail, pgP2P, pgSysManage, pgCount
  };

  explicit TFDevSetupDlg(TAxPlay& player, QWidget* parent = nullptr);
  ~TFDevSetupDlg() override;

  // ---- components
  QWidget* PnlTool;
  QToolButton* NavButtons[pgCount] = {};  // BtnDevInfo ... BtnSysManage, one per page (AddPage)
  QStackedWidget* PC;
  QLabel* LblMsg;
  QLabel* LblHelp;
  QPushButton* BtnClose;

  TDevSetup_Net* PageNet;
  TDevSetup_User* PageUser;
  TDevSetup_WiFi* PageWiFi;
  TDevSetup_Time* PageTime;
  TDevSetup_Video* PageVideo;
  TDevSetup_Audio* PageAudio;
  TDevSetup_Hide* PageHide;
  TDevSetup_RF* PageRF;
  TDevSetup_MD* PageMD;
  TDevSetup_DiDo* PageDiDo;
  TDevSetup_Rs485* PageRs485;
  TDevSetup_Disk* PageDisk;
  TDevSetup_Rec* PageRec;
  TDevSetup_FTP* PageFTP;
  TDevSetup_Email* PageEmail;
  TDevSetup_P2P* PageP2P;
  TDevSetup_Sys* PageSys;

  // ---- handlers
  void NavClick(int page);
  void BtnCloseClick();

  // ---- for the pages
  TAxPlay& Player() { return player_; }
  TDevSetupCopies& Copies() { return copies_; }
  int CurrentPage() const { return page_; }
  // The wireless sensors' record (GUI thread). The player keeps no writable
  // copy of its own, so the dialog holds the one it read and sends.
  vz::TRfCfg& Rf() { return rf_; }
  // The product variant of the registry value "IsHardType_Morvel".
  bool Morvel() const { return morvel_; }
  // The message line; cleared 3000 ms after the last change.
  void ShowMsg(const QString& text);
  // "<button caption> <SetCfgSucceed|SetCfgFail>" on the message line.
  void ReportApply(const QAbstractButton* button, bool ok);
  // A text of the dialog's language section, or def.
  QString Text(const char* key, const QString& def) const;
  // A text of the shared [Message] section, or def.
  QString Msg(const char* key, const QString& def) const;
  // Runs a device exchange on the worker with a copy of the copies; when it
  // ends, the copies are replaced by the worker's and done(result) runs on
  // the GUI thread. False (nothing runs) while another exchange runs.
  // exQuiet leaves the controls enabled (the live colour command while a
  // slider is dragged).
  using TJob = std::function<bool(TAxPlay& player, TDevSetupCopies& copies)>;
  enum TExchangeUi { exDisable, exQuiet };
  bool Exchange(TJob job, std::function<void(bool ok)> done, TExchangeUi ui = exDisable);
  bool Busy() const { return busy_; }
  // Registers the live picture of channel 0 in a panel (whole client area);
  // a second call moves it. Removed on every page change and on destruction.
  void ShowPreview(QWidget* panel);
  void RemovePreview();
  // Double-clicking a preview panel: the full-screen player on the same
  // player and channel, window-modal, with its own display target.
  void OpenFullScreen();

  // The device's web server as the configuration requests reach it: the
  // player's host and login, the web port of the network record.
  vz::TDevHttpTarget HttpTarget() const;
  // Shows a web request's outcome: "CmdSendSucceed" / "CmdSendFail" in a
  // message box, or the HTTP client's error text when it did not complete.
  void ShowHttpResult(const vz::THttpResult& r);

  // Replaceable for tests: a message box, and an OK/Cancel question with
  // Cancel as default (true for OK).
  std::function<void(const QString& text)> ShowBox;
  std::function<bool(const QString& text)> AskOk;

  // ---- level reports (any thread)
  void StatusReport(const uint8_t* body, uint32_t length);
  void AudioReport(const uint8_t* pcm, uint32_t length);
  // The last 60 sound levels, oldest first (GUI thread).
  std::vector<int> SoundLevels() const;
  // Posted repaints that reached the GUI thread (tests).
  int MeterUpdates() const { return meterUpdates_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildForm();
  void AddPage(int index, const char* button, const QString& caption, TDevSetupPage* page);
  void Retranslate();
  void SetBusyUi(bool busy);
  void MotionArrived();
  void SoundArrived();
  void JoinWorker();

  TAxPlay& player_;
  TLangForm* lang_ = nullptr;
  TDevSetupCopies copies_;  // GUI thread; a worker works on its own copy
  vz::TRfCfg rf_{};  // GUI thread
  bool morvel_ = false;
  TDevSetupPage* pages_[pgCount] = {};
  int page_ = -1;
  QTimer* msgTimer_;
  bool busy_ = false;  // GUI thread
  std::thread worker_;  // started and joined on the GUI thread

  vz::TDspInfo preview_{};  // GUI thread; the renderer reads it under the player's list lock
  bool previewOn_ = false;
  QWidget* previewPanel_ = nullptr;  // GUI thread

  std::atomic<int> motionLevel_{0};  // written by the reading thread
  std::atomic<bool> motionPosted_{false};
  mutable std::mutex soundLock_;
  std::vector<int> sound_;  // guarded by soundLock_: the last 60 levels
  std::atomic<bool> soundPosted_{false};
  int meterUpdates_ = 0;  // GUI thread
};

}  // namespace vzsdk
