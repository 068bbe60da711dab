#pragma once
// TDevSetup_User: the account list (page 1). Browsing, adding or updating
// one account at a time in the Edit copy; the first account keeps its name
// and group and cannot be deleted. Apply sends the Edit TUserCfg.
#include "DevSetupPage.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vzsdk {

class TDevSetup_User : public TDevSetupPage {
  Q_OBJECT

 public:
  enum TState { usBrowse = 0, usAdd = 1, usUpdate = 2 };

  explicit TDevSetup_User(TFDevSetupDlg& dlg);
  void LoadPage() override;
  void Retranslate() override;

  QTreeWidget* lvUser;
  QLineEdit *EdtUserName, *EdtUserPsd;
  QComboBox* CmbUserGroup;
  QPushButton *BtnUserAdd, *BtnUserUpdate, *BtnUserDelete, *BtnUserSave, *BtnAppleUserCfg;

  void lvUserSelect();
  void BtnUserAddClick();
  void BtnUserUpdateClick();
  void BtnUserDeleteClick();
  void BtnUserSaveClick();
  void BtnAppleUserCfgClick();
  TState State() const { return state_; }

 private:
  void ShowList(int select);
  void SetState(TState s);
  int Row() const;

  TState state_ = usBrowse;
};

}  // namespace vzsdk
