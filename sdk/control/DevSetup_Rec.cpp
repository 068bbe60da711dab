/*
 * Recording settings page: audio, pre- and post-alarm seconds, file length, stream, mode, and a
 * weekly grid of periods, each with a check box and a start and stop time. LoadPage and Store both
 * use the Edit copy, so BtnDaySameClick can rewrite the schedule in Edit and show it again through
 * LoadPage. The grid is enabled only in schedule mode, and each period's times only while its box
 * is checked. Mode, period-box and time changes call Store, and a loading mark keeps the handlers
 * quiet while values are set by code; the apply button stores once more and runs ApplyRec.
 */
#include "DevSetup_Rec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

#include "DevSetupRules.h"
#include "class_FDevSetupDlg.h"

namespace vzsdk {

namespace {

QSpinBox* Spin(QWidget* parent, const char* name, int min, int max) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QLatin1String(name));
  s->setRange(min, max);
  return s;
}

// Minutes since midnight, e.g. 13:45 gives 825.
int Minutes(const QTimeEdit* t) { return t->time().hour() * 60 + t->time().minute(); }

}  // namespace

TDevSetup_Rec::TDevSetup_Rec(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsRec") {
  ChkRecAudio = AddCheck("ChkRecAudio", QStringLiteral("Record audio"), 0);
  AddLabel("LblPreAlarm", QStringLiteral("Pre-alarm (s):"), 1);
  // The spin box ranges are the limits LoadPage clamps the stored values to.
  EdtPreAlarm = Spin(this, "EdtPreAlarm", 0, 5);
  grid_->addWidget(EdtPreAlarm, 1, 1);
  AddLabel("LblPostAlarm", QStringLiteral("Post-alarm (s):"), 1, 2);
  EdtPostAlarm = Spin(this, "EdtPostAlarm", 5, 30);
  grid_->addWidget(EdtPostAlarm, 1, 3);
  AddLabel("LblFileLen", QStringLiteral("File length (s):"), 2);
  EdtFileLen = Spin(this, "EdtFileLen", 60, 3600);
  grid_->addWidget(EdtFileLen, 2, 1);
  cbRecStreamType = AddCombo("cbRecStreamType", "LblRecStreamType", QStringLiteral("Stream:"), 2, 2);
  cbRecMode = AddCombo("cbRecMode", "LblRecMode", QStringLiteral("Mode:"), 3);
  BtnDaySame = AddButton("BtnDaySame", QStringLiteral("Same every day"), 3, 3);

  PnlSchedule = new QWidget(this);
  PnlSchedule->setObjectName(QStringLiteral("PnlSchedule"));
  auto* g = new QGridLayout(PnlSchedule);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(2);
  for (int d = 0; d < kDays; ++d) {
    for (int p = 0; p < kPeriods; ++p) {
      // The cell name is the day digit followed by the period digit, e.g. day 2 period 1 gives
      // "21".
      const QString cell = QStringLiteral("%1%2").arg(d).arg(p);
      Chk[d][p] = new QCheckBox(PnlSchedule);
      Chk[d][p]->setObjectName(QStringLiteral("Chk") + cell);
      auto time = [&](const QString& name, int tag) {
        auto* t = new QTimeEdit(PnlSchedule);
        t->setObjectName(name);
        t->setDisplayFormat(QStringLiteral("HH:mm"));
        // Start edits get odd tags and stop edits even ones: period 0 gives 1 and 2, period 1
        // gives 3 and 4.
        t->setProperty("tag", tag);
        return t;
      };
      dtStart[d][p] = time(QStringLiteral("dt_Start_") + cell, 2 * p + 1);
      dtStop[d][p] = time(QStringLiteral("dt_Stop__") + cell, 2 * p + 2);
      // Each period takes three columns: box, start, stop; period 1 begins at column 3.
      g->addWidget(Chk[d][p], d, p * 3);
      g->addWidget(dtStart[d][p], d, p * 3 + 1);
      g->addWidget(dtStop[d][p], d, p * 3 + 2);
      connect(Chk[d][p], &QCheckBox::toggled, this, &TDevSetup_Rec::PeriodCheck);
      // Day and period are captured, so TimeChange knows which pair of edits to put in order.
      connect(dtStart[d][p], &QTimeEdit::timeChanged, this, [this, d, p] { TimeChange(d, p, true); });
      connect(dtStop[d][p], &QTimeEdit::timeChanged, this, [this, d, p] { TimeChange(d, p, false); });
    }
  }
  grid_->addWidget(PnlSchedule, 4, 0, 1, 4);
  BtnAppleRec = AddApply("BtnAppleRec");
  Retranslate();
  connect(cbRecMode, &QComboBox::currentIndexChanged, this, &TDevSetup_Rec::cbRecModeChange);
  connect(BtnDaySame, &QPushButton::clicked, this, &TDevSetup_Rec::BtnDaySameClick);
  connect(BtnAppleRec, &QPushButton::clicked, this, &TDevSetup_Rec::BtnAppleRecClick);
}

void TDevSetup_Rec::Retranslate() {
  const TPageLoading mark(loading_);
  // Rebuilding the items resets the selection, so both indexes are saved and put back after both
  // lists are refilled.
  const int s = cbRecStreamType->currentIndex(), m = cbRecMode->currentIndex();
  cbRecStreamType->clear();
  cbRecStreamType->addItems(
      dlg_.Text("cbRecStreamType.Text", QStringLiteral("Main stream/Sub-stream")).split(QLatin1Char('/')));
  cbRecMode->clear();
  cbRecMode->addItems(
      dlg_.Text("cbRecMode.Text", QStringLiteral("Manual/Always/Schedule/On alarm")).split(QLatin1Char('/')));
  cbRecStreamType->setCurrentIndex(s);
  cbRecMode->setCurrentIndex(m);
}

