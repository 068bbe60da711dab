/*
 * Runs the login step: a successful automatic login ends it at once. Otherwise a modal dialog is
 * filled from the app's user name and auto-login flag, verified through the user store, and on OK
 * its credentials, group and auto-login choice go to the app.
 */
#include "AppLogin.h"

#include <QCheckBox>

#include "LoginDlg.h"
#include "class_App.h"
#include "class_Dbf.h"

namespace {
std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }
}  // namespace

bool RunLogin(TApp& app, const std::function<void(TFLoginDlg&)>& prepare) {
  if (app.TryAutoLogin()) return true;
  TFLoginDlg dlg;
  dlg.SetUserName(QString::fromStdString(app.UserName));
  dlg.chkAutoLogin->setChecked(app.Settings.IsRunAutoLogin != 0);
  TDbf* store = app.Dbf();
  dlg.OnCheckUserEvent = [store](const QString& userName, const QString& password, int32_t& userGroup,
                                 int32_t& authority) {
    // With no store every login is rejected instead of dereferencing null.
    return store && store->CheckUser(Utf8(userName), Utf8(password), userGroup, authority);
  };
  if (prepare) prepare(dlg);
  if (dlg.exec() != QDialog::Accepted) return false;
  app.AcceptLogin(Utf8(dlg.UserName()), Utf8(dlg.Password()), dlg.UserGroup(), dlg.chkAutoLogin->isChecked());
  return true;
}
