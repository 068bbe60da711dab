/*
 * Builds the device setup dialog, switches its pages and live preview, and runs device exchanges
 * one at a time on a worker thread. Exchange gives each job a private copy of the copies, and
 * posts the result back to the GUI thread, where busy_ is cleared and done runs. While busy_ is
 * set, page changes, closing and new exchanges are refused. The level reports from the reading
 * thread only store values and queue one repaint at a time.
 */
#include "class_FDevSetupDlg.h"

#include <pthread.h>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "DevSetupRules.h"
#include "DevSetup_Audio.h"
#include "DevSetup_DiDo.h"
#include "DevSetup_Disk.h"
#include "DevSetup_Email.h"
#include "DevSetup_FTP.h"
#include "DevSetup_Hide.h"
#include "DevSetup_MD.h"
#include "DevSetup_Net.h"
#include "DevSetup_P2P.h"
#include "DevSetup_RF.h"
#include "DevSetup_Rec.h"
#include "DevSetup_Rs485.h"
#include "DevSetup_Sys.h"
#include "DevSetup_Time.h"
#include "DevSetup_User.h"
#include "DevSetup_Video.h"
#include "DevSetup_WiFi.h"
#include "LangForm.h"
#include "NetApiGuard.h"
#include "class_FFullScreenPlay.h"
#include "RegStore.h"
#include "SdkLang.h"
#include "class_AxPlay.h"
#include "vz_protocol.h"

