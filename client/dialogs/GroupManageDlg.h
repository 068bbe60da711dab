#pragma once
// TFGroupManageDlg: names the client's screens (groups 1..9), switches them
// on or off and chooses each one's pane layout. It edits Groups, a copy of
// the registry's whole group table: the caller copies the table in
// (SetGroups), shows the dialog and, after OK, takes Groups back when
// vz::GroupTablesDiffer says it changed. Only BtnUpdate writes a row into
// Groups; the rules are vz::UpdateGroupEntry (group 1 always in use, names
// cut at a character boundary within their field, a stored layout the list
// does not offer kept while no layout is chosen).
//
// GUI thread only. Tests drive the handlers without exec().
#include <QDialog>
#include <QIcon>

#include "DevRecord.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TLangForm;
class TLangMgr;

class TFGroupManageDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TFGroupManageDlg(QWidget* parent = nullptr, TLangMgr* langMgr = nullptr);

  // Copies table in and shows groups 1..9 in the list.
  void SetGroups(const TGroupEntry (&table)[vz::kGroupCount]);
  TGroupEntry Groups[vz::kGroupCount];

  // Controls, named as the language files know them.
  QTreeWidget* lv;
  QLineEdit* edtGroupName;
  QCheckBox* chkIsUsed;
  QComboBox* cbSplitNum;
  QPushButton* BtnUpdate;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;
  QIcon ImgBool[2];  // 0 off, 1 on
  TLangForm* LangForm;

  // Handlers.
  void FormShow();
  void lvSelectItem();
  void BtnUpdateClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildLayout();
  void FillList();

  bool ready_ = false;  // false while the list is filled: its events do nothing then
};
