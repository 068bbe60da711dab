// The group dialog driven through its handlers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <cstring>

#include "DialogsTestLang.h"
#include "GroupManageDlg.h"
#include "GroupTable.h"

namespace {

// Entries 1 and 3 are used, entry i is named Gi, and every split is 9 except entry 4, whose split
// is 2.
struct GroupDlg : ::testing::Test {
  dlgtest::Languages langs;
  TGroupEntry table[vz::kGroupCount];
  std::unique_ptr<TFGroupManageDlg> dlg;

  void SetUp() override {
    for (int i = 0; i < vz::kGroupCount; ++i) {
      table[i].Used = i == 1 || i == 3;
      vz::SetField(table[i].Name, QStringLiteral("G%1").arg(i).toStdString());
      table[i].SplitNum = i == 4 ? 2 : 9;
    }
    dlg = std::make_unique<TFGroupManageDlg>(nullptr, &langs.Mgr());
    dlg->SetGroups(table);
  }
  // Makes the row current and calls the selection handler directly; row r shows entry r + 1.
  void Select(int row) {
    dlg->lv->setCurrentItem(dlg->lv->topLevelItem(row));
    dlg->lvSelectItem();
  }
};

// Row r shows entry r + 1: its number, an empty second column and its name; row 3 (entry 4) shows
// split 2.
TEST_F(GroupDlg, ShowsGroupsOneToNine) {
  ASSERT_EQ(dlg->lv->topLevelItemCount(), 9);
  EXPECT_EQ(dlg->lv->headerItem()->text(2), "Group name");  // from the language file
  for (int r = 0; r < 9; ++r) {
    const QTreeWidgetItem* item = dlg->lv->topLevelItem(r);
    EXPECT_EQ(item->text(0), QString::number(r + 1));
    EXPECT_EQ(item->text(1), "");
    EXPECT_EQ(item->text(2), QString("G%1").arg(r + 1));
  }
  EXPECT_EQ(dlg->lv->topLevelItem(3)->text(3), "2");
  EXPECT_FALSE(dlg->BtnUpdate->isEnabled());
}

// Row 2 is entry 3; the expected table is a byte copy of the original with only entry 3's name and
// split changed, so any other change makes GroupTablesDiffer report a difference.
TEST_F(GroupDlg, RenamingGroupThreeWithLayoutSixteenChangesOnlyEntryThree) {
  Select(2);
  EXPECT_TRUE(dlg->chkIsUsed->isEnabled());
  EXPECT_TRUE(dlg->chkIsUsed->isChecked());
  EXPECT_EQ(dlg->cbSplitNum->currentText(), "9");
  dlg->edtGroupName->setText("Hall");
  dlg->cbSplitNum->setCurrentIndex(vz::GroupSplitIndex(16));
  dlg->BtnUpdateClick();
  EXPECT_EQ(dlg->lv->topLevelItem(2)->text(2), "Hall");
  EXPECT_EQ(dlg->lv->topLevelItem(2)->text(3), "16");
  TGroupEntry expect[vz::kGroupCount];
  std::memcpy(expect, table, sizeof expect);
  vz::SetField(expect[3].Name, "Hall");
  expect[3].SplitNum = 16;
  EXPECT_FALSE(vz::GroupTablesDiffer(dlg->Groups, expect));
  EXPECT_TRUE(vz::GroupTablesDiffer(dlg->Groups, table));
}

// Entry 1's used box is disabled, and even when unchecked the update leaves the entry used.
TEST_F(GroupDlg, GroupOneStaysUsedUnlistedLayoutIsKeptAndNoUpdateMeansNoChange) {
  Select(0);
  EXPECT_FALSE(dlg->chkIsUsed->isEnabled());
  dlg->chkIsUsed->setChecked(false);  // even if it were changed
  dlg->BtnUpdateClick();
  EXPECT_TRUE(dlg->Groups[1].Used);

  Select(3);  // stored split 2: no layout shown
  // Split 2 has no item in the layout combo, so nothing is selected, and the update keeps the
  // stored 2 while changing the name.
  EXPECT_EQ(dlg->cbSplitNum->currentIndex(), -1);
  dlg->edtGroupName->setText("Four");
  dlg->BtnUpdateClick();
  EXPECT_EQ(dlg->Groups[4].SplitNum, 2);
  EXPECT_EQ(std::string(dlg->Groups[4].Name), "Four");

  // Loading a table without pressing update must leave it equal to the original.
  TFGroupManageDlg untouched(nullptr, &langs.Mgr());
  untouched.SetGroups(table);
  EXPECT_FALSE(vz::GroupTablesDiffer(untouched.Groups, table));
}

TEST_F(GroupDlg, LongNamesStopAtTheFieldsBytes) {
  Select(1);
  // Each of the 20 characters is 3 bytes of UTF-8; the edit cuts whole characters, and the stored
  // name equals the cut text.
  dlg->edtGroupName->setText(QString(20, QChar(0x4E2D)));  // 60 bytes of UTF-8
  EXPECT_EQ(dlg->edtGroupName->text(), QString(13, QChar(0x4E2D)));  // 39 bytes hold 13
  dlg->BtnUpdateClick();
  EXPECT_EQ(QString::fromUtf8(dlg->Groups[2].Name), QString(13, QChar(0x4E2D)));
}

}  // namespace
