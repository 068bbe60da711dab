// The record configuration dialog: disk list from the table and the roots,
// schedules edited per channel, the copy buttons, OK into the application's
// registry and the table; pictures with a plan and two roots.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <filesystem>

#include "DevTree.h"
#include "DialogsTestLang.h"
#include "RecCfgDlg.h"
#include "RecCfgLogic.h"
#include "class_DevLst.h"

namespace {

// The record has device type 11, DevIP and SvrIP both set to ip, and user admin. Group and index
// place it in the tree; 0 and 0 leave it unassigned.
std::unique_ptr<TDevRecord> Rec(const char* ip, uint16_t port, uint8_t chl, const char* name, uint16_t group,
                                uint16_t index) {
  auto r = TDevLst::NewRecord();
  vz::SetField(r->DevIP, ip);
  vz::SetField(r->SvrIP, ip);
  vz::SetField(r->DevName, name);
  vz::SetField(r->UserName, "admin");
  r->DataPort = port;
  r->Chl = chl;
  r->DevType = 11;
  r->PlayGroup = group;
  r->PlayIndex = index;
  return r;
}

struct RecCfg : ::testing::Test {
  dlgtest::Languages langs;
  vztest::TempDir dir;
  std::string devFolder;
  std::unique_ptr<TDevLst> app;
  std::string rootD, rootF;

  void SetUp() override {
    devFolder = dir.str() + "/prog/";
    std::filesystem::create_directories(devFolder);
    TDevLst files(devFolder);
    files.LoadGroups();
    files.Groups[2].Used = 1;
    files.AddOrReplace(Rec("10.0.0.5", 7000, 0, "Gate", 1, 1));
    files.AddOrReplace(Rec("10.0.0.5", 7000, 1, "Yard", 1, 2));
    files.AddOrReplace(Rec("10.0.0.6", 7000, 0, "Hall", 2, 1));
    files.SaveGroups();
    files.SaveDevices();
    app = std::make_unique<TDevLst>(devFolder);
    app->LoadGroups();
    app->LoadDevices();
    app->AddOrReplace(Rec("10.0.0.9", 7000, 0, "found", 0, 0));  // in memory only, unassigned
    rootD = dir.str() + "/diskD";
    rootF = dir.str() + "/diskF";
    for (const auto& r : {rootD, rootF}) {
      std::filesystem::create_directories(r);
      TStorageRoots::Mark(r);
    }
    std::filesystem::create_directories(dir.str() + "/unmounted");
  }

  // The dialog reads the device files from devFolder. Then its table names the slots, selects D
  // and E, and gets sizes for slots 1 and 3. Roots 1 to 3 are set before FillDiskList, so the list
  // reflects them. AppList is set last, for OK to write into.
  std::unique_ptr<TFRecCfgDlg> Open() {
    auto dlg = std::make_unique<TFRecCfgDlg>(nullptr, devFolder, &langs.Mgr());
    TDiskTable t(dlg->DiskTable);
    t.WriteSlotNames();
    t.SelectFromLetters("DE");
    // Sizes are in MB and shown in G by dividing by 1000. 250000 shows as "250.00", 120500 as
    // "120.50", and 1953000 as "1,953.00".
    t.SetSizes(1, 250000, 120500);
    t.SetSizes(3, 1953000, 1234567);
    dlg->Roots.SetRoot(1, rootD);
    dlg->Roots.SetRoot(2, dir.str() + "/unmounted");  // no marker: not listed
    dlg->Roots.SetRoot(3, rootF);
    dlg->FillDiskList();
    dlg->AppList = app.get();
    return dlg;
  }

