#pragma once
// TFUserManageDlg: edits the client's operators on its own copy of the user
// block (TUserBlockEdit). The caller fills it (SetUsers with the store's
// LoadUsersInto), shows it and, on OK, writes Users() back with the store's
// SaveUsersFrom (which keeps "db.dat" 0600) and logs the change. Cancel
// discards everything. The first user, the built-in administrator, is never
// deleted and keeps its name and group; its password may change.
//
// GUI thread only. Tests drive the handlers without exec(); OnShowMessage and
// OnAsk replace the message and question boxes.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "DlgMessage.h"
#include "UserBlockEdit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TLangForm;
class TLangMgr;

class TFUserManageDlg : public QDialog {
  Q_OBJECT

 public:
  // Asks an OK/Cancel question (Cancel the default); answer(true) for OK.
  using TAskEvent = std::function<void(const QString& text, std::function<void(bool ok)> answer)>;

  explicit TFUserManageDlg(QWidget* parent = nullptr, TLangMgr* langMgr = nullptr);

  void SetUsers(const TUserBlock& block);  // shows the list
  const TUserBlock& Users() const { return edit_->Block(); }
  TUserBlockEdit::TState EditState() const { return state_; }

  vz::TShowMessage OnShowMessage;
  TAskEvent OnAsk;

  // Controls, named as the language files know them.
  QTreeWidget* lvUser;
  QGroupBox* gbUserInfo;
  QLineEdit* EdtUserName;
  QLineEdit* EdtPsd;
  QComboBox* cbUserGroup;
  QLabel* LblUserGroup;
  QPushButton* BtnUserAdd;
  QPushButton* BtnUserUpdate;
  QPushButton* BtnUserDel;
  QPushButton* BtnUserSave;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;
  TLangForm* LangForm;

  // Handlers.
  void lvUserClick();
  void BtnUserAddClick();
  void BtnUserUpdateClick();
  void BtnUserDelClick();
  void BtnUserSaveClick();
  void LangFormLanguageChange(QObject* sender, const QString& language);

 private:
  void BuildLayout();
  void FillList();
  void SetEditState(TUserBlockEdit::TState state);
  int SelectedRow() const;
  void SetRowTexts(int row);
  void ShowExists(const QString& name);

  std::unique_ptr<TUserBlockEdit> edit_;
  TUserBlockEdit::TState state_ = TUserBlockEdit::stBrowse;
  int editedRow_ = -1;  // the row being updated
};
