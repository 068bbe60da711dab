#pragma once
// TDevSetup_Rs485: the serial port and the PTZ settings of channel 0
// (page 12). Port list changes write the Edit copy at once.
#include "DevSetupPage.h"

class QComboBox;
class QPushButton;

namespace vzsdk {

class TDevSetup_Rs485 : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_Rs485(TFDevSetupDlg& dlg);
  void LoadPage() override;

  QComboBox *CmbBaud, *CmbDataBits, *CmbParity, *CmbStopBits, *CmbProtocol, *CmbPtzAddr, *CmbPtzSpeed;
  QPushButton* BtnAppleRs485Cfg;

  void PortChange();
  void BtnAppleRs485CfgClick();
};

}  // namespace vzsdk
