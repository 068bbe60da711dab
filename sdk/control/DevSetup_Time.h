#pragma once
// TDevSetup_Time: the device clock (page 4). The PC's clock is shown live
// (every 100 ms while the page is visible); apply sets the device to the PC
// clock or to the picked date and time, after a question.
#include "DevSetupPage.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QTimer;

namespace vzsdk {

class TDevSetup_Time : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_Time(TFDevSetupDlg& dlg);
  void LoadPage() override;

  QLabel* LblPCTime;
  QRadioButton *RBLocalTime, *RBSetTime;
  QDateEdit* dtDate;
  QTimeEdit* dtTime;
  QPushButton* BtnAppleTimeCfg;

  void BtnAppleTimeCfgClick();
  // The date-time the apply would send.
  double ChosenTime() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void Tick();
  QTimer* clock_;
};

}  // namespace vzsdk
