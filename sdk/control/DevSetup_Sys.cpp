/*
 * Runs the maintenance page: the timed reboot, reboot now, factory default and firmware upload.
 * The reboot settings load from the Dev copy, and RebootChange writes each change into the Edit
 * copy; the apply button runs it again before sending. Reboot, default and upload ask first, then
 * hand a device call to the dialog's Exchange with a second callback that reports the outcome.
 * During an upload the worker stores progress in atomics and posts ShowProgress, and a flag keeps
 * that to one pending post.
 */
#include "DevSetup_Sys.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <memory>

#include "DevSetupRules.h"
#include "class_AxPlay.h"
#include "class_FDevSetupDlg.h"
#include "vz_fields.h"
#include "vz_values.h"

namespace vzsdk {

TDevSetup_Sys::TDevSetup_Sys(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsSysManage") {
  cbRebootDays = AddCombo("cbRebootDays", "LblRebootDays", QStringLiteral("Timed reboot:"), 0);
  AddLabel("LblRebootTime", QStringLiteral("At:"), 1);
  dtRebootTime = new QTimeEdit(this);
  dtRebootTime->setObjectName(QStringLiteral("dtRebootTime"));
  dtRebootTime->setDisplayFormat(QStringLiteral("HH:mm"));
  grid_->addWidget(dtRebootTime, 1, 1);
  cbRebootInterval = AddCombo("cbRebootInterval", "LblRebootInterval", QStringLiteral("Every (days):"), 2);
  for (int i = 1; i <= 255; ++i) cbRebootInterval->addItem(QString::number(i));
  BtnAppleTimReboot = AddButton("BtnAppleTimReboot", QStringLiteral("Apply"), 2, 3);
  BtnReboot = AddButton("BtnReboot", QStringLiteral("Reboot"), 3, 0);
  BtnReDefault = AddButton("BtnReDefault", QStringLiteral("Factory default"), 3, 1);
  EdtImgFile = AddEdit("EdtImgFile", "LblImgFile", QStringLiteral("Firmware:"), 4, 255);
  EdtImgFile->setReadOnly(true);
  BtnSelectFileImg = AddButton("BtnSelectFileImg", QStringLiteral("..."), 4, 2);
  BtnUploadImg = AddButton("BtnUploadImg", QStringLiteral("Upgrade"), 4, 3);
  pbUpload = new QProgressBar(this);
  pbUpload->setObjectName(QStringLiteral("pbUpload"));
  // Progress is counted in tenths of a percent, as ShowProgress computes it.
  pbUpload->setRange(0, 1000);
  pbUpload->setValue(0);
  grid_->addWidget(pbUpload, 5, 0, 1, 4);
  grid_->setRowStretch(6, 1);
  // A player created with upgrades hidden offers no firmware upload.
  if (dlg_.Player().InitFlag() != 0) {
    for (QWidget* w : std::initializer_list<QWidget*>{EdtImgFile, BtnSelectFileImg, BtnUploadImg, pbUpload,
                                                      findChild<QWidget*>(QStringLiteral("LblImgFile"))})
      w->hide();
  }
  // Filled here before the signals are connected, so the first fill runs no handler.
  Retranslate();
  connect(cbRebootDays, &QComboBox::currentIndexChanged, this, &TDevSetup_Sys::RebootChange);
  connect(cbRebootInterval, &QComboBox::currentIndexChanged, this, &TDevSetup_Sys::RebootChange);
  connect(dtRebootTime, &QTimeEdit::timeChanged, this, &TDevSetup_Sys::RebootChange);
  connect(BtnAppleTimReboot, &QPushButton::clicked, this, &TDevSetup_Sys::BtnAppleTimRebootClick);
  connect(BtnReboot, &QPushButton::clicked, this, &TDevSetup_Sys::BtnRebootClick);
  connect(BtnReDefault, &QPushButton::clicked, this, &TDevSetup_Sys::BtnReDefaultClick);
  connect(BtnSelectFileImg, &QPushButton::clicked, this, &TDevSetup_Sys::BtnSelectFileImgClick);
  connect(BtnUploadImg, &QPushButton::clicked, this, &TDevSetup_Sys::BtnUploadImgClick);
}

void TDevSetup_Sys::Retranslate() {
  const TPageLoading mark(loading_);
  // Clearing and refilling the day list would reset its index, so the index is saved and restored,
  // and the loading mark keeps the refill from reaching RebootChange.
  const int i = cbRebootDays->currentIndex();
  cbRebootDays->clear();
  cbRebootDays->addItems(dlg_.Text("cbW1.Text", QStringLiteral("Never/Mon/Tue/Wed/Thu/Fri/Sat/Sun/Mon-Fri/Mon-Sat/"
                                                               "Sat-Sun/Every day/Every N days"))
                             .split(QLatin1Char('/')));
  cbRebootDays->setCurrentIndex(i);
}

void TDevSetup_Sys::LoadPage() {
  const TPageLoading mark(loading_);
  const vz::TDevInfo& d = dlg_.Copies().Dev.DevInfo;
  // A day code beyond the list shows as the first entry.
  cbRebootDays->setCurrentIndex(d.RebootDays < cbRebootDays->count() ? d.RebootDays : 0);
  dtRebootTime->setTime(QTime(std::min<int>(d.RebootHour, 23), std::min<int>(d.RebootMinute, 59)));
  // The interval is stored 1-based: 5 days shows index 4, and 0 shows the first entry.
  cbRebootInterval->setCurrentIndex(d.RebootInterval >= 1 ? d.RebootInterval - 1 : 0);
  cbRebootInterval->setEnabled(d.RebootDays == vz::dsEveryNDays);
}

void TDevSetup_Sys::RebootChange() {
  if (Loading()) return;
  const int days = cbRebootDays->currentIndex();
  cbRebootInterval->setEnabled(days == vz::dsEveryNDays);
  // Outside the every-N-days mode the interval goes back to its first entry under the mark, so its
  // signal does not re-enter here, and 1 is written as the interval.
  if (days != vz::dsEveryNDays) {
    const TPageLoading mark(loading_);
    cbRebootInterval->setCurrentIndex(0);
  }
  WriteTimedReboot(dlg_.Copies().Edit.DevInfo, days, dtRebootTime->time().hour(), dtRebootTime->time().minute(),
                   cbRebootInterval->currentIndex() + 1);
}

void TDevSetup_Sys::BtnAppleTimRebootClick() {
  // Writes the shown values into Edit first, then sends them.
  RebootChange();
  RunApply(BtnAppleTimReboot, [](TAxPlay& p, TDevSetupCopies& c) { return ApplyTimedReboot(p, c); });
}

namespace {

// Joins the button caption with the translated success or failure word for the message shown after
// a device call.
QString Outcome(TFDevSetupDlg& dlg, const QPushButton* b, bool ok) {
  return b->text() + QLatin1Char(' ') +
         (ok ? dlg.Msg("Succeed", QStringLiteral("succeeded")) : dlg.Msg("Fail", QStringLiteral("failed")));
}

}  // namespace

void TDevSetup_Sys::BtnRebootClick() {
  if (!dlg_.AskOk(dlg_.Msg("Msg_Reboot", QStringLiteral("Reboot the device?")))) return;
  // The first callback makes the device call and returns its result; the second receives that bool
  // and reports it.
  dlg_.Exchange([](TAxPlay& p, TDevSetupCopies&) { return p.Reboot(); },
                [this](bool ok) { dlg_.ShowMsg(Outcome(dlg_, BtnReboot, ok)); });
}

void TDevSetup_Sys::BtnReDefaultClick() {
  if (!dlg_.AskOk(dlg_.Msg("Msg_ReDefault", QStringLiteral("Restore the factory settings?")))) return;
  dlg_.Exchange([](TAxPlay& p, TDevSetupCopies&) { return p.SetDefault(); },
                [this](bool ok) { dlg_.ShowMsg(Outcome(dlg_, BtnReDefault, ok)); });
}

void TDevSetup_Sys::BtnSelectFileImgClick() {
  const QString f = QFileDialog::getOpenFileName(this, QString(), EdtImgFile->text(),
                                                 QStringLiteral("Firmware (*.img *.bin)"));
  // A cancelled dialog returns an empty name, and the previous file stays.
  if (!f.isEmpty()) EdtImgFile->setText(f);
}

void TDevSetup_Sys::ShowProgress() {
  // Cleared before reading, so any worker callback from now on posts again and the newest numbers
  // get shown.
  progressPosted_.store(false);
  const uint64_t total = total_.load();
  // Permille of bytes sent: 512 of 2048 gives 250; a zero total, as before the first callback,
  // shows 0.
  pbUpload->setValue(total == 0 ? 0 : static_cast<int>(sent_.load() * 1000 / total));
}

void TDevSetup_Sys::BtnUploadImgClick() {
  if (EdtImgFile->text().isEmpty()) return;
  if (!dlg_.AskOk(dlg_.Msg("Msg_Upgrade", QStringLiteral("Upgrade the device's firmware?")))) return;
  // File and model are copied into strings that the worker lambda captures by value, so it reads
  // no widgets.
  const std::string file = EdtImgFile->text().toStdString();
  const std::string model = dlg_.Player().DevModel();
  // Reset so ShowProgress shows nothing left from an earlier upload.
  sent_.store(0);
  total_.store(0);
  pbUpload->setValue(0);
  dlg_.Exchange(
      [this, file, model](TAxPlay& p, TDevSetupCopies&) {
        const TUpgradeResult r = UpgradeFirmware(p, file, model, [this](uint64_t at, uint64_t all) {
          sent_.store(at);
          total_.store(all);
          // Only the callback that flips the flag from false posts; later ones just update the
          // counters until ShowProgress runs and clears it, so at most one progress post is
          // pending.
          if (!progressPosted_.exchange(true)) {
            QMetaObject::invokeMethod(this, &TDevSetup_Sys::ShowProgress, Qt::QueuedConnection);
          }
        });
        // Any result other than Succeeded is reported as a failure.
        return r == TUpgradeResult::Succeeded;
      },
      [this](bool ok) {
        // Shows the last stored counts before the outcome message.
        ShowProgress();
        QString text = Outcome(dlg_, BtnUploadImg, ok);
        if (ok) text += QLatin1Char(' ') + dlg_.Msg("UpgradeWaitReboot", QStringLiteral("Wait for the device to restart."));
        dlg_.ShowMsg(text);
      });
}

}  // namespace vzsdk
