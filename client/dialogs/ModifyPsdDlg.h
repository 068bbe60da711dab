#pragma once
// TFModifyPsdDlg: the logged-in operator changes the password. The dialog
// does not know the user store: its owner plugs the store's change into
// OnModifyPsd (the main window binds TDbf::ChangePassword) and the dialog
// acts on the result:
//    0  "Error_OK", closes with Accepted
//   -1  "Error_OldPassword", focus on the old password
//   -2  "Error_New1_New2", focus on the second new password
//   -3  "Error_PasswordNULL", focus on the first new password
//   -4  "Error_PasswordLong", focus on the first new password (the store
//       refuses a password that does not fit; the edits cannot cause it)
//   -5  "Error_NotSaved", the dialog stays open
// any other result does nothing.
//
// GUI thread only. Tests drive BtnOKClick without exec(); OnShowMessage
// catches the messages.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

#include "DlgMessage.h"

class QLineEdit;
class QPushButton;
class TLangForm;
class TLangMgr;

class TFModifyPsdDlg : public QDialog {
  Q_OBJECT

 public:
  using TModifyPsdEvent = std::function<int32_t(const QString& userName, const QString& oldPassword,
                                                const QString& newPassword1, const QString& newPassword2)>;

  static constexpr size_t kFieldBytes = 20;

  // langMgr defaults to the program's manager LangMgr().
  explicit TFModifyPsdDlg(QWidget* parent = nullptr, TLangMgr* langMgr = nullptr);

  TModifyPsdEvent OnModifyPsd;
  vz::TShowMessage OnShowMessage;

  QString UserName() const;
  void SetUserName(const QString& value);  // shown read-only
  QString OldPassword() const;
  void SetOldPassword(const QString& value);
  QString NewPassword1() const;
  void SetNewPassword1(const QString& value);
  QString NewPassword2() const;
  void SetNewPassword2(const QString& value);

  QLineEdit* EdtUserName;
  QLineEdit* EdtOldPassword;
  QLineEdit* edtNewPassword1;
  QLineEdit* edtNewPassword2;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;
  TLangForm* LangForm;

  void FormShow();
  void BtnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;
};
