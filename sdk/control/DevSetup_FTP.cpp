/*
 * Edits the device's FTP upload target. LoadPage fills the boxes from Dev. Both buttons go through
 * WriteEdit, which checks the required boxes and the server text before it writes anything into
 * Edit. The test button applies the settings first and then asks the device's web server for a
 * test upload, showing the result only when the apply succeeded.
 */
#include "DevSetup_FTP.h"

#include <QCheckBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "DevSetupRules.h"
#include "class_FDevSetupDlg.h"
#include "vz_fieldrules.h"

namespace vzsdk {

TDevSetup_FTP::TDevSetup_FTP(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsFTP") {
  ChkFTP = AddCheck("ChkFTP", QStringLiteral("FTP upload on"), 0);
  EdtFTPServer = AddEdit("EdtFTPServer", "LblFTPServer", QStringLiteral("Server:"), 1, 99);
  EdtFTPPort = AddEdit("EdtFTPPort", "LblFTPPort", QStringLiteral("Port:"), 2, 5);
  // The validator lets 0 through, but PortOr only takes 1 ... 65535, so a typed 0 is stored as 21.
  EdtFTPPort->setValidator(new QIntValidator(0, 65535, EdtFTPPort));
  EdtFTPUser = AddEdit("EdtFTPUser", "LblFTPUser", QStringLiteral("Account:"), 3, 39);
  EdtFTPPsd = AddEdit("EdtFTPPsd", "LblFTPPsd", QStringLiteral("Password:"), 4, 39);
  EdtFTPPsd->setEchoMode(QLineEdit::Password);
  EdtFTPPath = AddEdit("EdtFTPPath", "LblFTPPath", QStringLiteral("Upload path:"), 5, 39);
  BtnFTPTest = AddButton("BtnFTPTest", QStringLiteral("Test"), 6, 1);
  BtnFTPTest->setVisible(vz::SoftVerAbove(dlg_.Copies().Dev.DevInfo, "V2.116"));
  BtnAppleFTP = AddApply("BtnAppleFTP");
  connect(BtnAppleFTP, &QPushButton::clicked, this, &TDevSetup_FTP::BtnAppleFTPClick);
  connect(BtnFTPTest, &QPushButton::clicked, this, &TDevSetup_FTP::BtnFTPTestClick);
}

void TDevSetup_FTP::LoadPage() {
  const vz::TFTPCfg& f = dlg_.Copies().Dev.FTP;
  ChkFTP->setChecked(f.Active != 0);
  EdtFTPServer->setText(Shown(f.Server));
  EdtFTPPort->setText(QString::number(f.Port));
  EdtFTPUser->setText(Shown(f.Account));
  EdtFTPPsd->setText(Shown(f.Password));
  EdtFTPPath->setText(Shown(f.Path));
}

bool TDevSetup_FTP::WriteEdit() {
  // Every required box is checked before the server's form.
  if (!RequiredBox(EdtFTPServer, "LblFTPServer") || !RequiredBox(EdtFTPPort, "LblFTPPort") ||
      !RequiredBox(EdtFTPUser, "LblFTPUser") || !RequiredBox(EdtFTPPsd, "LblFTPPsd"))
    return false;
  // The trimmed text must be an IPv4 address or contain at least two dots and no '@':
  // "ftp.example.com" passes, "localhost" fails.
  if (!IsHostText(EdtFTPServer->text().trimmed().toStdString())) {
    EdtFTPServer->setFocus();
    return false;
  }
  vz::TFTPCfg& f = dlg_.Copies().Edit.FTP;
  f.Active = ChkFTP->isChecked() ? 1 : 0;
  // 21 is used when the text is not a number or is out of range, for example "0".
  f.Port = PortOr(EdtFTPPort->text().toStdString(), 21);
  // The port is already written when a later store returns false.
  return Store(f.Server, EdtFTPServer) && Store(f.Account, EdtFTPUser) && Store(f.Password, EdtFTPPsd) &&
         Store(f.Path, EdtFTPPath);
}

void TDevSetup_FTP::BtnAppleFTPClick() {
  if (!WriteEdit()) return;
  RunApply(BtnAppleFTP, [](TAxPlay& p, TDevSetupCopies& c) { return ApplyFtp(p, c); });
}

void TDevSetup_FTP::BtnFTPTestClick() {
  if (!WriteEdit()) return;
  // Both lambdas share the result: the first fills it after the apply and the second shows it.
  auto result = std::make_shared<vz::THttpResult>();
  const vz::TDevHttpTarget target = dlg_.HttpTarget();
  dlg_.Exchange(
      [result, target](TAxPlay& p, TDevSetupCopies& c) {
        // A failed apply skips the test; the second lambda then reports the failure on the apply
        // button.
        if (!ApplyFtp(p, c)) return false;
        *result = vz::TDevHttp(target).TestFtp();
        return true;
      },
      [this, result](bool applied) {
        if (!applied) {
          dlg_.ReportApply(BtnAppleFTP, false);
          return;
        }
        dlg_.ShowHttpResult(*result);
      });
}

}  // namespace vzsdk
