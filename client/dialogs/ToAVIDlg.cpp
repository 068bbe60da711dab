/*
 * Runs the AVI conversion dialog. The constructor derives one .avi target per source, with the
 * same index, through ExportTargets. On the second timer tick, StartBatch hands the job list to
 * batch_. The worker's callbacks are turned into queued calls, so ShowFile, ShowProgress, FileDone
 * and BatchFinished all run on the GUI thread. Progress values pass through atomics, and
 * progressPosted_ keeps at most one ShowProgress call queued. BatchFinished ends the dialog once,
 * whether the worker's Finished event or BtnCancelClick reaches it first.
 */
#include "ToAVIDlg.h"

#include <algorithm>

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "ExportTargetName.h"
#include "LangForm.h"

namespace {

// The progress bar runs from 0 to this value, which gives per-mille steps.
constexpr int kProgressSteps = 1000;

std::string ToStd(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

TFToAVIDlg::TFToAVIDlg(QWidget* parent, TLangMgr* langMgr, const QStringList& sources, const QString& targetFolder)
    : QDialog(parent), sources_(sources), folder_(targetFolder) {
  setWindowTitle(QStringLiteral("To AVI"));
  BuildLayout();
  std::vector<std::string> src;
  for (const QString& s : sources_) src.push_back(ToStd(s));
  // targets_ keeps the order of sources_, so StartBatch and ShowFile can use one index i for both
  // lists.
  for (const std::string& t : vz::ExportTargets(src, ToStd(folder_), ".avi")) targets_ << QString::fromStdString(t);

  LangForm = new TLangForm(this, langMgr);
  LangForm->setObjectName(QStringLiteral("LangForm"));
  LangForm->LoadLanguage();

  OnOpenFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
  connect(BtnCancel, &QPushButton::clicked, this, &TFToAVIDlg::BtnCancelClick);
  connect(Timer1, &QTimer::timeout, this, &TFToAVIDlg::Timer1Timer);
  Timer1->start();
}

// Cancel comes before Join, so Join waits only for the current frame and not for the remaining
// files.
TFToAVIDlg::~TFToAVIDlg() {
  batch_.Cancel();
  batch_.Join();
}

void TFToAVIDlg::BuildLayout() {
  EdtSrc = new QLineEdit(this);
  EdtSrc->setObjectName(QStringLiteral("EdtSrc"));
  EdtDst = new QLineEdit(this);
  EdtDst->setObjectName(QStringLiteral("EdtDst"));
  for (QLineEdit* e : {EdtSrc, EdtDst}) {
    e->setReadOnly(true);
    e->setMinimumWidth(520);
  }
  PB = new QProgressBar(this);
  PB->setObjectName(QStringLiteral("PB"));
  PB->setRange(0, kProgressSteps);
  PB->setValue(0);
  MsgLabel = new QLabel(this);
  MsgLabel->setObjectName(QStringLiteral("MsgLabel"));
  BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(100);

  auto* lblSrc = new QLabel(QStringLiteral("Source:"), this);
  lblSrc->setObjectName(QStringLiteral("lblSrc"));
  auto* lblDst = new QLabel(QStringLiteral("Target:"), this);
  lblDst->setObjectName(QStringLiteral("lblDst"));
  auto* grid = new QGridLayout;
  grid->addWidget(lblSrc, 0, 0);
  grid->addWidget(EdtSrc, 0, 1);
  grid->addWidget(lblDst, 1, 0);
  grid->addWidget(EdtDst, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(MsgLabel, 1);
  buttons->addWidget(BtnCancel);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addWidget(PB);
  top->addLayout(buttons);
}

void TFToAVIDlg::Timer1Timer() {
  // The first tick only counts. The timer is stopped before StartBatch, so StartBatch runs only
  // once.
  if (++ticks_ < 2) return;
  Timer1->stop();
  StartBatch();
}

void TFToAVIDlg::StartBatch() {
  std::vector<vz::TAviJob> jobs;
  // This loop relies on targets_ having an entry for every source index.
  for (int i = 0; i < sources_.size(); ++i) jobs.push_back({ToStd(sources_[i]), ToStd(targets_[i])});
  // The worker ends before this object goes (the destructor joins it), so
  // posting to `this` is safe; Qt drops what is still queued when it goes.
  vz::TAviBatchEvents ev;
  ev.FileStarted = [this](std::size_t i) {
    QMetaObject::invokeMethod(this, [this, i] { ShowFile(i); }, Qt::QueuedConnection);
  };
  ev.Progress = [this](std::size_t, uint64_t pos, uint64_t size) {
    // Both values are stored before the flag is tested. A ShowProgress call that is already queued
    // therefore reads the newest pair, even when several reports arrive before it runs.
    position_.store(pos);
    size_.store(size);
    // exchange returns the old flag. If it was already true, a ShowProgress call is pending, so
    // this report is only stored.
    if (progressPosted_.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] { ShowProgress(); }, Qt::QueuedConnection);
  };
  ev.FileDone = [this](std::size_t i, vz::TConvertResult r, const std::string&) {
    QMetaObject::invokeMethod(this, [this, i, r] { FileDone(i, r); }, Qt::QueuedConnection);
  };
  ev.Finished = [this](bool cancelled) {
    QMetaObject::invokeMethod(this, [this, cancelled] { BatchFinished(cancelled); }, Qt::QueuedConnection);
  };
  // If the batch does not start, no Finished event will come, so the dialog ends at once as
  // cancelled.
  if (!batch_.Start(std::move(jobs), std::move(ev))) BatchFinished(true);
}

void TFToAVIDlg::ShowFile(std::size_t index) {
  // An index past the list is ignored, and the fields keep showing the previous file.
  if (index >= static_cast<std::size_t>(sources_.size())) return;
  EdtSrc->setText(sources_[static_cast<int>(index)]);
  EdtDst->setText(targets_[static_cast<int>(index)]);
  PB->setValue(0);
}

void TFToAVIDlg::ShowProgress() {
  // The flag is cleared before the values are read. A report that arrives during the read then
  // posts again instead of being lost.
  progressPosted_.store(false);
  const uint64_t size = size_.load();
  const uint64_t pos = position_.load();
  // The position is clamped to the size, and a size of 0 shows 0. For example, pos 600 and size
  // 2400 give 600*1000/2400 = 250. The product is computed in 64 bits.
  PB->setValue(size == 0 ? 0 : static_cast<int>(std::min<uint64_t>(pos, size) * kProgressSteps / size));
}

void TFToAVIDlg::FileDone(std::size_t, vz::TConvertResult result) {
  results_.push_back(result);
  // Any result other than Failed counts as success and fills the bar.
  const bool ok = result != vz::TConvertResult::Failed;
  if (ok) PB->setValue(kProgressSteps);
  const QString text = LangForm->GetMsg(ok ? QStringLiteral("MsgSucceed") : QStringLiteral("MsgFailure"));
  // When the language file has no text, the built-in English word is shown.
  MsgLabel->setText(!text.isEmpty() ? text : ok ? QStringLiteral("Succeeded") : QStringLiteral("Failed"));
}

void TFToAVIDlg::BatchFinished(bool cancelled) {
  // ended_ makes the second caller a no-op, because both the queued Finished event and
  // BtnCancelClick can reach this method.
  if (ended_) return;
  ended_ = true;
  batch_.Join();  // the worker has already ended: it posted this last
  // Once Cancel was pressed, a batch that still reports normal completion also ends Rejected, and
  // the folder is not opened.
  if (cancelled || cancelRequested_) {
    done(QDialog::Rejected);
    return;
  }
  if (OnOpenFolder) OnOpenFolder(folder_);
  done(QDialog::Accepted);
}

void TFToAVIDlg::BtnCancelClick() {
  cancelRequested_ = true;
  Timer1->stop();
  batch_.Cancel();
  hide();
  // If no worker is running, for example when Cancel comes before the second tick, no Finished
  // event will arrive, so the dialog ends here.
  if (!batch_.Running()) BatchFinished(true);
}
