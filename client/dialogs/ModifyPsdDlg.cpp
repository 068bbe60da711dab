/*
 * Lets the logged-in operator change a password, with no knowledge of the user store. The
 * constructor builds four limited edits and two buttons, then lets a TLangForm replace the title.
 * OK sends all four texts to the owner's OnModifyPsd and looks the returned code up in a table.
 * The table gives the message key to show and the edit to focus; a code of 0 also closes the
 * dialog. FormShow runs on every show and puts focus on the old password.
 */
#include "ModifyPsdDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "LangForm.h"
#include "Utf8Validator.h"

TFModifyPsdDlg::TFModifyPsdDlg(QWidget* parent, TLangMgr* langMgr) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Change Password"));
  struct Row {
    QLineEdit** edit;
    const char* name;
    const char* caption;
  };
  // The table's order sets the grid rows, 0 to 3, and row.edit writes each new edit back into its
  // member pointer.
  const Row rows[] = {{&EdtUserName, "EdtUserName", "User name:"},
                      {&EdtOldPassword, "EdtOldPassword", "Old password:"},
                      {&edtNewPassword1, "edtNewPassword1", "New password:"},
                      {&edtNewPassword2, "edtNewPassword2", "Confirm new password:"}};
  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(10);
  int line = 0;
  for (const Row& row : rows) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(row.name));
    edit->setMinimumWidth(200);
    // Every field, the user name included, is limited by kFieldBytes.
    vz::LimitUtf8Bytes(edit, kFieldBytes);
    auto* label = new QLabel(QString::fromLatin1(row.caption), this);
    label->setBuddy(edit);
    fields->addWidget(label, line, 0, Qt::AlignRight);
    fields->addWidget(edit, line, 1);
    *row.edit = edit;
    ++line;
  }
  // The user name is shown but cannot be edited or reached by Tab, so the first field the operator
  // can use is the old password.
  EdtUserName->setReadOnly(true);
  EdtUserName->setFocusPolicy(Qt::NoFocus);
  for (QLineEdit* edit : {EdtOldPassword, edtNewPassword1, edtNewPassword2}) vz::MaskPassword(edit);

  BtnOK = new QPushButton(QStringLiteral("OK"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setDefault(true);
  BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(20, 16, 20, 14);
  root->setSpacing(14);
  root->addLayout(fields);
  root->addLayout(buttons);
  root->setSizeConstraint(QLayout::SetFixedSize);

  LangForm = new TLangForm(this, langMgr);
  LangForm->setObjectName(QStringLiteral("LangForm"));
  const QString caption = LangForm->ReadFormValue(QStringLiteral("Caption"), QString());
  // An empty caption from the language file keeps the English title.
  if (!caption.isEmpty()) setWindowTitle(caption);

  connect(BtnOK, &QPushButton::clicked, this, &TFModifyPsdDlg::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFModifyPsdDlg::UserName() const { return EdtUserName->text(); }
void TFModifyPsdDlg::SetUserName(const QString& value) { vz::SetLimitedText(EdtUserName, value); }
QString TFModifyPsdDlg::OldPassword() const { return EdtOldPassword->text(); }
void TFModifyPsdDlg::SetOldPassword(const QString& value) { vz::SetLimitedText(EdtOldPassword, value); }
QString TFModifyPsdDlg::NewPassword1() const { return edtNewPassword1->text(); }
void TFModifyPsdDlg::SetNewPassword1(const QString& value) { vz::SetLimitedText(edtNewPassword1, value); }
QString TFModifyPsdDlg::NewPassword2() const { return edtNewPassword2->text(); }
void TFModifyPsdDlg::SetNewPassword2(const QString& value) { vz::SetLimitedText(edtNewPassword2, value); }

void TFModifyPsdDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFModifyPsdDlg::FormShow() { EdtOldPassword->setFocus(); }

void TFModifyPsdDlg::BtnOKClick() {
  // With no handler bound, OK does nothing and the dialog stays open.
  if (!OnModifyPsd) return;
  const int32_t result = OnModifyPsd(UserName(), OldPassword(), NewPassword1(), NewPassword2());
  struct Answer {
    int32_t result;
    const char* message;
    QLineEdit* focus;
  };
  // A result of -2, for example, focuses edtNewPassword2, shows the text for "Error_New1_New2"
  // over this dialog and leaves it open.
  const Answer answers[] = {{0, "Error_OK", nullptr},
                            {-1, "Error_OldPassword", EdtOldPassword},
                            {-2, "Error_New1_New2", edtNewPassword2},
                            {-3, "Error_PasswordNULL", edtNewPassword1},
                            {-4, "Error_PasswordLong", edtNewPassword1},
                            {-5, "Error_NotSaved", nullptr}};
  // A result missing from the table runs to the end of the loop without a message or a focus
  // change.
  for (const Answer& a : answers) {
    if (a.result != result) continue;
    // Focus moves before the message is shown.
    if (a.focus) a.focus->setFocus();
    // A dialog about to close cannot carry its message: that box goes over
    // the dialog's owner.
    vz::ShowDlgMessage(OnShowMessage, result == 0 ? parentWidget() : this,
                       LangForm->GetMsg(QString::fromLatin1(a.message), 1));
    // The dialog closes only after the success message has been shown.
    if (result == 0) accept();
    return;
  }
}
