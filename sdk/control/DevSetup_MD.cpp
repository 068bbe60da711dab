/*
 * Motion-detection settings page: draws the detection area over the live picture and edits
 * sensitivity, a day set with a start and end time, and the four actions of the motion alarm
 * entry. LoadPage fills the controls from the device copy (Copies().Dev). Each control change
 * calls Change, which writes the area, sensitivity and schedule into the Edit copy; a loading mark
 * keeps these handlers quiet while the page fills itself. The apply button runs Change, then hands
 * the action check boxes to ApplyMD by value, because Change does not write the actions into Edit.
 * ShowMotion feeds the level meter from outside.
 */
#include "DevSetup_MD.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimeEdit>

#include "DevSetupArea.h"
#include "DevSetupMeter.h"
#include "class_AxPlay.h"
#include "class_FDevSetupDlg.h"
#include "class_FDevSetup_Area.h"
#include "vz_fieldrules.h"
#include "vz_values.h"

namespace vzsdk {

namespace {
// The motion schedule offers the day sets "w_1" ... "w_1_7" (1 ... 11).
constexpr int kFirstDaySet = 1;
}  // namespace

// The page's controls sit on one grid: the preview panel spans rows 1 to 6 of columns 0 and 1, and
// the settings sit in columns 2 to 4.
TDevSetup_MD::TDevSetup_MD(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsMDCfg") {
  ChkMD = AddCheck("ChkMD", QStringLiteral("Motion detection on"), 0);
  PnlMDCfg = MakePreviewPanel(this, "PnlMDCfg");
  grid_->addWidget(PnlMDCfg, 1, 0, 6, 2, Qt::AlignTop);
  Area = new TFDevSetup_Area(PnlMDCfg, dlg_.Player());
  // Dragging or resizing the area goes through the same Change path as the other controls, so the
  // Edit copy always follows the rectangle.
  Area->OnChange = [this] { Change(); };
  AddLabel("LblSense", QStringLiteral("Sensitivity:"), 1, 2);
  TBSense = new QSlider(Qt::Horizontal, this);
  TBSense->setObjectName(QStringLiteral("TBSense"));
  TBSense->setRange(0, 255);
  grid_->addWidget(TBSense, 1, 3);
  LblSenseValue = AddLabel("LblSenseValue", QStringLiteral("0"), 1, 4);
  cbMDDays = AddCombo("cbMDDays", "LblMDDays", QStringLiteral("Days:"), 2, 2);
  AddLabel("LblMDStart", QStringLiteral("From:"), 3, 2);
  dtMDStart = new QTimeEdit(this);
  dtMDStart->setObjectName(QStringLiteral("dtMDStart"));
  dtMDStart->setDisplayFormat(QStringLiteral("HH:mm"));
  grid_->addWidget(dtMDStart, 3, 3);
  AddLabel("LblMDEnd", QStringLiteral("To:"), 4, 2);
  dtMDEnd = new QTimeEdit(this);
  dtMDEnd->setObjectName(QStringLiteral("dtMDEnd"));
  dtMDEnd->setDisplayFormat(QStringLiteral("HH:mm"));
  grid_->addWidget(dtMDEnd, 4, 3);
  PB = new TDevSetupMeter("PB", this);
  grid_->addWidget(PB, 5, 2, 1, 3);
  ChkMDRec = AddCheck("ChkMDRec", QStringLiteral("Record"), 7);
  ChkMDOut = AddCheck("ChkMDOut", QStringLiteral("Alarm output"), 7, 2);
  ChkMDFtp = AddCheck("ChkMDFtp", QStringLiteral("Upload by FTP"), 8);
  ChkMDEmail = AddCheck("ChkMDEmail", QStringLiteral("Send e-mail"), 8, 2);
  BtnAppleMDCfg = AddApply("BtnAppleMDCfg");
  Retranslate();
  connect(ChkMD, &QCheckBox::toggled, this, &TDevSetup_MD::ChkMDClick);
  // The number label follows the slider even while loading; Change itself returns early in that
  // case.
  connect(TBSense, &QSlider::valueChanged, this, [this](int v) {
    LblSenseValue->setText(QString::number(v));
    Change();
  });
  connect(cbMDDays, &QComboBox::currentIndexChanged, this, &TDevSetup_MD::Change);
  connect(dtMDStart, &QTimeEdit::timeChanged, this, &TDevSetup_MD::TimeChange);
  connect(dtMDEnd, &QTimeEdit::timeChanged, this, &TDevSetup_MD::TimeChange);
  connect(BtnAppleMDCfg, &QPushButton::clicked, this, &TDevSetup_MD::BtnAppleMDCfgClick);
}

void TDevSetup_MD::Retranslate() {
  const TPageLoading mark(loading_);
  // Rebuilding the items resets the selection, so the index is kept and put back afterwards.
  const int i = cbMDDays->currentIndex();
  QStringList days = dlg_.Text("cbW1.Text", QStringLiteral("Never/Mon/Tue/Wed/Thu/Fri/Sat/Sun/Mon-Fri/Mon-Sat/"
                                                           "Sat-Sun/Every day/Every N days"))
                         .split(QLatin1Char('/'));
  // Without the first ("never") and the last (the reboot's interval).
  if (days.size() >= 2) days = days.mid(1, days.size() - 2);
  cbMDDays->clear();
  cbMDDays->addItems(days);
  cbMDDays->setCurrentIndex(i);
}

void TDevSetup_MD::LoadPage() {
  const TPageLoading mark(loading_);
  const vz::TDevCfg& d = dlg_.Copies().Dev;
  const vz::TMDCfg& m = d.MD;
  // Both the pixel rectangle and the fractional one are passed; UsesFractionalRect on the device
  // info decides which one positions the area, scaled by the main-stream width and height.
  PlaceArea(*Area, vz::UsesFractionalRect(d.DevInfo), TAreaRect{m.Left, m.Top, m.Right, m.Bottom}, m.FracLeft,
            m.FracTop, m.FracRight, m.FracBottom, d.Video.Width, d.Video.Height);
  ChkMD->setChecked(m.Active != 0);
  ShowArea(*Area, m.Active != 0);
  TBSense->setValue(vz::SliderFromMDSensitivity(m.Sensitivity));
  LblSenseValue->setText(QString::number(TBSense->value()));
  // Days is stored from kFirstDaySet upward; 0 or an out-of-range value is clamped to the first or
  // last item, e.g. Days 11 gives index 10.
  cbMDDays->setCurrentIndex(std::clamp(m.Days - kFirstDaySet, 0, cbMDDays->count() - 1));
  // Hours and minutes are capped at 23 and 59 so a bad stored value still gives a valid QTime
  // instead of an invalid one.
  dtMDStart->setTime(QTime(std::min<int>(m.StartHour, 23), std::min<int>(m.StartMinute, 59)));
  dtMDEnd->setTime(QTime(std::min<int>(m.EndHour, 23), std::min<int>(m.EndMinute, 59)));
  // The four actions come from the alarm table entry that AlarmEntryOf finds for motion detection,
  // not from the motion record itself.
  const vz::TAlmAction& a = d.Alm.Actions[AlarmEntryOf(d.Alm, vz::Alm_MotionDetection)];
  ChkMDRec->setChecked(a.Record != 0);
  ChkMDOut->setChecked(a.AlarmOut != 0);
  ChkMDFtp->setChecked(a.FtpSnapshot != 0);
  ChkMDEmail->setChecked(a.Email != 0);
}

void TDevSetup_MD::ChkMDClick() {
  // The area is shown only while detection is on, so turning the box off also hides the rectangle.
  ShowArea(*Area, ChkMD->isChecked());
  Change();
}

void TDevSetup_MD::TimeChange() {
  if (Loading()) return;
  uint8_t sh = static_cast<uint8_t>(dtMDStart->time().hour()), sm = static_cast<uint8_t>(dtMDStart->time().minute());
  uint8_t eh = static_cast<uint8_t>(dtMDEnd->time().hour()), em = static_cast<uint8_t>(dtMDEnd->time().minute());
  // OrderPeriod may swap or adjust the four values so start and end are in order.
  vz::OrderPeriod(sh, sm, eh, em);
  {
    // Writing the ordered times back would fire timeChanged again; the loading mark makes those
    // re-entered calls return at once.
    const TPageLoading mark(loading_);
    dtMDStart->setTime(QTime(sh, sm));
    dtMDEnd->setTime(QTime(eh, em));
  }
  Change();
}

void TDevSetup_MD::Change() {
  if (Loading()) return;
  vz::TDevCfg& e = dlg_.Copies().Edit;
  // The rectangle is read back in main-stream pixels; WriteMDArea uses the device info to decide
  // how it is stored in the record.
  const TAreaRect r = AreaOnPicture(*Area, e.Video.Width, e.Video.Height);
  vz::WriteMDArea(e.MD, e.DevInfo, ChkMD->isChecked(), vz::TPixelRect{r.Left, r.Top, r.Right, r.Bottom}, e.Video.Width,
                  e.Video.Height);
  e.MD.Sensitivity = vz::MDSensitivityFromSlider(TBSense->value());
  // Inverse of the mapping in LoadPage: combo index 0 is stored as day set 1.
  e.MD.Days = cbMDDays->currentIndex() + kFirstDaySet;
  e.MD.StartHour = static_cast<uint8_t>(dtMDStart->time().hour());
  e.MD.StartMinute = static_cast<uint8_t>(dtMDStart->time().minute());
  e.MD.EndHour = static_cast<uint8_t>(dtMDEnd->time().hour());
  e.MD.EndMinute = static_cast<uint8_t>(dtMDEnd->time().minute());
}

// Only forwards the level and its history to the meter; no setting changes here.
void TDevSetup_MD::ShowMotion(int level, const std::vector<int>& history) { PB->SetValues(level, history); }

void TDevSetup_MD::BtnAppleMDCfgClick() {
  // Brings the Edit copy up to date before the apply reads it.
  Change();
  const bool rec = ChkMDRec->isChecked(), out = ChkMDOut->isChecked(), ftp = ChkMDFtp->isChecked(),
             mail = ChkMDEmail->isChecked();
  // The four flags are captured by value, so the apply uses the boxes as they were at the click.
  RunApply(BtnAppleMDCfg, [=](TAxPlay& p, TDevSetupCopies& c) { return ApplyMD(p, c, rec, out, ftp, mail); });
}

}  // namespace vzsdk