namespace vzsdk {

namespace {

// The message line's clear delay; ShowMsg restarts the single-shot timer, so the line clears this
// long after its latest text.
constexpr int kMsgClearMs = 3000;
constexpr uint8_t kDecodeForPreview = 2;
constexpr int kNavWidth = 128;

}  // namespace

TFDevSetupDlg::TFDevSetupDlg(TAxPlay& player, QWidget* parent) : QDialog(parent), player_(player) {
  setObjectName(QStringLiteral("FDevSetupDlg"));
  copies_.Dev = player_.Cfg();
  copies_.Edit = copies_.Dev;
  morvel_ = vz::RegReadBool("vzSDK", "IsHardType_Morvel", false, "SoftWare\\vzSoft\\");
  ShowBox = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
  AskOk = [this](const QString& text) {
    return QMessageBox::question(this, windowTitle(), text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
  };
  msgTimer_ = new QTimer(this);
  msgTimer_->setSingleShot(true);
  connect(msgTimer_, &QTimer::timeout, this, [this] { LblMsg->clear(); });
  BuildForm();
  lang_ = new TLangForm(this, &SdkLangMgr());
  lang_->OnLanguageChange = [this](QObject*, const QString&) { Retranslate(); };
  lang_->LoadLanguage();
  // page_ is still -1 here, so a Retranslate during LoadLanguage reloads no page; this call loads
  // and shows the first one.
  NavClick(pgDevInfo);
}

TFDevSetupDlg::~TFDevSetupDlg() {
  // The worker is joined first, because its job uses player_; only then is the preview record
  // taken off the player.
  JoinWorker();
  RemovePreview();
}

void TFDevSetupDlg::BuildForm() {
  setWindowTitle(QStringLiteral("Device Setup"));
  resize(900, 620);
  PnlTool = new QWidget(this);
  PnlTool->setObjectName(QStringLiteral("PnlTool"));
  PnlTool->setFixedWidth(kNavWidth);
  auto* nav = new QVBoxLayout(PnlTool);
  nav->setContentsMargins(2, 2, 2, 2);
  nav->setSpacing(1);
  PC = new QStackedWidget(this);
  PC->setObjectName(QStringLiteral("PC"));
  // Slots without an AddPage call, such as pgAlarm, stay null, and both loops over NavButtons skip
  // them.
  for (auto*& b : NavButtons) b = nullptr;

  PageNet = new TDevSetup_Net(*this);
  PageUser = new TDevSetup_User(*this);
  PageWiFi = new TDevSetup_WiFi(*this);
  PageTime = new TDevSetup_Time(*this);
  PageVideo = new TDevSetup_Video(*this);
  PageAudio = new TDevSetup_Audio(*this);
  PageHide = new TDevSetup_Hide(*this);
  PageMD = new TDevSetup_MD(*this);
  PageRF = new TDevSetup_RF(*this);
  PageDiDo = new TDevSetup_DiDo(*this);
  PageRs485 = new TDevSetup_Rs485(*this);
  PageDisk = new TDevSetup_Disk(*this);
  PageRec = new TDevSetup_Rec(*this);
  PageFTP = new TDevSetup_FTP(*this);
  PageEmail = new TDevSetup_Email(*this);
  PageP2P = new TDevSetup_P2P(*this);
  PageSys = new TDevSetup_Sys(*this);
  AddPage(pgDevInfo, "BtnDevInfo", QStringLiteral("Device"), PageNet);
  AddPage(pgUserCfg, "BtnUserCfg", QStringLiteral("Users"), PageUser);
  AddPage(pgNetCfg, "BtnNetCfg", QStringLiteral("Network"), PageNet);
  AddPage(pgWiFiCfg, "BtnWiFiCfg", QStringLiteral("Wi-Fi"), PageWiFi);
  AddPage(pgTimeCfg, "BtnTimeCfg", QStringLiteral("Time"), PageTime);
  AddPage(pgVideoCfg, "BtnVideoCfg", QStringLiteral("Video"), PageVideo);
  AddPage(pgAudioCfg, "BtnAudioCfg", QStringLiteral("Audio"), PageAudio);
  AddPage(pgHideArea, "BtnHideArea", QStringLiteral("Privacy"), PageHide);
  AddPage(pgRF, "BtnRFCfg", QStringLiteral("Sensors"), PageRF);
  AddPage(pgMDCfg, "BtnMDCfg", QStringLiteral("Motion"), PageMD);
  AddPage(pgDiDo, "BtnDiDo", QStringLiteral("Alarm I/O"), PageDiDo);
  AddPage(pgRs485Cfg, "BtnRs485Cfg", QStringLiteral("PTZ / RS-485"), PageRs485);
  AddPage(pgDiskCfg, "BtnDiskCfg", QStringLiteral("Storage"), PageDisk);
  AddPage(pgRec, "BtnRec", QStringLiteral("Recording"), PageRec);
  AddPage(pgFTP, "BtnFTP", QStringLiteral("FTP"), PageFTP);
  AddPage(pgEmail, "BtnEmail", QStringLiteral("E-mail"), PageEmail);
  AddPage(pgP2P, "BtnP2P", QStringLiteral("P2P"), PageP2P);
  AddPage(pgSysManage, "BtnSysManage", QStringLiteral("System"), PageSys);
  for (QToolButton* b : NavButtons) {
    if (b != nullptr) nav->addWidget(b);
  }
  nav->addStretch(1);
  // Sensors only on devices of hardware kind 3; no serial page in the variant.
  NavButtons[pgRF]->setVisible(copies_.Dev.DevInfo.HwKind == 3);
  NavButtons[pgRs485Cfg]->setVisible(!morvel_);

  LblMsg = new QLabel(this);
  LblMsg->setObjectName(QStringLiteral("LblMsg"));
  LblMsg->setStyleSheet(QStringLiteral("color: #C00000;"));
  LblHelp = new QLabel(this);
  LblHelp->setObjectName(QStringLiteral("LblHelp"));
  LblHelp->setWordWrap(true);
  BtnClose = new QPushButton(QStringLiteral("Close"), this);
  BtnClose->setObjectName(QStringLiteral("BtnClose"));
  connect(BtnClose, &QPushButton::clicked, this, &TFDevSetupDlg::BtnCloseClick);

  auto* right = new QVBoxLayout;
  right->addWidget(PC, 1);
  right->addWidget(LblHelp);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(LblMsg, 1);
  bottom->addWidget(BtnClose);
  right->addLayout(bottom);
  auto* top = new QHBoxLayout(this);
  top->addWidget(PnlTool);
  top->addLayout(right, 1);
}

void TFDevSetupDlg::AddPage(int index, const char* button, const QString& caption, TDevSetupPage* page) {
  auto* b = new QToolButton(PnlTool);
  b->setObjectName(QLatin1String(button));
  b->setText(caption);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  b->setMinimumHeight(26);
  b->setProperty("tag", index);
  connect(b, &QToolButton::clicked, this, [this, index] { NavClick(index); });
  NavButtons[index] = b;
  pages_[index] = page;
  // A page shared by two tags, as PageNet is by pgDevInfo and pgNetCfg, goes into the stack only
  // on its first AddPage.
  if (PC->indexOf(page) < 0) PC->addWidget(page);
}

void TFDevSetupDlg::Retranslate() {
  // Each non-null slot is retranslated, so a shared page such as PageNet runs Retranslate once per
  // tag it holds.
  for (TDevSetupPage* p : pages_) {
    if (p != nullptr) p->Retranslate();
  }
  // The current page reloads so its texts refresh; nothing reloads before the first NavClick
  // (page_ -1) or while an exchange runs.
  if (page_ >= 0 && pages_[page_] != nullptr && !busy_) pages_[page_]->LoadPage();
}

void TFDevSetupDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  player_.SetDecodeStyle(kDecodeForPreview);
  if (player_.IsConnect()) return;
  // A player handed over unconnected is connected for the previews first.
  player_.SetStreamMasks(0xFFFF, 0xFFFF, 0);
  // On success, both copies in the worker's copy take the fresh configuration, and the posted
  // result moves them into copies_ (exDisable).
  Exchange([](TAxPlay& p, TDevSetupCopies& c) {
             const bool ok = p.Connect() && p.Play();
             if (ok) c.Edit = c.Dev = p.Cfg();
             return ok;
           },
           [this](bool) {
             if (page_ >= 0 && pages_[page_] != nullptr) pages_[page_]->LoadPage();
           });
}

void TFDevSetupDlg::NavClick(int page) {
  // Out-of-range indexes, tags without a page (pgAlarm) and clicks during an exchange are ignored.
  if (page < 0 || page >= pgCount || pages_[page] == nullptr || busy_) return;
  for (int i = 0; i < pgCount; ++i) {
    QToolButton* b = NavButtons[i];
    if (b == nullptr) continue;
    QFont f = b->font();
    f.setBold(i == page);
    b->setFont(f);
    b->setStyleSheet(i == page ? QStringLiteral("color: #0000FF;") : QStringLiteral("color: #000000;"));
  }
  page_ = page;
  // The old page's preview comes off before the switch; the new page gets its own below only if it
  // has a preview panel.
  RemovePreview();
  player_.SetAudioPlayMask(1);
  LblHelp->clear();
  // Only the network and Wi-Fi pages get a help text; every other page leaves the help line empty.
  if (page == pgNetCfg || page == pgWiFiCfg) LblHelp->setText(Text("Help_NetCfg", QString()));
  PC->setCurrentWidget(pages_[page]);
  pages_[page]->LoadPage();
  if (QWidget* panel = pages_[page]->PreviewPanel()) ShowPreview(panel);
}

void TFDevSetupDlg::BtnCloseClick() { close(); }

void TFDevSetupDlg::closeEvent(QCloseEvent* event) {
  // An exchange in flight ends within its time-out; the dialog closes after.
  if (busy_) {
    event->ignore();
    return;
  }
  // The preview is taken off when the dialog closes, and not only when it is destroyed.
  RemovePreview();
  QDialog::closeEvent(event);
}

void TFDevSetupDlg::ShowMsg(const QString& text) {
  LblMsg->setText(text);
  msgTimer_->start(kMsgClearMs);
}

void TFDevSetupDlg::ReportApply(const QAbstractButton* button, bool ok) {
  // A null button gives an empty caption, so the line starts with a space: " succeeded".
  const QString caption = button != nullptr ? button->text() : QString();
  ShowMsg(caption + QLatin1Char(' ') +
          (ok ? Msg("SetCfgSucceed", QStringLiteral("succeeded")) : Msg("SetCfgFail", QStringLiteral("failed"))));
}

QString TFDevSetupDlg::Text(const char* key, const QString& def) const {
  return lang_ != nullptr ? lang_->ReadFormValue(QLatin1String(key), def) : def;
}

QString TFDevSetupDlg::Msg(const char* key, const QString& def) const { return SdkMsg(QLatin1String(key), def); }

bool TFDevSetupDlg::Exchange(TJob job, std::function<void(bool ok)> done, TExchangeUi ui) {
  // A second exchange is refused, not queued: the caller gets false and its done never runs.
  if (busy_) return false;
  // busy_ clears in the posted result, which can run before the worker function has returned; the
  // old thread is joined here, because assigning to a joinable std::thread terminates the program.
  JoinWorker();
  busy_ = true;
  if (ui == exDisable) SetBusyUi(true);
  // The shared pointer keeps the worker's copy alive for the posted result after the thread
  // function has ended.
  auto work = std::make_shared<TDevSetupCopies>(copies_);
  worker_ = std::thread([this, job = std::move(job), done = std::move(done), work, ui]() mutable {
    pthread_setname_np(pthread_self(), "vzSDK devsetup");
    bool ok = false;
    // An exception from the job becomes false, so the posted result still runs and busy_ is
    // cleared; an exception that left the thread function would end the program.
    try {
      ok = job(player_, *work);
    } catch (...) {
      ok = false;
    }
    QMetaObject::invokeMethod(
        this,
        [this, done = std::move(done), work, ok, ui] {
          // A quiet exchange left the controls to the user: their edits stand.
          if (ui == exDisable) copies_ = *work;
          busy_ = false;
          SetBusyUi(false);
          if (done) done(ok);
        },
        Qt::QueuedConnection);
  });
  return true;
}

void TFDevSetupDlg::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void TFDevSetupDlg::SetBusyUi(bool busy) {
  // Disabling the column, the page stack and Close stops page switches, edits and closing while
  // the previews keep drawing.
  PnlTool->setEnabled(!busy);
  PC->setEnabled(!busy);
  BtnClose->setEnabled(!busy);
}

vz::TDevHttpTarget TFDevSetupDlg::HttpTarget() const {
  const vz::TConnectArgs a = player_.ConnectArgs();
  vz::TDevHttpTarget t;
  t.Host = a.DevAddr;
  // Ports outside 1..65535 fall back to 80: a WebPort of 0 gives 80, and 8080 gives 8080.
  t.Port = copies_.Dev.Net.WebPort > 0 && copies_.Dev.Net.WebPort <= 65535 ? copies_.Dev.Net.WebPort : 80;
  t.User = a.UserName;
  t.Password = a.Password;
  return t;
}

void TFDevSetupDlg::ShowHttpResult(const vz::THttpResult& r) {
  switch (r.Outcome) {
    case vz::THttpOutcome::Succeeded: ShowBox(Msg("CmdSendSucceed", QStringLiteral("Command sent."))); break;
    case vz::THttpOutcome::Failed: ShowBox(Msg("CmdSendFail", QStringLiteral("The command failed."))); break;
    case vz::THttpOutcome::NotCompleted: ShowBox(QString::fromStdString(r.Error)); break;
  }
}

void TFDevSetupDlg::ShowPreview(QWidget* panel) {
  RemovePreview();
  if (panel == nullptr) return;
  // The filter is installed once per panel; the panel stays remembered after RemovePreview, and
  // eventFilter then ignores it through previewOn_.
  if (previewPanel_ != panel) {
    panel->installEventFilter(this);
    previewPanel_ = panel;
  }
  preview_.DspHandle = static_cast<uint64_t>(panel->winId());
  preview_.Channel = 0;
  preview_.DspRect = vz::TDspRect{0, 0, panel->width(), panel->height()};
  // previewOn_ follows the player's answer, so a refused registration is never removed later.
  previewOn_ = player_.AddDspInfo(&preview_);
}

void TFDevSetupDlg::RemovePreview() {
  // Only a registered record is removed, so repeated calls do nothing.
  if (!previewOn_) return;
  previewOn_ = false;
  player_.DelDspInfo(&preview_);
}

bool TFDevSetupDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && watched == previewPanel_ && previewOn_) {
    OpenFullScreen();
    // The double-click is consumed so the panel does not handle it as well.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFDevSetupDlg::OpenFullScreen() {
  // The window is opened for channel 0 with the device's channel count; its parent is this dialog,
  // and it deletes itself when it closes.
  auto* full = new TFFullScreenPlay(vz::api::HandleOf(&player_), 0, VideoChannelCount(copies_.Dev.DevInfo), this);
  full->setAttribute(Qt::WA_DeleteOnClose);
  full->open();  // window-modal, no nested loop
}

