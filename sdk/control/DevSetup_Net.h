#pragma once
// TDevSetup_Net: device information and network (pages 0 and 2 share it):
// identity and time zone, addresses, PPPoE, dynamic DNS, UPnP, ports and the
// built-in DHCP server. Apply sets TDevInfo, then TNetCfg.
#include "DevSetupPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vzsdk {

class TDevSetup_Net : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_Net(TFDevSetupDlg& dlg);
  void LoadPage() override;
  void Retranslate() override;

  QLineEdit *EdtModel, *EdtFileVer, *EdtSoftVer, *EdtSerial, *EdtDevName;
  QComboBox *CmbTimeZone, *CmbAddrMode;
  QLineEdit *EdtIP, *EdtMac, *EdtMask, *EdtGateway, *EdtDns;
  QCheckBox* ChkPPPoE;
  QLabel* LblPPPoE;
  QLineEdit *EdtPPPoEUser, *EdtPPPoEPsd;
  QCheckBox* ChkDDNS;
  QComboBox* CmbDDNS;
  QLineEdit *EdtDDNSDomain, *EdtDDNSUser, *EdtDDNSPsd, *EdtDDNSServer;
  QCheckBox *ChkUPnP, *ChkDHCPServer;
  QLineEdit *EdtWebPort, *EdtDataPort, *EdtRtspPort;
  QPushButton* BtnAppleDevInfo;

  void BtnAppleDevInfoClick();
  void CmbAddrModeChange();
  void CmbDDNSChange();
  // Leaving an address edit with an invalid address: message box and focus.
  void AddressExit(QLineEdit* edit, bool mac);

 private:
  // Validates the controls and writes them into the Edit copy.
  bool WriteEdit();
};

}  // namespace vzsdk