void TDevSetup_Rec::LoadPage() {
  const TPageLoading mark(loading_);
  const vz::TRecCfg& r = dlg_.Copies().Edit.Rec;
  ChkRecAudio->setChecked(r.Audio != 0);
  EdtPreAlarm->setValue(std::clamp(r.PreAlarm, 0, 5));
  // A post-alarm of 0 or less falls back to 5 seconds; a file length of 0 or less falls back to
  // 1800 seconds; other values are clamped into the spin box range.
  EdtPostAlarm->setValue(r.PostAlarm <= 0 ? 5 : std::clamp(r.PostAlarm, 5, 30));
  EdtFileLen->setValue(r.FileLength <= 0 ? 1800 : std::clamp(r.FileLength, 60, 3600));
  cbRecStreamType->setCurrentIndex(r.Stream == 1 ? 1 : 0);
  // A mode outside 0 to 3 shows as the first mode.
  cbRecMode->setCurrentIndex(r.Mode >= 0 && r.Mode <= 3 ? r.Mode : 0);
  for (int d = 0; d < kDays; ++d) {
    for (int p = 0; p < kPeriods; ++p) {
      const vz::TRecPeriod& e = r.Schedule[d][p];
      Chk[d][p]->setChecked(e.Enabled != 0);
      dtStart[d][p]->setTime(QTime(std::min<int>(e.StartHour, 23), std::min<int>(e.StartMinute, 59)));
      dtStop[d][p]->setTime(QTime(std::min<int>(e.EndHour, 23), std::min<int>(e.EndMinute, 59)));
    }
  }
  // The enabled state depends on the values just loaded, so it is refreshed last.
  EnableGrid();
}

void TDevSetup_Rec::EnableGrid() {
  // The schedule panel and the same-every-day button are usable only in schedule mode.
  PnlSchedule->setEnabled(cbRecMode->currentIndex() == kScheduleMode);
  BtnDaySame->setEnabled(cbRecMode->currentIndex() == kScheduleMode);
  for (int d = 0; d < kDays; ++d) {
    for (int p = 0; p < kPeriods; ++p) {
      dtStart[d][p]->setEnabled(Chk[d][p]->isChecked());
      dtStop[d][p]->setEnabled(Chk[d][p]->isChecked());
    }
  }
}

void TDevSetup_Rec::cbRecModeChange() {
  if (Loading()) return;
  // Leaving schedule mode clears every period box, under a loading mark so PeriodCheck does not
  // run once per box.
  if (cbRecMode->currentIndex() != kScheduleMode) {
    const TPageLoading mark(loading_);
    for (auto& day : Chk) {
      for (QCheckBox* c : day) c->setChecked(false);
    }
  }
  EnableGrid();
  Store();
}

void TDevSetup_Rec::PeriodCheck() {
  if (Loading()) return;
  EnableGrid();
  Store();
}

void TDevSetup_Rec::TimeChange(int day, int period, bool start) {
  if (Loading()) return;
  int s = Minutes(dtStart[day][period]), e = Minutes(dtStop[day][period]);
  // FixRecPeriod may change either value; the start flag tells it which edit the user moved.
  FixRecPeriod(s, e, start);
  {
    const TPageLoading mark(loading_);
    // The minutes are split back into hours and minutes, e.g. 825 gives 13:45; the mark stops
    // these writes from re-entering TimeChange.
    dtStart[day][period]->setTime(QTime(s / 60, s % 60));
    dtStop[day][period]->setTime(QTime(e / 60, e % 60));
  }
  Store();
}

void TDevSetup_Rec::BtnDaySameClick() {
  // The controls are stored first so SameForEveryDay works on what is shown, then LoadPage shows
  // its result.
  Store();
  SameForEveryDay(dlg_.Copies().Edit.Rec);
  LoadPage();
}

// Audio, alarm seconds, file length and stream have no change handlers, so they reach the Edit
// copy only when Store runs.
void TDevSetup_Rec::Store() {
  vz::TRecCfg& r = dlg_.Copies().Edit.Rec;
  r.Audio = ChkRecAudio->isChecked() ? 1 : 0;
  r.PreAlarm = EdtPreAlarm->value();
  r.PostAlarm = EdtPostAlarm->value();
  r.FileLength = EdtFileLen->value();
  r.Stream = cbRecStreamType->currentIndex() == 1 ? 1 : 0;
  // An empty mode combo (index -1) is stored as mode 0.
  r.Mode = std::max(0, cbRecMode->currentIndex());
  for (int d = 0; d < kDays; ++d) {
    for (int p = 0; p < kPeriods; ++p) {
      vz::TRecPeriod& e = r.Schedule[d][p];
      e.Enabled = Chk[d][p]->isChecked() ? 1 : 0;
      e.StartHour = static_cast<uint8_t>(dtStart[d][p]->time().hour());
      e.StartMinute = static_cast<uint8_t>(dtStart[d][p]->time().minute());
      e.EndHour = static_cast<uint8_t>(dtStop[d][p]->time().hour());
      e.EndMinute = static_cast<uint8_t>(dtStop[d][p]->time().minute());
    }
  }
}

void TDevSetup_Rec::BtnAppleRecClick() {
  // Store is run first so the apply sends what the controls show.
  Store();
  RunApply(BtnAppleRec, [](TAxPlay& p, TDevSetupCopies& c) { return ApplyRec(p, c); });
}

}  // namespace vzsdk
