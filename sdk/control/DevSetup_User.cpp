/*
 * Edits the user table of the Edit copy. ShowList rebuilds the tree from that table, and state_
 * (browse, add or update) decides through SetState which buttons and fields can be used. Add and
 * Update only switch state. Save writes the fields through the vz user helpers and returns to
 * browse on success, Delete removes the selected row after a question, and the apply button sends
 * the table.
 */
#include "DevSetup_User.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "SdkLang.h"
#include "class_FDevSetupDlg.h"
#include "vz_fields.h"
#include "vz_users.h"

namespace vzsdk {

TDevSetup_User::TDevSetup_User(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsUserCfg") {
  lvUser = new QTreeWidget(this);
  lvUser->setObjectName(QStringLiteral("lvUser"));
  lvUser->setRootIsDecorated(false);
  lvUser->setHeaderLabels({QStringLiteral("No."), QStringLiteral("User"), QStringLiteral("Password"),
                           QStringLiteral("Group")});
  grid_->addWidget(lvUser, 0, 0, 1, 4);
  EdtUserName = AddEdit("EdtUserName", "LblUserName", QStringLiteral("User name:"), 1, 19);
  EdtUserPsd = AddEdit("EdtUserPsd", "LblUserPsd", QStringLiteral("Password:"), 1, 19, 2);
  EdtUserPsd->setEchoMode(QLineEdit::Password);
  CmbUserGroup = AddCombo("CmbUserGroup", "LblUserGroup", QStringLiteral("Group:"), 2);
  BtnUserAdd = AddButton("BtnUserAdd", QStringLiteral("Add"), 3, 0);
  BtnUserUpdate = AddButton("BtnUserUpdate", QStringLiteral("Update"), 3, 1);
  BtnUserDelete = AddButton("BtnUserDelete", QStringLiteral("Delete"), 3, 2);
  BtnUserSave = AddButton("BtnUserSave", QStringLiteral("Save"), 3, 3);
  BtnAppleUserCfg = AddApply("BtnAppleUserCfg");
  Retranslate();
  connect(lvUser, &QTreeWidget::itemSelectionChanged, this, &TDevSetup_User::lvUserSelect);
  connect(BtnUserAdd, &QPushButton::clicked, this, &TDevSetup_User::BtnUserAddClick);
  connect(BtnUserUpdate, &QPushButton::clicked, this, &TDevSetup_User::BtnUserUpdateClick);
  connect(BtnUserDelete, &QPushButton::clicked, this, &TDevSetup_User::BtnUserDeleteClick);
  connect(BtnUserSave, &QPushButton::clicked, this, &TDevSetup_User::BtnUserSaveClick);
  connect(BtnAppleUserCfg, &QPushButton::clicked, this, &TDevSetup_User::BtnAppleUserCfgClick);
}

void TDevSetup_User::Retranslate() {
  const int g = CmbUserGroup->currentIndex();
  CmbUserGroup->clear();
  CmbUserGroup->addItems(
      dlg_.Text("CmbUserGroup.Text", QStringLiteral("Guests/Systems/Administrators")).split(QLatin1Char('/')));
  // With no current item, as on the first fill, the third group is picked.
  CmbUserGroup->setCurrentIndex(g < 0 ? 2 : g);
}

void TDevSetup_User::LoadPage() {
  // -1 leaves nothing selected, so SetState disables Update and Delete until a row is picked.
  ShowList(-1);
  SetState(usBrowse);
}

int TDevSetup_User::Row() const {
  QTreeWidgetItem* it = lvUser->currentItem();
  // The current item counts only while it is also selected; otherwise the result is -1.
  return it != nullptr && it->isSelected() ? lvUser->indexOfTopLevelItem(it) : -1;
}

void TDevSetup_User::ShowList(int select) {
  // Under the loading mark, clearing and selecting items does not run lvUserSelect.
  const TPageLoading mark(loading_);
  const vz::TUserCfg& u = dlg_.Copies().Edit.User;
  lvUser->clear();
  for (int i = 0; i < vz::UserCount(u); ++i) {
    const int g = u.Users[i].Group;
    auto* it = new QTreeWidgetItem(lvUser);
    it->setText(0, QString::number(i));
    it->setText(1, Shown(u.Users[i].Name));
    // Passwords are masked in the list; the stored one appears only in the edit field.
    it->setText(2, QStringLiteral("********"));
    // Groups 1 to 3 take the combo's captions as they are when the list is built; other values
    // show blank.
    it->setText(3, g >= 1 && g <= 3 ? CmbUserGroup->itemText(g - 1) : QString());
  }
  if (select >= 0 && select < lvUser->topLevelItemCount()) lvUser->setCurrentItem(lvUser->topLevelItem(select));
}

void TDevSetup_User::SetState(TState s) {
  state_ = s;
  const int row = Row();
  const bool browse = s == usBrowse;
  BtnUserAdd->setEnabled(browse);
  BtnUserUpdate->setEnabled(browse && row >= 0);
  // Row 0 is never deletable, so Delete needs a row above 0.
  BtnUserDelete->setEnabled(browse && row > 0);
  BtnUserSave->setEnabled(!browse);
  // When updating the first account, only its password stays editable.
  const bool first = s == usUpdate && row == 0;
  EdtUserName->setReadOnly(browse || first);
  EdtUserPsd->setReadOnly(browse);
  CmbUserGroup->setEnabled(!browse && !first);
}

void TDevSetup_User::lvUserSelect() {
  if (Loading()) return;
  const int row = Row();
  // The fields are filled from the selection only in browse, so a selection change during an add
  // or update keeps the typed text.
  if (row >= 0 && state_ == usBrowse) {
    const vz::TUserEntry& e = dlg_.Copies().Edit.User.Users[row];
    EdtUserName->setText(Shown(e.Name));
    EdtUserPsd->setText(Shown(e.Password));
    CmbUserGroup->setCurrentIndex(e.Group >= 1 && e.Group <= 3 ? e.Group - 1 : 0);
  }
  // Runs again with the same state so the buttons follow the new row.
  SetState(state_);
}

void TDevSetup_User::BtnUserAddClick() {
  EdtUserName->clear();
  EdtUserPsd->clear();
  CmbUserGroup->setCurrentIndex(2);
  SetState(usAdd);
  EdtUserName->setFocus();
}

void TDevSetup_User::BtnUserUpdateClick() {
  if (Row() < 0) return;
  SetState(usUpdate);
}

void TDevSetup_User::BtnUserDeleteClick() {
  const int row = Row();
  // Also guards the first account when the handler is called directly.
  if (row <= 0) return;
  const QString name = Shown(dlg_.Copies().Edit.User.Users[row].Name);
  if (!dlg_.AskOk(SdkFormat(dlg_.Msg("Msg_Delete", QStringLiteral("Delete %s?")), name))) return;
  vz::UserDelete(dlg_.Copies().Edit.User, row);
  // Rows after the deleted one may shift, so nothing is selected and the page returns to browse.
  ShowList(-1);
  SetState(usBrowse);
}

void TDevSetup_User::BtnUserSaveClick() {
  if (!Required(EdtUserName, "LblUserName") || !Required(EdtUserPsd, "LblUserPsd")) return;
  vz::TUserCfg& u = dlg_.Copies().Edit.User;
  const std::string name = EdtUserName->text().toStdString();
  const std::string psd = EdtUserPsd->text().toStdString();
  // Combo index 0 to 2 becomes group 1 to 3.
  const int group = CmbUserGroup->currentIndex() + 1;
  int row = Row();
  vz::TUserEdit r;
  if (state_ == usAdd) {
    r = vz::UserAdd(u, name, psd, group);
    // After an add, the last row of the table is the one selected on success.
    row = vz::UserCount(u) - 1;
  } else {
    // For the first account the stored group is passed back, so its group stays whatever the combo
    // shows.
    r = vz::UserUpdate(u, row, name, psd, row == 0 ? u.Users[0].Group : group);
  }
  switch (r) {
    case vz::TUserEdit::Done:
      // Only success returns to browse; in the other cases the state stays add or update, so the
      // fields can be corrected and saved again.
      ShowList(row);
      SetState(usBrowse);
      return;
    case vz::TUserEdit::Exists:
      dlg_.ShowBox(SdkFormat(dlg_.Msg("Msg_UserExist", QStringLiteral("The user %s exists already.")),
                             EdtUserName->text()));
      EdtUserName->setFocus();
      EdtUserName->selectAll();
      return;
    case vz::TUserEdit::Full:
      dlg_.ShowMsg(dlg_.Text("Msg_UserFull", QStringLiteral("No more than 20 users.")));
      return;
    // Any other result is reported as text too long for a field.
    default:
      dlg_.ShowMsg(dlg_.Text("Msg_TooLong", QStringLiteral("The text is too long for this field.")));
      EdtUserName->setFocus();
      return;
  }
}

void TDevSetup_User::BtnAppleUserCfgClick() {
  RunApply(BtnAppleUserCfg, [](TAxPlay& p, TDevSetupCopies& c) { return ApplyUsers(p, c); });
}

}  // namespace vzsdk
