/*
 * Edits the device's e-mail settings. LoadPage fills the boxes from Dev and turns the stored
 * recipients into one memo line each. Both buttons go through WriteEdit, which checks the required
 * boxes, the sender address and every recipient line before it writes anything into Edit. The test
 * button applies the settings first and only then asks the device's web server for a test mail, so
 * the device tests what the boxes show.
 */
#include "DevSetup_Email.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "DevSetupRules.h"
#include "SdkLang.h"
#include "class_FDevSetupDlg.h"
#include "vz_fieldrules.h"
#include "vz_fields.h"

namespace vzsdk {

TDevSetup_Email::TDevSetup_Email(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsEmail") {
  ChkEmail = AddCheck("ChkEmail", QStringLiteral("E-mail on"), 0);
  EdtSender = AddEdit("EdtSender", "LblSender", QStringLiteral("Sender:"), 1, 39);
  EdtSmtp = AddEdit("EdtSmtp", "LblSmtp", QStringLiteral("SMTP server:"), 2, 39);
  CmbSmtpList = new QComboBox(this);
  CmbSmtpList->setObjectName(QStringLiteral("CmbSmtpList"));
  CmbSmtpList->addItems({QString(), QStringLiteral("smtp.gmail.com"), QStringLiteral("smtp.mail.yahoo.com"),
                         QStringLiteral("smtp.office365.com"), QStringLiteral("smtp-mail.outlook.com"),
                         QStringLiteral("smtp.aol.com"), QStringLiteral("smtp.zoho.com"),
                         QStringLiteral("smtp.gmx.com"), QStringLiteral("smtp.mail.me.com"),
                         QStringLiteral("smtp.yandex.com"), QStringLiteral("smtp.qq.com"),
                         QStringLiteral("smtp.163.com"), QStringLiteral("smtp.sina.com")});
  grid_->addWidget(CmbSmtpList, 2, 2);
  EdtSmtpUser = AddEdit("EdtSmtpUser", "LblSmtpUser", QStringLiteral("Account:"), 3, 39);
  EdtSmtpPsd = AddEdit("EdtSmtpPsd", "LblSmtpPsd", QStringLiteral("Password:"), 4, 39);
  EdtSmtpPsd->setEchoMode(QLineEdit::Password);
  AddLabel("LblRecipients", QStringLiteral("Recipients:"), 5);
  MemoRecipients = new QPlainTextEdit(this);
  MemoRecipients->setObjectName(QStringLiteral("MemoRecipients"));
  MemoRecipients->setFixedHeight(110);
  grid_->addWidget(MemoRecipients, 5, 1, 1, 2);
  BtnSmtpTest = AddButton("BtnSmtpTest", QStringLiteral("Test"), 6, 1);
  BtnSmtpTest->setVisible(vz::SoftVerAbove(dlg_.Copies().Dev.DevInfo, "V2.116"));
  BtnAppleEmail = AddApply("BtnAppleEmail");
  // textEdited fires only when the user types, not on setText in LoadPage, so loading never
  // overwrites the account; typing a sender copies it into the account on each keystroke.
  connect(EdtSender, &QLineEdit::textEdited, this, [this](const QString& t) { EdtSmtpUser->setText(t); });
  // activated fires only on a user choice. Item 0 is the empty entry, so choosing it leaves the
  // server box as it is.
  connect(CmbSmtpList, &QComboBox::activated, this, [this](int i) {
    if (i > 0) EdtSmtp->setText(CmbSmtpList->itemText(i));
  });
  connect(BtnAppleEmail, &QPushButton::clicked, this, &TDevSetup_Email::BtnAppleEmailClick);
  connect(BtnSmtpTest, &QPushButton::clicked, this, &TDevSetup_Email::BtnSmtpTestClick);
}

void TDevSetup_Email::LoadPage() {
  const vz::TEmailCfg& m = dlg_.Copies().Dev.Email;
  ChkEmail->setChecked(m.Active != 0);
  EdtSender->setText(Shown(m.Sender));
  EdtSmtp->setText(Shown(m.Server));
  EdtSmtpUser->setText(Shown(m.Account));
  EdtSmtpPsd->setText(Shown(m.Password));
  QStringList lines;
  // The stored text is split back into separate addresses, one per line.
  for (const std::string& r : SplitRecipients(vz::GetStrField(m.Recipients))) lines << QString::fromStdString(r);
  MemoRecipients->setPlainText(lines.join(QLatin1Char('\n')));
}

bool TDevSetup_Email::WriteEdit() {
  if (!RequiredBox(EdtSender, "LblSender")) return false;
  // A memo holding only blanks and line breaks counts as empty.
  if (MemoRecipients->toPlainText().trimmed().isEmpty()) {
    dlg_.ShowBox(SdkFormat(dlg_.Text("Msg_Required", QStringLiteral("%s must not be empty!")),
                           LabelText("LblRecipients")));
    MemoRecipients->setFocus();
    return false;
  }
  if (!RequiredBox(EdtSmtp, "LblSmtp") || !RequiredBox(EdtSmtpUser, "LblSmtpUser") ||
      !RequiredBox(EdtSmtpPsd, "LblSmtpPsd"))
    return false;
  // The sender is checked only after every required box passed; this check shows no message and
  // only moves the focus.
  if (!IsEmailText(EdtSender->text().toStdString())) {
    EdtSender->setFocus();
    return false;
  }
  std::vector<std::string> lines;
  for (const QString& l : MemoRecipients->toPlainText().split(QLatin1Char('\n'))) lines.push_back(l.toStdString());
  std::string joined;
  int bad = -1;
  // bad >= 0 gives the index of the failing line; bad < 0 means the joined text did not fit.
  if (!JoinRecipients(lines, joined, bad)) {
    // A bad address, or more than the field keeps: refused, never cut.
    if (bad < 0) dlg_.ShowMsg(dlg_.Text("Msg_TooLong", QStringLiteral("The text is too long for this field.")));
    MemoRecipients->setFocus();
    return false;
  }
  vz::TEmailCfg& m = dlg_.Copies().Edit.Email;
  m.Active = ChkEmail->isChecked() ? 1 : 0;
  // && stops at the first write that returns false; the fields written before it stay in Edit.
  return vz::SetStrField(m.Recipients, joined) && Store(m.Sender, EdtSender) && Store(m.Server, EdtSmtp) &&
         Store(m.Account, EdtSmtpUser) && Store(m.Password, EdtSmtpPsd);
}

void TDevSetup_Email::BtnAppleEmailClick() {
  if (!WriteEdit()) return;
  RunApply(BtnAppleEmail, [](TAxPlay& p, TDevSetupCopies& c) { return ApplyEmail(p, c); });
}

void TDevSetup_Email::BtnSmtpTestClick() {
  if (!WriteEdit()) return;
  // Both lambdas share the result: the first fills it and the second shows it.
  auto result = std::make_shared<vz::THttpResult>();
  const vz::TDevHttpTarget target = dlg_.HttpTarget();
  dlg_.Exchange(
      [result, target](TAxPlay& p, TDevSetupCopies& c) {
        // A failed apply skips the test, and the second lambda then reports the apply as failed on
        // the apply button.
        if (!ApplyEmail(p, c)) return false;
        *result = vz::TDevHttp(target).TestEmail();
        return true;
      },
      [this, result](bool applied) {
        if (!applied) {
          dlg_.ReportApply(BtnAppleEmail, false);
          return;
        }
        dlg_.ShowHttpResult(*result);
      });
}

}  // namespace vzsdk