  // An ASSERT inside this void helper ends only the helper, not the test.
  static void SelectDevice(TFRecCfgDlg& dlg, TDevLst& lst, const char* ip, uint8_t chl) {
    const TDevRecord* r = lst.Find(ip, 7000, chl);
    ASSERT_NE(r, nullptr);
    dlg.tvDev->setCurrentItem(DevTree::FindDevNode(dlg.tvDev, r->Id));
  }
};

// Only slots 1 and 3 are listed: slot 2's folder has no marker and slot 0 has no root. D is ticked
// because the table selects it. Grid column 0 holds day names from row 1 (Sunday), and row 0 holds
// hours (column 24 is 23).
TEST_F(RecCfg, DiskListShowsPresentRootsWithSizes) {
  auto dlg = Open();
  ASSERT_EQ(dlg->lvRecPath->topLevelItemCount(), 2);
  const QTreeWidgetItem* d = dlg->lvRecPath->topLevelItem(0);
  EXPECT_EQ(d->text(0), "D:/Rec/");
  EXPECT_EQ(d->checkState(0), Qt::Checked);
  EXPECT_EQ(d->text(1), "250.00");
  EXPECT_EQ(d->text(2), "120.50");
  const QTreeWidgetItem* f = dlg->lvRecPath->topLevelItem(1);
  EXPECT_EQ(f->text(0), "F:/Rec/");
  EXPECT_EQ(f->checkState(0), Qt::Unchecked);
  EXPECT_EQ(f->text(1), "1,953.00");
  EXPECT_EQ(dlg->lvRecPath->headerItem()->text(1), "TotalSpace(G)");
  EXPECT_EQ(dlg->Grid->item(2, 0)->text(), "Mon");
  EXPECT_EQ(dlg->Grid->item(0, 24)->text(), "23");
}

TEST_F(RecCfg, PlanEditedCopiedAndTakenByOK) {
  auto dlg = Open();
  // A group node: the schedule box is off and nothing changes.
  dlg->tvDev->setCurrentItem(DevTree::FindGroupNode(dlg->tvDev, 1));
  EXPECT_FALSE(dlg->gbRecCfg->isEnabled());

  SelectDevice(*dlg, dlg->List(), "10.0.0.5", 0);
  ASSERT_TRUE(dlg->gbRecCfg->isEnabled());
  // The record starts as manual, RecStyle 0.
  EXPECT_TRUE(dlg->rb_RecManual->isChecked());
  dlg->rb_RecPlan->setChecked(true);
  ASSERT_TRUE(dlg->Grid->isEnabled());
  // GridClick takes row day+1 and column hour+1; row 1 is Sunday.
  dlg->GridClick(2, 9);   // Monday 08
  dlg->GridClick(2, 10);  // Monday 09
  dlg->GridClick(1, 24);  // Sunday 23
  dlg->GridClick(1, 24);  // ... and off again
  dlg->cbStreamType->setCurrentIndex(1);
  const TDevRecord* gate = dlg->List().Find("10.0.0.5", 7000, 0);
  // Monday hours 8 and 9 set bits 8 and 9: 256 + 512 = 768. Sunday 23, clicked twice, is back to
  // 0. Choosing Plan sets RecStyle 2, and the stream box's index becomes RecStreamType.
  EXPECT_EQ(gate->Plan[1], 768);
  EXPECT_EQ(gate->Plan[0], 0);
  EXPECT_EQ(gate->RecStyle, 2);
  EXPECT_EQ(gate->RecStreamType, 1);

  // The group copy reaches Yard in group 1 but not Hall in group 2.
  dlg->BtnSameGroupClick();
  EXPECT_EQ(dlg->List().Find("10.0.0.5", 7000, 1)->Plan[1], 768);
  EXPECT_EQ(dlg->List().Find("10.0.0.6", 7000, 0)->RecStyle, 0) << "another group";

  // Manual clears the plan and the grid; back to Plan starts empty.
  SelectDevice(*dlg, dlg->List(), "10.0.0.5", 1);
  // A set hour shows "Y".
  EXPECT_EQ(dlg->Grid->item(2, 9)->text(), "Y");
  dlg->rb_RecManual->setChecked(true);
  EXPECT_EQ(dlg->List().Find("10.0.0.5", 7000, 1)->Plan[1], 0);
  EXPECT_TRUE(dlg->Grid->item(2, 9)->text().isEmpty());
  EXPECT_FALSE(dlg->Grid->isEnabled());
  dlg->rb_RecPlan->setChecked(true);
  EXPECT_TRUE(dlg->Grid->item(2, 9)->text().isEmpty());

  // Disks: D off, F on.
  dlg->lvRecPath->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  // OK writes the ticks into the table. Slot 2 is not listed and keeps the selection flag it had
  // from "DE".
  dlg->lvRecPath->topLevelItem(1)->setCheckState(0, Qt::Checked);
  dlg->BtnOKClick();
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  const TDiskTable t(dlg->DiskTable);
  EXPECT_FALSE(t.Selected(1));
  EXPECT_TRUE(t.Selected(2)) << "a root not present keeps its flag";
  EXPECT_TRUE(t.Selected(3));
  // The app's list takes the edits only at OK. Yard has Plan style with an empty Monday, since
  // Manual cleared it.
  EXPECT_EQ(app->Find("10.0.0.5", 7000, 0)->Plan[1], 768);
  EXPECT_EQ(app->Find("10.0.0.5", 7000, 0)->RecStreamType, 1);
  EXPECT_EQ(app->Find("10.0.0.5", 7000, 1)->RecStyle, 2);
  EXPECT_EQ(app->Find("10.0.0.5", 7000, 1)->Plan[1], 0);
}

// The copy to all reaches both groups. "found", in group 0, keeps RecStyle 0.
TEST_F(RecCfg, AllSameLeavesTheUnassignedAndRootsAreAddedAndRemoved) {
  auto dlg = Open();
  SelectDevice(*dlg, dlg->List(), "10.0.0.6", 0);
  dlg->rb_RecAuto->setChecked(true);
  dlg->BtnSameAllClick();
  dlg->BtnOKClick();
  for (const char* ip : {"10.0.0.5", "10.0.0.6"}) EXPECT_EQ(app->Find(ip, 7000, 0)->RecStyle, 1) << ip;
  EXPECT_EQ(app->Find("10.0.0.9", 7000, 0)->RecStyle, 0) << "unassigned, in memory only";

  const std::string added = dir.str() + "/diskNew";
  std::filesystem::create_directories(added);
  // AddRoot marks the folder and takes the first free slot, 0, since slots 1 to 3 are set. The
  // same path a second time is refused. The list grows to three, with C first and ticked.
  EXPECT_TRUE(dlg->AddRoot(QString::fromStdString(added)));
  EXPECT_FALSE(dlg->AddRoot(QString::fromStdString(added))) << "chosen already";
  EXPECT_TRUE(TStorageRoots::Present(added)) << "marked when chosen";
  EXPECT_EQ(dlg->Roots.Root(0), added) << "first free slot";
  ASSERT_EQ(dlg->lvRecPath->topLevelItemCount(), 3);
  EXPECT_EQ(dlg->lvRecPath->topLevelItem(0)->text(0), "C:/Rec/");
  EXPECT_EQ(dlg->lvRecPath->topLevelItem(0)->checkState(0), Qt::Checked);
  // Removing row 1, D, clears slot 1 and drops its row.
  dlg->lvRecPath->setCurrentItem(dlg->lvRecPath->topLevelItem(1));
  dlg->BtnRemoveRootClick();
  EXPECT_TRUE(dlg->Roots.Root(1).empty());
  EXPECT_EQ(dlg->lvRecPath->topLevelItemCount(), 2);
}

TEST_F(RecCfg, Screenshots) {
  if (qEnvironmentVariableIsEmpty("VZ_SCREENSHOT_DIR")) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  // Short folders, as mount points usually are.
  vztest::TempDir shortDir(vztest::ShortTempRoot());
  rootD = shortDir.str() + "/disk1";
  rootF = shortDir.str() + "/disk2";
  for (const auto& r : {rootD, rootF}) {
    std::filesystem::create_directories(r);
    TStorageRoots::Mark(r);
  }
  for (const auto& [language, suffix] : {std::pair{"English", "en"}, std::pair{"简体中文", "cn"}}) {
    langs.Select(language);
    auto dlg = Open();
    dlg->edtRecTimeLenNml->setValue(600);
    dlg->edtRecTimeLenAlm->setValue(10);
    dlg->ChkAlarmAutoRec->setChecked(true);
    dlg->tvDev->expandAll();
    SelectDevice(*dlg, dlg->List(), "10.0.0.5", 0);
    dlg->rb_RecPlan->setChecked(true);
    // Rows 2 to 6, Monday to Friday, get hours 8 to 17. Row 1, Sunday, gets all 24 hours.
    for (int day = 2; day <= 6; ++day)
      for (int h = 8; h < 18; ++h) dlg->GridClick(day, h + 1);
    for (int h = 0; h < 24; ++h) dlg->GridClick(1, h + 1);
    dlg->show();
    EXPECT_TRUE(dlg->grab().save(qEnvironmentVariable("VZ_SCREENSHOT_DIR") + QStringLiteral("/reccfg_%1.png").arg(suffix)));
  }
}

}  // namespace
