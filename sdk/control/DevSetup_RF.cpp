/*
 * Wireless-sensor page: the user picks one of four sensors with checkable buttons and edits its
 * name, schedule and actions, sets the arming mode, and switches lights or raises a panic alarm.
 * The sensor record lives in the dialog's Rf() store, not in the Edit copy; LoadPage reads it from
 * the device asynchronously through Exchange and then shows sensor 0. Control changes go through
 * Change straight into the selected sensor's entry, with a loading mark stopping that while
 * ShowSensor fills the controls. Light and panic commands are sent at once and report with a
 * message; BtnAppleRFClick sends a snapshot of the whole record.
 */
#include "DevSetup_RF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <memory>

#include "class_FDevSetupDlg.h"
#include "vz_values.h"

namespace vzsdk {

TDevSetup_RF::TDevSetup_RF(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsRF") {
  for (int i = 0; i < kShownSensors; ++i) {
    const QByteArray name = "BtnSensor" + QByteArray::number(i + 1);
    BtnSensor[i] = AddButton(name.constData(), QString::number(i + 1), 0, i);
    BtnSensor[i]->setCheckable(true);
    // Each button passes its own index, so SensorClick knows which sensor to show.
    connect(BtnSensor[i], &QPushButton::clicked, this, [this, i] { SensorClick(i); });
  }
  EdtRFName = AddEdit("EdtRFName", "LblRFName", QStringLiteral("Name:"), 1, 19);
  ChkRFActive = AddCheck("ChkRFActive", QStringLiteral("Active"), 1, 2);
  cbRFDays = AddCombo("cbRFDays", "LblRFDays", QStringLiteral("Days:"), 2);
  dtRFStart = new QTimeEdit(this);
  dtRFStart->setObjectName(QStringLiteral("dtRFStart"));
  dtRFStart->setDisplayFormat(QStringLiteral("HH:mm"));
  grid_->addWidget(dtRFStart, 2, 2);
  dtRFEnd = new QTimeEdit(this);
  dtRFEnd->setObjectName(QStringLiteral("dtRFEnd"));
  dtRFEnd->setDisplayFormat(QStringLiteral("HH:mm"));
  grid_->addWidget(dtRFEnd, 2, 3);
  ChkRFRec = AddCheck("ChkRFRec", QStringLiteral("Record"), 3);
  ChkRFOut = AddCheck("ChkRFOut", QStringLiteral("Alarm output"), 3, 2);
  ChkRFFtp = AddCheck("ChkRFFtp", QStringLiteral("Upload by FTP"), 4);
  ChkRFEmail = AddCheck("ChkRFEmail", QStringLiteral("Send e-mail"), 4, 2);
  ChkRFOut2 = AddCheck("ChkRFOut2", QStringLiteral("Second output"), 5);
  BtnArm = AddButton("BtnArm", QStringLiteral("ARM"), 6, 0);
  BtnDisarm = AddButton("BtnDisarm", QStringLiteral("DISARM"), 6, 1);
  BtnHome = AddButton("BtnHome", QStringLiteral("HOME"), 6, 2);
  BtnPanic = AddButton("BtnPanic", QStringLiteral("PANIC"), 6, 3);
  for (QPushButton* b : {BtnArm, BtnDisarm, BtnHome}) b->setCheckable(true);
  for (int l = 0; l < 3; ++l) {
    // "on" runs 1 then 0, so each light's on button is built before its off button.
    for (int on = 1; on >= 0; --on) {
      const QByteArray name = "BtnLight" + QByteArray::number(l + 1) + (on ? "On" : "Off");
      // A filled circle marks the on button and a hollow circle the off button; on buttons go on
      // row 7, off buttons on row 8.
      QPushButton* b = AddButton(name.constData(), QStringLiteral("%1 %2").arg(l + 1).arg(on ? QStringLiteral("\u25CF")
                                                                                          : QStringLiteral("\u25CB")),
                                 7 + (on ? 0 : 1), l);
      // Two slots per light: light 1 on is index 2, light 1 off is index 3.
      BtnLight[l * 2 + (on ? 0 : 1)] = b;
      connect(b, &QPushButton::clicked, this, [this, l, on] { LightClick(l, on != 0); });
    }
  }
  BtnAppleRF = AddApply("BtnAppleRF");
  Retranslate();
  // The three arming buttons only change the mode stored in the record; they send nothing.
  connect(BtnArm, &QPushButton::clicked, this, [this] { ArmClick(vz::amArmed); });
  connect(BtnDisarm, &QPushButton::clicked, this, [this] { ArmClick(vz::amDisarmed); });
  connect(BtnHome, &QPushButton::clicked, this, [this] { ArmClick(vz::amHome); });
  connect(BtnPanic, &QPushButton::clicked, this, &TDevSetup_RF::BtnPanicClick);
  connect(BtnAppleRF, &QPushButton::clicked, this, &TDevSetup_RF::BtnAppleRFClick);
  for (QCheckBox* c : {ChkRFActive, ChkRFRec, ChkRFOut, ChkRFFtp, ChkRFEmail, ChkRFOut2})
    connect(c, &QCheckBox::toggled, this, &TDevSetup_RF::Change);
  connect(EdtRFName, &QLineEdit::textEdited, this, &TDevSetup_RF::Change);
  connect(cbRFDays, &QComboBox::currentIndexChanged, this, &TDevSetup_RF::Change);
  connect(dtRFStart, &QTimeEdit::timeChanged, this, &TDevSetup_RF::Change);
  connect(dtRFEnd, &QTimeEdit::timeChanged, this, &TDevSetup_RF::Change);
}

void TDevSetup_RF::Retranslate() {
  const TPageLoading mark(loading_);
  const int i = cbRFDays->currentIndex();
  const QStringList days = dlg_.Text("cbW1.Text", QStringLiteral("Never/Mon/Tue/Wed/Thu/Fri/Sat/Sun/Mon-Fri/"
                                                                 "Mon-Sat/Sat-Sun/Every day/Every N days"))
                               .split(QLatin1Char('/'));
  cbRFDays->clear();
  // Unlike the motion page, the first item is kept, so combo index 0 ("Never" in the default text)
  // is day value 0; the first 12 names are kept.
  cbRFDays->addItems(days.mid(0, 12));
  cbRFDays->setCurrentIndex(i);
}

void TDevSetup_RF::LoadPage() {
  // A copy of the current record is filled by ReadRf; the shared pointer keeps it alive for both
  // callbacks.
  auto rf = std::make_shared<vz::TRfCfg>(dlg_.Rf());
  dlg_.Exchange([rf](TAxPlay& p, TDevSetupCopies&) { return ReadRf(p, *rf); },
                [this, rf](bool ok) {
                  // The shown record is replaced only after a successful read; either way sensor 0
                  // is selected and shown.
                  if (ok) dlg_.Rf() = *rf;
                  SensorClick(0);
                });
}

void TDevSetup_RF::SensorClick(int sensor) {
  // Out-of-range indexes are clamped to sensors 0 to 3.
  sensor_ = std::clamp(sensor, 0, kShownSensors - 1);
  // Checking the chosen button and unchecking the rest makes the four buttons act as one group.
  for (int i = 0; i < kShownSensors; ++i) BtnSensor[i]->setChecked(i == sensor_);
  ShowSensor();
}

void TDevSetup_RF::ShowSensor() {
  const TPageLoading mark(loading_);
  const vz::TRfCfg& rf = dlg_.Rf();
  const vz::TRfSensor& s = rf.Sensors[sensor_];
  EdtRFName->setText(Shown(s.Name));
  ChkRFActive->setChecked(s.Active != 0);
  // A day value past the list shows as the first item.
  cbRFDays->setCurrentIndex(s.Days < cbRFDays->count() ? s.Days : 0);
  dtRFStart->setTime(QTime(std::min<int>(s.StartHour, 23), std::min<int>(s.StartMinute, 59)));
  dtRFEnd->setTime(QTime(std::min<int>(s.EndHour, 23), std::min<int>(s.EndMinute, 59)));
  ChkRFRec->setChecked(s.Record != 0);
  ChkRFOut->setChecked(s.AlarmOut != 0);
  ChkRFFtp->setChecked(s.Ftp != 0);
  ChkRFEmail->setChecked(s.Email != 0);
  ChkRFOut2->setChecked(s.SecondOut != 0);
  // The arming buttons are refreshed on every sensor shown because the mode belongs to the whole
  // record, not to one sensor.
  BtnArm->setChecked(rf.ArmMode == vz::amArmed);
  BtnDisarm->setChecked(rf.ArmMode == vz::amDisarmed);
  BtnHome->setChecked(rf.ArmMode == vz::amHome);
}

void TDevSetup_RF::ArmClick(int mode) {
  // The mode is stored only; it reaches the device with the record that BtnAppleRFClick passes to
  // WriteRf.
  dlg_.Rf().ArmMode = mode;
  ShowSensor();
}

void TDevSetup_RF::Change() {
  if (Loading()) return;
  // Writes go to the entry of the sensor currently shown, so SensorClick must set sensor_ before
  // ShowSensor fills the controls.
  vz::TRfSensor& s = dlg_.Rf().Sensors[sensor_];
  Store(s.Name, EdtRFName);
  s.Active = ChkRFActive->isChecked() ? 1 : 0;
  // An empty combo (index -1) is stored as 0.
  s.Days = static_cast<uint8_t>(std::max(0, cbRFDays->currentIndex()));
  s.StartHour = static_cast<uint8_t>(dtRFStart->time().hour());
  s.StartMinute = static_cast<uint8_t>(dtRFStart->time().minute());
  s.EndHour = static_cast<uint8_t>(dtRFEnd->time().hour());
  s.EndMinute = static_cast<uint8_t>(dtRFEnd->time().minute());
  s.Record = ChkRFRec->isChecked() ? 1 : 0;
  s.AlarmOut = ChkRFOut->isChecked() ? 1 : 0;
  s.Ftp = ChkRFFtp->isChecked() ? 1 : 0;
  s.Email = ChkRFEmail->isChecked() ? 1 : 0;
  s.SecondOut = ChkRFOut2->isChecked() ? 1 : 0;
}

void TDevSetup_RF::ReportCmd(bool ok) {
  dlg_.ShowMsg(ok ? dlg_.Msg("CmdSendSucceed", QStringLiteral("The command was carried out."))
                  : dlg_.Msg("CmdSendFail", QStringLiteral("The command failed.")));
}

void TDevSetup_RF::LightClick(int light, bool on) {
  // Light and panic commands do not touch the record; only their result is reported.
  dlg_.Exchange([light, on](TAxPlay& p, TDevSetupCopies&) { return SwitchRfLight(p, light, on); },
                [this](bool ok) { ReportCmd(ok); });
}

void TDevSetup_RF::BtnPanicClick() {
  dlg_.Exchange([](TAxPlay& p, TDevSetupCopies&) { return RfPanic(p); }, [this](bool ok) { ReportCmd(ok); });
}

void TDevSetup_RF::BtnAppleRFClick() {
  // Brings the shown sensor's entry up to date before the copy is taken.
  Change();
  // A copy by value, so the record the lambda sends cannot change while the exchange is running.
  const vz::TRfCfg rf = dlg_.Rf();
  dlg_.Exchange([rf](TAxPlay& p, TDevSetupCopies&) { return WriteRf(p, rf); },
                [this](bool ok) { dlg_.ReportApply(BtnAppleRF, ok); });
}

}  // namespace vzsdk
