#pragma once
// TDevSetup_RF: the wireless sensors (page 8, devices of hardware kind 3):
// arming mode, four sensors with name, schedule and actions, the lights and
// the panic alarm, all by raw commands 64 ... 67. The sensor record is read
// from the device when the page is shown; a reply carrying another command
// leaves the record shown before.
#include "DevSetupPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace vzsdk {

class TDevSetup_RF : public TDevSetupPage {
  Q_OBJECT

 public:
  static constexpr int kShownSensors = 4;

  explicit TDevSetup_RF(TFDevSetupDlg& dlg);
  void LoadPage() override;
  void Retranslate() override;

  QPushButton* BtnSensor[kShownSensors];
  QPushButton *BtnArm, *BtnDisarm, *BtnHome, *BtnPanic, *BtnAppleRF;
  QPushButton* BtnLight[6];  // on, off for lights 0, 1, 2
  QLineEdit* EdtRFName;
  QCheckBox *ChkRFActive, *ChkRFRec, *ChkRFOut, *ChkRFFtp, *ChkRFEmail, *ChkRFOut2;
  QComboBox* cbRFDays;
  QTimeEdit *dtRFStart, *dtRFEnd;

  void SensorClick(int sensor);
  void ArmClick(int mode);
  void Change();
  void LightClick(int light, bool on);
  void BtnPanicClick();
  void BtnAppleRFClick();
  int Sensor() const { return sensor_; }

 private:
  void ShowSensor();
  void ReportCmd(bool ok);
  int sensor_ = 0;
};

}  // namespace vzsdk
