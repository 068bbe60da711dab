#pragma once
// TDevSetup_Rec: the recording schedule (page 14): audio, pre- and
// post-alarm seconds, file length, stream, mode and the 7 x 4 period grid
// (Chk<d><p>, dt_Start_<d><p>, dt_Stop__<d><p>), enabled only in the
// schedule mode. Loads from and writes to the Edit copy.
#include "DevSetupPage.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace vzsdk {

class TDevSetup_Rec : public TDevSetupPage {
  Q_OBJECT

 public:
  static constexpr int kDays = 7;
  static constexpr int kPeriods = 4;
  static constexpr int kScheduleMode = 2;

  explicit TDevSetup_Rec(TFDevSetupDlg& dlg);
  void LoadPage() override;
  void Retranslate() override;

  QCheckBox* ChkRecAudio;
  QSpinBox *EdtPreAlarm, *EdtPostAlarm, *EdtFileLen;
  QComboBox *cbRecStreamType, *cbRecMode;
  QWidget* PnlSchedule;
  QCheckBox* Chk[kDays][kPeriods];
  QTimeEdit* dtStart[kDays][kPeriods];
  QTimeEdit* dtStop[kDays][kPeriods];
  QPushButton *BtnDaySame, *BtnAppleRec;

  void cbRecModeChange();
  void PeriodCheck();
  void TimeChange(int day, int period, bool start);
  void BtnDaySameClick();
  void BtnAppleRecClick();
  // Controls into the Edit copy.
  void Store();

 private:
  void EnableGrid();
};

}  // namespace vzsdk
