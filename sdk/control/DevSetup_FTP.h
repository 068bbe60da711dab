#pragma once
// TDevSetup_FTP: the device's FTP upload target (page 15) and its test
// upload through the device's web server (applied first, so the device
// tests what the user sees).
#include "DevSetupPage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vzsdk {

class TDevSetup_FTP : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_FTP(TFDevSetupDlg& dlg);
  void LoadPage() override;

  QCheckBox* ChkFTP;
  QLineEdit *EdtFTPServer, *EdtFTPPort, *EdtFTPUser, *EdtFTPPsd, *EdtFTPPath;
  QPushButton *BtnFTPTest, *BtnAppleFTP;

  void BtnAppleFTPClick();
  void BtnFTPTestClick();

 private:
  bool WriteEdit();
};

}  // namespace vzsdk
