/*
 * Builds and drives the group table editor. SetGroups copies a table into Groups, and FillList
 * shows the edited groups as rows. Selecting a row loads its values into the edit controls.
 * BtnUpdate writes them back into Groups through vz::UpdateGroupEntry and redraws the row from
 * what was stored. The ready_ flag keeps the selection events raised while the list is refilled
 * from reaching lvSelectItem; only Groups changes, and the caller reads it afterwards.
 */
#include "GroupManageDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>

#include "DlgIcons.h"
#include "GroupTable.h"
#include "DlgReportList.h"
#include "LangForm.h"
#include "LangMgr.h"
#include "class_LogLst.h"
#include "Utf8Validator.h"

namespace {

// The longest group name the edit accepts, in UTF-8 bytes: a 32-byte field would take 31 bytes of
// text.
constexpr int kNameBytes = sizeof(TGroupEntry::Name) - 1;  // the field keeps its terminator
// The used flag is kept as item data because the column shows it only as an image, which
// lvSelectItem cannot read back.
constexpr int kUsedRole = Qt::UserRole + 1;                // the row's used flag (the image shows it)

}  // namespace

TFGroupManageDlg::TFGroupManageDlg(QWidget* parent, TLangMgr* langMgr) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Group Management"));
  ImgBool[0] = vz::BoolIcon(false);
  ImgBool[1] = vz::BoolIcon(true);
  BuildLayout();
  LangForm = new TLangForm(this, langMgr);
  LangForm->setObjectName(QStringLiteral("LangForm"));

  connect(lv, &QTreeWidget::itemSelectionChanged, this, &TFGroupManageDlg::lvSelectItem);
  // Clicking the row that is already selected raises no selection change; this reloads that row's
  // stored values into the edits and drops any unsaved changes.
  connect(lv, &QTreeWidget::itemClicked, this, [this] { lvSelectItem(); });
  connect(BtnUpdate, &QPushButton::clicked, this, &TFGroupManageDlg::BtnUpdateClick);
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFGroupManageDlg::BuildLayout() {
  lv = new QTreeWidget(this);
  lv->setObjectName(QStringLiteral("lv"));
  vz::SetupReportList(lv, {QStringLiteral("ID"), QStringLiteral("IsUsed"), QStringLiteral("GroupName"),
                       QStringLiteral("SplitNum")},
                      QAbstractItemView::SingleSelection);
  lv->header()->setStretchLastSection(false);
  lv->header()->setSectionResizeMode(2, QHeaderView::Stretch);
  lv->setColumnWidth(0, 50);
  lv->setColumnWidth(1, 70);
  lv->setColumnWidth(3, 80);
  lv->setMinimumSize(420, 230);

  edtGroupName = new QLineEdit(this);
  edtGroupName->setObjectName(QStringLiteral("edtGroupName"));
  vz::LimitUtf8Bytes(edtGroupName, kNameBytes);
  auto* lblName = new QLabel(QStringLiteral("Group name:"), this);
  lblName->setBuddy(edtGroupName);
  chkIsUsed = new QCheckBox(QStringLiteral("Used"), this);
  chkIsUsed->setObjectName(QStringLiteral("chkIsUsed"));
  cbSplitNum = new QComboBox(this);
  cbSplitNum->setObjectName(QStringLiteral("cbSplitNum"));
  for (int32_t split : vz::kGroupSplitNums) cbSplitNum->addItem(QString::number(split), split);
  auto* lblSplit = new QLabel(QStringLiteral("Panes:"), this);
  lblSplit->setBuddy(cbSplitNum);
  BtnUpdate = new QPushButton(QStringLiteral("Update"), this);
  BtnUpdate->setObjectName(QStringLiteral("BtnUpdate"));
  BtnOK = new QPushButton(QStringLiteral("OK"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setDefault(true);
  BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  // The edits stay disabled until a row is selected; lvSelectItem enables them.
  for (QWidget* w : {static_cast<QWidget*>(edtGroupName), static_cast<QWidget*>(chkIsUsed),
                     static_cast<QWidget*>(cbSplitNum), static_cast<QWidget*>(BtnUpdate)}) {
    w->setEnabled(false);
  }

  auto* edits = new QGridLayout;
  edits->addWidget(lblName, 0, 0);
  edits->addWidget(edtGroupName, 0, 1, 1, 3);
  edits->addWidget(lblSplit, 1, 0);
  edits->addWidget(cbSplitNum, 1, 1);
  edits->addWidget(chkIsUsed, 1, 2);
  edits->addWidget(BtnUpdate, 1, 3);
  edits->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);
  auto* root = new QVBoxLayout(this);
  root->addWidget(lv, 1);
  root->addLayout(edits);
  root->addLayout(buttons);
}

void TFGroupManageDlg::SetGroups(const TGroupEntry (&table)[vz::kGroupCount]) {
  // The whole table is copied, including groups the list does not show, so those go back to the
  // caller unchanged.
  std::memcpy(Groups, table, sizeof Groups);
  FillList();
}

void TFGroupManageDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFGroupManageDlg::FormShow() {
  // Fills the list only when SetGroups has not already done so, so showing the dialog again keeps
  // the rows and the current selection.
  if (!ready_) FillList();
}

void TFGroupManageDlg::FillList() {
  // Clearing and adding rows raises selection events, and while ready_ is false lvSelectItem
  // ignores them.
  ready_ = false;
  lv->clear();
  for (int n = vz::kFirstEditedGroup; n <= vz::kLastEditedGroup; ++n) {
    const TGroupEntry& g = Groups[n];
    auto* item = new QTreeWidgetItem(lv);
    item->setText(0, QString::number(n));
    item->setIcon(1, ImgBool[g.Used ? 1 : 0]);
    item->setData(1, kUsedRole, g.Used);
    item->setText(2, QString::fromUtf8(TLogRecord::FieldView(g.Name, sizeof g.Name)));
    item->setText(3, QString::number(g.SplitNum));
  }
  ready_ = true;
}

void TFGroupManageDlg::lvSelectItem() {
  if (!ready_) return;
  QTreeWidgetItem* item = lv->currentItem();
  // A current item can remain after the selection is cleared; an unselected current item counts as
  // no row, which disables every edit.
  if (item && !item->isSelected()) item = nullptr;
  const int row = item ? lv->indexOfTopLevelItem(item) : -1;
  chkIsUsed->setEnabled(row > 0);  // group 1 is always in use
  edtGroupName->setEnabled(row >= 0);
  cbSplitNum->setEnabled(row >= 0);
  BtnUpdate->setEnabled(row >= 0);
  if (row < 0) return;
  chkIsUsed->setChecked(item->data(1, kUsedRole).toBool());
  vz::SetLimitedText(edtGroupName, item->text(2));
  bool isNumber = false;
  // A split column that is not a number is read as one pane.
  int split = item->text(3).toInt(&isNumber);
  if (!isNumber) split = 1;
  cbSplitNum->setCurrentIndex(vz::GroupSplitIndex(split));  // -1: a layout the list does not offer
}

void TFGroupManageDlg::BtnUpdateClick() {
  QTreeWidgetItem* item = lv->currentItem();
  if (!item || !item->isSelected()) return;
  // The row index plus one is the group number written, so row 0 writes group 1.
  const int group = lv->indexOfTopLevelItem(item) + 1;
  const QByteArray name = edtGroupName->text().toUtf8();
  // A combo index of -1 is passed as is; when the update returns false the row is not redrawn.
  if (!vz::UpdateGroupEntry(Groups, group, chkIsUsed->isChecked(), std::string_view(name.data(), name.size()),
                            cbSplitNum->currentIndex())) {
    return;
  }
  // The row is redrawn from the stored entry, not from the edits, so it shows the name as cut to
  // fit its field and the layout actually kept.
  const TGroupEntry& g = Groups[group];
  item->setIcon(1, ImgBool[g.Used ? 1 : 0]);
  item->setData(1, kUsedRole, g.Used);
  item->setText(2, QString::fromUtf8(TLogRecord::FieldView(g.Name, sizeof g.Name)));
  item->setText(3, QString::number(g.SplitNum));
}
