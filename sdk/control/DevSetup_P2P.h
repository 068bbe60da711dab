#pragma once
// TDevSetup_P2P: the device's P2P service (page 17): active, UID, password,
// the stream offered; the device's own servers are shown only.
#include "DevSetupPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vzsdk {

class TDevSetup_P2P : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_P2P(TFDevSetupDlg& dlg);
  void LoadPage() override;
  void Retranslate() override;

  QCheckBox* ChkP2P;
  QLineEdit *EdtP2PUID, *EdtP2PPsd;
  QComboBox* cbP2PStreamType;
  QLineEdit* EdtP2PServer[4];
  QPushButton* BtnAppleP2P;

  void BtnAppleP2PClick();
};

}  // namespace vzsdk