void TFDevSetupDlg::StatusReport(const uint8_t* body, uint32_t length) {
  int channel = 0;
  int value = 0;
  if (!vz::ParseStatusSample(body, length, channel, value)) return;
  motionLevel_.store(value);
  // exchange returns the old flag, so only the first report since the last MotionArrived posts a
  // call; later reports just overwrite the stored level.
  if (!motionPosted_.exchange(true)) {
    QMetaObject::invokeMethod(this, &TFDevSetupDlg::MotionArrived, Qt::QueuedConnection);
  }
}

void TFDevSetupDlg::AudioReport(const uint8_t* pcm, uint32_t length) {
  const int level = SoundLevel(pcm, length);
  {
    std::lock_guard<std::mutex> lg(soundLock_);
    // This is a sliding window: once kMeterValues levels are kept, the oldest is dropped for each
    // new one.
    if (sound_.size() >= static_cast<std::size_t>(kMeterValues)) sound_.erase(sound_.begin());
    sound_.push_back(level);
  }
  if (!soundPosted_.exchange(true)) {
    QMetaObject::invokeMethod(this, &TFDevSetupDlg::SoundArrived, Qt::QueuedConnection);
  }
}

std::vector<int> TFDevSetupDlg::SoundLevels() const {
  std::lock_guard<std::mutex> lg(soundLock_);
  return sound_;
}

void TFDevSetupDlg::MotionArrived() {
  // The flag clears before the work, so a report that arrives during this repaint posts the next
  // one.
  motionPosted_.store(false);
  ++meterUpdates_;
  if (page_ != pgMDCfg) return;
  uint8_t history[TAxPlay::kStatusHistoryEntries][4];
  player_.StatusHistory(history);
  std::vector<int> values;
  // Each history entry contributes its value at index 1, in the order the player returns them.
  for (const auto& h : history) values.push_back(h[1]);
  PageMD->ShowMotion(motionLevel_.load(), values);
}

void TFDevSetupDlg::SoundArrived() {
  soundPosted_.store(false);
  ++meterUpdates_;
  // The levels are copied under the lock and passed to the audio page only while that page is
  // shown.
  if (page_ == pgAudioCfg) PageAudio->ShowSound(SoundLevels());
}

}  // namespace vzsdk
