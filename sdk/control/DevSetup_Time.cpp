/*
 * Shows the PC clock in a label, refreshed by a timer that runs only while the page is visible.
 * After the user confirms, apply sends either the PC clock or the picked date and time through
 * ApplyTime. Nothing is read from or written to the setup copies.
 */
#include "DevSetup_Time.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>

#include "SdkTime.h"
#include "class_FDevSetupDlg.h"

namespace vzsdk {

namespace {
// Refresh period of the PC clock label while the page is shown.
constexpr int kClockTickMs = 100;
}

TDevSetup_Time::TDevSetup_Time(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsTimeCfg") {
  AddLabel("LblPCTimeCap", QStringLiteral("PC time:"), 0);
  LblPCTime = AddLabel("LblPCTime", QString(), 0, 1);
  RBLocalTime = new QRadioButton(QStringLiteral("Use the PC's clock"), this);
  RBLocalTime->setObjectName(QStringLiteral("RBLocalTime"));
  RBLocalTime->setChecked(true);
  grid_->addWidget(RBLocalTime, 1, 0, 1, 2);
  RBSetTime = new QRadioButton(QStringLiteral("Set date and time:"), this);
  RBSetTime->setObjectName(QStringLiteral("RBSetTime"));
  grid_->addWidget(RBSetTime, 2, 0);
  dtDate = new QDateEdit(QDate::currentDate(), this);
  dtDate->setObjectName(QStringLiteral("dtDate"));
  dtDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  dtDate->setCalendarPopup(true);
  grid_->addWidget(dtDate, 2, 1);
  dtTime = new QTimeEdit(QTime::currentTime(), this);
  dtTime->setObjectName(QStringLiteral("dtTime"));
  dtTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  grid_->addWidget(dtTime, 2, 2);
  BtnAppleTimeCfg = AddApply("BtnAppleTimeCfg");
  clock_ = new QTimer(this);
  connect(clock_, &QTimer::timeout, this, &TDevSetup_Time::Tick);
  connect(BtnAppleTimeCfg, &QPushButton::clicked, this, &TDevSetup_Time::BtnAppleTimeCfgClick);
}

void TDevSetup_Time::LoadPage() { Tick(); }

void TDevSetup_Time::showEvent(QShowEvent* e) {
  TDevSetupPage::showEvent(e);
  // Ticks at once so the label is current before the first timeout, 100 ms later.
  Tick();
  clock_->start(kClockTickMs);
}

void TDevSetup_Time::hideEvent(QHideEvent* e) {
  // Stopped on hide, so no updates run for a hidden page.
  clock_->stop();
  TDevSetupPage::hideEvent(e);
}

void TDevSetup_Time::Tick() {
  LblPCTime->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

double TDevSetup_Time::ChosenTime() const {
  // The PC clock is read at the moment of the call; apply calls this after its question is
  // answered.
  if (RBLocalTime->isChecked()) return vz::SdkNow();
  const QDate d = dtDate->date();
  const QTime t = dtTime->time();
  return vz::EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

void TDevSetup_Time::BtnAppleTimeCfgClick() {
  if (!dlg_.AskOk(dlg_.Msg("AdjustDevTime", QStringLiteral("Set the device's clock?")))) return;
  // Read after the question and captured by value in the lambda, so later changes to the widgets
  // do not alter what is sent.
  const double when = ChosenTime();
  RunApply(BtnAppleTimeCfg, [when](TAxPlay& p, TDevSetupCopies&) { return ApplyTime(p, when); });
}

}  // namespace vzsdk
