/*
 * Plays one recording straight from the device in a black panel, with buttons that pass play
 * commands to a `vz::TRemotePlay` and a seek bar that follows its reports. The player is built in
 * the constructor with a progress callback, and is started once on the first show with the panel's
 * native window as its display target. Progress arrives on the player's thread and is handed to
 * the GUI thread through atomics and at most one queued call at a time. Closing the window or
 * destroying it runs `Finish`, which stops the player and unregisters the target once.
 */
#include "class_FPlayRemoteDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "LangForm.h"
#include "SdkLang.h"
#include "vzSDK.h"

namespace vzsdk {

TFPlayRemoteDlg::TFPlayRemoteDlg(const vz::TRemoteTarget& target, const vz::TRemoteRecEntry& entry, QWidget* parent,
                                 vz::TRemotePlay::TParts parts)
    : QDialog(parent), entry_(entry) {
  setObjectName(QStringLiteral("FPlayRemoteDlg"));
  BuildForm();
  // With any command-line argument beyond the program name, the window stays above others.
  if (QCoreApplication::arguments().size() > 1) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  vz::TRemotePlay::TEvents events;
  // Runs on the reading thread: it keeps only the latest size and position, and `posted_` lets
  // just one `ShowPosition` wait in the queue; three reports before the GUI thread runs give one
  // call showing the third.
  events.progress = [this](uint32_t size, uint32_t position) {
    lastSize_.store(size);
    lastPos_.store(position);
    if (!posted_.exchange(true)) {
      QMetaObject::invokeMethod(this, [this] { ShowPosition(); }, Qt::QueuedConnection);
    }
  };
  play_ = std::make_unique<vz::TRemotePlay>(target, entry.FileName, entry.FileSize, std::move(parts), events);
  lang_ = new TLangForm(this, &SdkLangMgr());
  lang_->LoadLanguage();
  // The file name is appended to whatever title the form has once its texts are loaded.
  setWindowTitle(windowTitle() + QStringLiteral(" - ") + QString::fromStdString(entry.FileName));
}

// `Finish` guards itself with `finished_`, so a window that was already closed does not stop the
// player twice.
TFPlayRemoteDlg::~TFPlayRemoteDlg() { Finish(); }

void TFPlayRemoteDlg::BuildForm() {
  setWindowTitle(QStringLiteral("Remote Playback"));
  PnlPlay = new QWidget(this);
  PnlPlay->setObjectName(QStringLiteral("PnlPlay"));
  PnlPlay->setMinimumSize(352, 288);
  PnlPlay->setAutoFillBackground(true);
  QPalette pal = PnlPlay->palette();
  pal.setColor(QPalette::Window, Qt::black);
  PnlPlay->setPalette(pal);
  // The filter sees the panel's resizes, so the display rectangle follows the panel's size.
  PnlPlay->installEventFilter(this);
  tb = new QSlider(Qt::Horizontal, this);
  tb->setObjectName(QStringLiteral("tb"));
  // The range stays empty until the first progress report arrives.
  tb->setRange(0, 0);
  auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(QLatin1String(text), this);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  BtnPlay = button("BtnPlay", "Play");
  BtnPause = button("BtnPause", "Pause");
  BtnStop = button("BtnStop", "Stop");
  BtnFastBackward = button("BtnFastBackward", "Rewind");
  BtnFastForward = button("BtnFastForward", "Fast Fwd");
  BtnStepBackward = button("BtnStepBackward", "Step Back");
  BtnStepForward = button("BtnStepForward", "Step Fwd");
  BtnClose = button("BtnClose", "Close");
  auto* row = new QHBoxLayout;
  for (QPushButton* b : {BtnPlay, BtnPause, BtnStop, BtnFastBackward, BtnFastForward, BtnStepBackward, BtnStepForward}) {
    row->addWidget(b);
  }
  row->addStretch(1);
  row->addWidget(BtnClose);
  auto* all = new QVBoxLayout(this);
  all->addWidget(PnlPlay, 1);
  all->addWidget(tb);
  all->addLayout(row);
  resize(760, 620);

  connect(BtnPlay, &QPushButton::clicked, this, &TFPlayRemoteDlg::BtnPlayClick);
  connect(BtnPause, &QPushButton::clicked, this, &TFPlayRemoteDlg::BtnPauseClick);
  connect(BtnStop, &QPushButton::clicked, this, &TFPlayRemoteDlg::BtnStopClick);
  connect(BtnFastBackward, &QPushButton::clicked, this, &TFPlayRemoteDlg::BtnFastBackwardClick);
  connect(BtnFastForward, &QPushButton::clicked, this, &TFPlayRemoteDlg::BtnFastForwardClick);
  connect(BtnStepBackward, &QPushButton::clicked, this, &TFPlayRemoteDlg::BtnStepBackwardClick);
  connect(BtnStepForward, &QPushButton::clicked, this, &TFPlayRemoteDlg::BtnStepForwardClick);
  connect(BtnClose, &QPushButton::clicked, this, &TFPlayRemoteDlg::BtnCloseClick);
}

void TFPlayRemoteDlg::UpdateTarget() {
  // The rectangle is in panel coordinates and covers the whole panel; it is set before the player
  // starts and again on each panel resize.
  dsp_.DspRect = {0, 0, PnlPlay->width(), PnlPlay->height()};
}

void TFPlayRemoteDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shows can repeat after a hide; `started_` starts the player only once, and `finished_` keeps a
  // closed window from starting it.
  if (started_ || finished_) return;
  started_ = true;
  // `winId()` gives the panel a native window, whose handle becomes the renderer's target.
  dsp_.DspHandle = static_cast<uint64_t>(PnlPlay->winId());
  dsp_.Channel = 0;
  UpdateTarget();
  play_->AddDspInfo(&dsp_);
  play_->Start();
}

