/*
 * Edits the user list on edit_, a TUserBlockEdit copy. Row i of lvUser always mirrors Users[i] of
 * edit_->Block(). A state of browse, add or update, applied through SetEditState and
 * TUserBlockEdit::ControlsFor, decides which buttons and fields are enabled. Add and Update first
 * set the state and then fill the fields. Save trims the fields, commits them to edit_ with the
 * current state, and refreshes the affected row. Delete asks first, through OnAsk or a
 * window-modal box, and checks again when the answer comes. A language change re-reads the group
 * names and rewrites every row.
 */
#include "UserManageDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DlgReportList.h"
#include "LangForm.h"
#include "LangMgr.h"
#include "Utf8Validator.h"

namespace {

constexpr size_t kFieldBytes = 20;  // user name and password fields of the user file

// The name and password views are decoded as UTF-8 by their exact length.
QString FieldText(std::string_view field) {
  return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

}  // namespace

TFUserManageDlg::TFUserManageDlg(QWidget* parent, TLangMgr* langMgr)
    : QDialog(parent), edit_(std::make_unique<TUserBlockEdit>(TDbf::DefaultUsers())) {
  setWindowTitle(QStringLiteral("User Management"));
  BuildLayout();
  LangForm = new TLangForm(this, langMgr);
  LangForm->setObjectName(QStringLiteral("LangForm"));
  // The handler is assigned before LoadLanguage, so a change event raised during loading already
  // reaches it.
  LangForm->OnLanguageChange = [this](QObject* sender, const QString& language) {
    LangFormLanguageChange(sender, language);
  };
  LangForm->LoadLanguage();
  // The list is filled after the language loads, so column 3 takes the translated group names.
  FillList();

  // itemClicked reloads the fields when the row clicked is already selected, which changes no
  // selection. itemSelectionChanged covers keyboard moves.
  connect(lvUser, &QTreeWidget::itemClicked, this, [this] { lvUserClick(); });
  connect(lvUser, &QTreeWidget::itemSelectionChanged, this, &TFUserManageDlg::lvUserClick);
  connect(BtnUserAdd, &QPushButton::clicked, this, &TFUserManageDlg::BtnUserAddClick);
  connect(BtnUserUpdate, &QPushButton::clicked, this, &TFUserManageDlg::BtnUserUpdateClick);
  connect(BtnUserDel, &QPushButton::clicked, this, &TFUserManageDlg::BtnUserDelClick);
  connect(BtnUserSave, &QPushButton::clicked, this, &TFUserManageDlg::BtnUserSaveClick);
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFUserManageDlg::BuildLayout() {
  lvUser = new QTreeWidget(this);
  lvUser->setObjectName(QStringLiteral("lvUser"));
  vz::SetupReportList(lvUser, {QStringLiteral("Index"), QStringLiteral("UserName"), QStringLiteral("Password"),
                           QStringLiteral("UserGroup")},
                      QAbstractItemView::SingleSelection);
  lvUser->setColumnWidth(0, 60);
  lvUser->setColumnWidth(1, 150);
  lvUser->setColumnWidth(2, 110);
  lvUser->setMinimumSize(460, 240);

  gbUserInfo = new QGroupBox(QStringLiteral("User"), this);
  gbUserInfo->setObjectName(QStringLiteral("gbUserInfo"));
  EdtUserName = new QLineEdit(gbUserInfo);
  EdtUserName->setObjectName(QStringLiteral("EdtUserName"));
  EdtPsd = new QLineEdit(gbUserInfo);
  EdtPsd->setObjectName(QStringLiteral("EdtPsd"));
  // Both fields are limited to the 20 UTF-8 bytes of the user file's fields.
  for (QLineEdit* e : {EdtUserName, EdtPsd}) vz::LimitUtf8Bytes(e, kFieldBytes);
  vz::MaskPassword(EdtPsd);
  auto* lblName = new QLabel(QStringLiteral("User name:"), gbUserInfo);
  lblName->setBuddy(EdtUserName);
  auto* lblPsd = new QLabel(QStringLiteral("Password:"), gbUserInfo);
  lblPsd->setBuddy(EdtPsd);
  cbUserGroup = new QComboBox(gbUserInfo);
  cbUserGroup->setObjectName(QStringLiteral("cbUserGroup"));
  // The item order is the group index stored in each entry: 0, 1 and 2.
  cbUserGroup->addItems({QStringLiteral("Administrators"), QStringLiteral("Systems"), QStringLiteral("Guests")});
  LblUserGroup = new QLabel(QStringLiteral("User group:"), gbUserInfo);
  LblUserGroup->setObjectName(QStringLiteral("LblUserGroup"));
  auto* info = new QGridLayout(gbUserInfo);
  info->addWidget(lblName, 0, 0);
  info->addWidget(EdtUserName, 0, 1);
  info->addWidget(lblPsd, 1, 0);
  info->addWidget(EdtPsd, 1, 1);
  info->addWidget(LblUserGroup, 2, 0);
  info->addWidget(cbUserGroup, 2, 1);
  info->setColumnStretch(1, 1);

  BtnUserAdd = new QPushButton(QStringLiteral("Add"), this);
  BtnUserAdd->setObjectName(QStringLiteral("BtnUserAdd"));
  BtnUserUpdate = new QPushButton(QStringLiteral("Update"), this);
  BtnUserUpdate->setObjectName(QStringLiteral("BtnUserUpdate"));
  BtnUserDel = new QPushButton(QStringLiteral("Delete"), this);
  BtnUserDel->setObjectName(QStringLiteral("BtnUserDel"));
  BtnUserSave = new QPushButton(QStringLiteral("Save"), this);
  BtnUserSave->setObjectName(QStringLiteral("BtnUserSave"));
  BtnOK = new QPushButton(QStringLiteral("OK"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));

  auto* edits = new QVBoxLayout;
  edits->addWidget(gbUserInfo);
  auto* editButtons = new QGridLayout;
  editButtons->addWidget(BtnUserAdd, 0, 0);
  editButtons->addWidget(BtnUserUpdate, 0, 1);
  editButtons->addWidget(BtnUserDel, 1, 0);
  editButtons->addWidget(BtnUserSave, 1, 1);
  edits->addLayout(editButtons);
  edits->addStretch(1);
  auto* okCancel = new QHBoxLayout;
  okCancel->addStretch(1);
  okCancel->addWidget(BtnOK);
  okCancel->addWidget(BtnCancel);
  edits->addLayout(okCancel);

  auto* root = new QHBoxLayout(this);
  root->addWidget(lvUser, 1);
  root->addLayout(edits);
}

void TFUserManageDlg::LangFormLanguageChange(QObject* /*sender*/, const QString& /*language*/) {
  // The translated group names come as one string separated by '/'. They replace the items only
  // when exactly kGroupCount names come back, and the selected index is kept.
  const QString items = LangForm->ReadFormValue(QStringLiteral("cbUserGroup.Text"), QString());
  const QStringList names = items.split(QLatin1Char('/'));
  if (names.size() == TUserBlockEdit::kGroupCount) {
    const int current = cbUserGroup->currentIndex();
    cbUserGroup->clear();
    cbUserGroup->addItems(names);
    cbUserGroup->setCurrentIndex(current);
  }
  // The rows are rewritten so that column 3 shows the new group names.
  for (int r = 0; edit_ && r < lvUser->topLevelItemCount(); ++r) SetRowTexts(r);
}

void TFUserManageDlg::SetUsers(const TUserBlock& block) {
  // A fresh copy replaces the old one, so all unsaved edits are dropped. FillList then rebuilds
  // the rows and returns to browse.
  edit_ = std::make_unique<TUserBlockEdit>(block);
  FillList();
}

void TFUserManageDlg::FillList() {
  lvUser->clear();
  for (int i = 0; i < edit_->Count(); ++i) {
    // Items are created in index order, which keeps row i matched with Users[i].
    new QTreeWidgetItem(lvUser);
    SetRowTexts(i);
  }
  SetEditState(TUserBlockEdit::stBrowse);
}

void TFUserManageDlg::SetRowTexts(int row) {
  QTreeWidgetItem* item = lvUser->topLevelItem(row);
  if (!item || row >= edit_->Count()) return;
  const TUserEntry& u = edit_->Block().Users[row];
  // Column 0 shows the caption from edit_ for that row, not the row number.
  item->setText(0, QString::number(edit_->Captions()[static_cast<size_t>(row)]));
  item->setText(1, FieldText(u.UserNameView()));
  item->setText(2, QStringLiteral("********"));
  // A group outside the combo's range shows an empty text.
  item->setText(3, cbUserGroup->itemText(u.UserGroup));
}

int TFUserManageDlg::SelectedRow() const {
  QTreeWidgetItem* item = lvUser->currentItem();
  // A current item counts only while it is selected. Otherwise the result is -1.
  return item && item->isSelected() ? lvUser->indexOfTopLevelItem(item) : -1;
}

void TFUserManageDlg::SetEditState(TUserBlockEdit::TState state) {
  state_ = state;
  // During an update, the controls follow the row fixed when Update was clicked, not the current
  // selection.
  const int row = state == TUserBlockEdit::stUpdate ? editedRow_ : SelectedRow();
  const TUserBlockEdit::TControls c = TUserBlockEdit::ControlsFor(state, row);
  BtnUserAdd->setEnabled(c.Add);
  BtnUserUpdate->setEnabled(c.Update);
  BtnUserDel->setEnabled(c.Delete);
  BtnUserSave->setEnabled(c.Save);
  EdtPsd->setEnabled(c.Password);
  EdtUserName->setEnabled(c.NameAndGroup);
  cbUserGroup->setEnabled(c.NameAndGroup);
  LblUserGroup->setEnabled(c.NameAndGroup);
}

void TFUserManageDlg::lvUserClick() {
  // Clicking any row first returns to browse, which abandons an add or update in progress.
  SetEditState(TUserBlockEdit::stBrowse);
  const int row = SelectedRow();
  if (row < 0 || row >= edit_->Count()) return;
  const TUserEntry& u = edit_->Block().Users[row];
  vz::SetLimitedText(EdtUserName, FieldText(u.UserNameView()));
  vz::SetLimitedText(EdtPsd, FieldText(u.PasswordView()));
  // An out-of-range group leaves the combo with no selection.
  cbUserGroup->setCurrentIndex(u.UserGroup >= 0 && u.UserGroup < TUserBlockEdit::kGroupCount ? u.UserGroup : -1);
}

void TFUserManageDlg::BtnUserAddClick() {
  SetEditState(TUserBlockEdit::stAdd);
  EdtUserName->clear();
  EdtPsd->clear();
  // Index 2 is the third item in the list.
  cbUserGroup->setCurrentIndex(2);  // Guests
  EdtUserName->setFocus();
}

void TFUserManageDlg::BtnUserUpdateClick() {
  editedRow_ = SelectedRow();
  // With nothing selected, Update does nothing and the state stays as it was.
  if (editedRow_ < 0) return;
  SetEditState(TUserBlockEdit::stUpdate);
  EdtPsd->setFocus();
}

void TFUserManageDlg::BtnUserDelClick() {
  const int row = SelectedRow();
  // Row 0 is refused, as is no selection (-1) and any row past the end.
  if (row <= 0 || row >= edit_->Count()) return;  // the administrator stays
  const QString name = FieldText(edit_->Block().Users[row].UserNameView());
  QString text = LangForm->GetMsg(QStringLiteral("Msg_Delete"), 1);
  if (text.isEmpty()) text = QStringLiteral("Delete \"%s\"?");
  // Every "%s" in the text is replaced by the user name.
  text.replace(QLatin1String("%s"), name);
  // The answer can come later, so it keeps the row and name and applies the delete only if that
  // row still holds the same name.
  auto answer = [this, row, name](bool ok) {
    // The list may have changed while the question was open.
    if (!ok || row >= edit_->Count() || FieldText(edit_->Block().Users[row].UserNameView()) != name) return;
    if (edit_->Delete(row) != TUserBlockEdit::urDone) return;
    // The item is taken out and freed, so the rows shift just as the entries shift after Delete.
    delete lvUser->takeTopLevelItem(row);
    SetEditState(TUserBlockEdit::stBrowse);
  };
  // When OnAsk is set, it replaces the box entirely and the box is never created.
  if (OnAsk) {
    OnAsk(text, answer);
    return;
  }
  // open() does not block. The answer runs from the finished signal, and WA_DeleteOnClose frees
  // the box afterwards.
  auto* box = new QMessageBox(QMessageBox::Question, windowTitle(), text, QMessageBox::Ok | QMessageBox::Cancel,
                              this);
  box->setDefaultButton(QMessageBox::Cancel);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  connect(box, &QMessageBox::finished, this, [box, answer](int) {
    // Any way of closing other than OK, Escape included, counts as a refusal.
    answer(box->clickedButton() == box->button(QMessageBox::Ok));
  });
  box->open();
}

void TFUserManageDlg::ShowExists(const QString& name) {
  QString text = LangForm->GetMsg(QStringLiteral("Msg_UserExist"), 1);
  if (text.isEmpty()) text = QStringLiteral("The user %s already exists.");
  vz::ShowDlgMessage(OnShowMessage, this, text.replace(QLatin1String("%s"), name));
  EdtUserName->setFocus();
  EdtUserName->selectAll();
}

void TFUserManageDlg::BtnUserSaveClick() {
  // Each field is trimmed and written back through the byte limit. The name is checked before the
  // password, and the first empty field stops the save with a message and takes the focus.
  for (QLineEdit* e : {EdtUserName, EdtPsd}) {
    vz::SetLimitedText(e, e->text().trimmed());
    if (e->text().isEmpty()) {
      QString text = LangForm->GetMsg(QStringLiteral("Msg_Empty"), 1);
      if (text.isEmpty()) text = QStringLiteral("%s不能为空!");
      vz::ShowDlgMessage(OnShowMessage, this, text.replace(QLatin1String("%s"), vz::FieldLabel(this, e)));
      e->setFocus();
      return;
    }
  }
  const QByteArray name = EdtUserName->text().toUtf8();
  const QByteArray psd = EdtPsd->text().toUtf8();
  // This is -1 when no group is selected, and edit_ decides what to do with it.
  const int32_t group = cbUserGroup->currentIndex();
  if (state_ == TUserBlockEdit::stAdd) {
    switch (edit_->Add(std::string_view(name.data(), name.size()), std::string_view(psd.data(), psd.size()), group)) {
      case TUserBlockEdit::urDone:
        new QTreeWidgetItem(lvUser);
        // Add appends, so the new entry is at Count()-1, which is where the new item lands.
        SetRowTexts(edit_->Count() - 1);
        SetEditState(TUserBlockEdit::stBrowse);
        return;
      case TUserBlockEdit::urExists:
        ShowExists(EdtUserName->text());
        return;
      default:  // 100 users, or no group chosen: nothing happens
        return;
    }
  }
  if (state_ == TUserBlockEdit::stUpdate) {
    switch (edit_->Update(editedRow_, std::string_view(name.data(), name.size()),
                          std::string_view(psd.data(), psd.size()), group)) {
      case TUserBlockEdit::urDone:
        // Only the edited row's texts change. The other rows stay as they are.
        SetRowTexts(editedRow_);
        SetEditState(TUserBlockEdit::stBrowse);
        return;
      case TUserBlockEdit::urExists:
        ShowExists(EdtUserName->text());
        return;
      default:
        return;
    }
  }
  // In browse state, Save changes no data and only refreshes the controls.
  SetEditState(TUserBlockEdit::stBrowse);
}
