#pragma once
// TDevSetup_WiFi: the device's Wi-Fi (page 3): access point or station,
// the site survey (on the worker, the live previews running), the networks
// the device remembers (web requests), and the apply with its key rules.
// The record is read from the device when the page is shown.
#include <vector>

#include "DevSetupPage.h"
#include "DevSetupRules.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace vzsdk {

class TDevSetup_WiFi : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_WiFi(TFDevSetupDlg& dlg);
  void LoadPage() override;
  void Retranslate() override;

  QCheckBox* ChkWiFi;
  QRadioButton *rbSTA, *rbAP;
  QLineEdit *EdtAPSSID, *EdtAPPsd, *EdtSTASSID, *EdtWifiKey;
  QComboBox *cbWifiEncryptType, *cbwepAuth, *cbwpaAuth, *cbwpaEnc;
  QTreeWidget *lvWifi, *lvSTALst;
  QPushButton *BtnWIFISearch, *btnwifiSTALstGet, *btnwifiSTALstDel, *BtnAppleWiFiCfg;

  void ModeClick();
  void EncryptChange();
  void lvWifiSelect();
  void BtnWIFISearchClick();
  void btnwifiSTALstGetClick();
  void btnwifiSTALstDelClick();
  void BtnAppleWiFiCfgClick();
  const std::vector<TSurveyRow>& Survey() const { return survey_; }

 private:
  void Show();
  void ShowSurvey(const std::vector<TSurveyRow>& rows);
  bool WriteEdit();
  std::vector<TSurveyRow> survey_;
};

}  // namespace vzsdk