bool TFPlayRemoteDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PnlPlay && event->type() == QEvent::Resize) UpdateTarget();
  return QDialog::eventFilter(watched, event);
}

void TFPlayRemoteDlg::ShowPosition() {
  // The flag is cleared before reading, so a report that lands during this call posts a new call
  // instead of being lost.
  posted_.store(false);
  seekMax_ = lastSize_.load();
  seekPos_ = lastPos_.load();
  // `seekMax_` and `seekPos_` are updated even while the bar is held, so `SeekPosition` always
  // gives the latest report.
  if (tb->isSliderDown()) return;  // the operator holds the bar
  // The bar counts KiB so that recordings past 2 GiB fit its range.
  const int max = static_cast<int>(seekMax_ / 1024);
  tb->setRange(0, max);
  tb->setValue(static_cast<int>(seekPos_ / 1024));
}

void TFPlayRemoteDlg::BtnPlayClick() {
  // Only Play checks `finished_`; the other buttons pass their command on as it is.
  if (finished_) return;  // closed: no new connection
  play_->Control(PS_Play, speed_.Normal());
}
void TFPlayRemoteDlg::BtnPauseClick() { play_->Control(PS_Pause, speed_.Normal()); }
void TFPlayRemoteDlg::BtnStopClick() { play_->Control(PS_Stop, speed_.Last()); }
void TFPlayRemoteDlg::BtnFastBackwardClick() {
  play_->Control(PS_FastBackward, speed_.Fast(vz::TRemoteSpeed::TFast::Backward));
}
void TFPlayRemoteDlg::BtnFastForwardClick() {
  play_->Control(PS_FastForward, speed_.Fast(vz::TRemoteSpeed::TFast::Forward));
}
void TFPlayRemoteDlg::BtnStepBackwardClick() { play_->Control(PS_StepBackward, speed_.Normal()); }
void TFPlayRemoteDlg::BtnStepForwardClick() { play_->Control(PS_StepForward, speed_.Normal()); }
// `close()` reaches `closeEvent`, which runs `Finish`.
void TFPlayRemoteDlg::BtnCloseClick() { close(); }

void TFPlayRemoteDlg::Finish() {
  if (finished_) return;
  finished_ = true;
  play_->Stop();  // sends stop with the last speed; the reading thread has ended after this
  // The target was only added if the window was shown, so it is only removed in that case.
  if (started_) play_->DelDspInfo(&dsp_);
}

void TFPlayRemoteDlg::closeEvent(QCloseEvent* event) {
  Finish();
  QDialog::closeEvent(event);
}

}  // namespace vzsdk
