#pragma once
// TDevSetup_Email: the device's e-mail settings (page 16): sender, server
// (with a list of public servers), account, password and the recipients,
// one per line; the test mail through the device's web server.
#include "DevSetupPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vzsdk {

class TDevSetup_Email : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_Email(TFDevSetupDlg& dlg);
  void LoadPage() override;

  QCheckBox* ChkEmail;
  QLineEdit *EdtSender, *EdtSmtp, *EdtSmtpUser, *EdtSmtpPsd;
  QComboBox* CmbSmtpList;
  QPlainTextEdit* MemoRecipients;
  QPushButton *BtnSmtpTest, *BtnAppleEmail;

  void BtnAppleEmailClick();
  void BtnSmtpTestClick();

 private:
  bool WriteEdit();
};

}  // namespace vzsdk
