// The console's record configuration as a whole against the simulator: the
// console's button opens the dialog on copies, OK applies. A changed plan and
// a newly chosen root reach the registry, the settings file and the players:
// the recording running on the old root goes on in new files under the new
// one.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "../client/ClientTestSupport.h"
#include "DevSim.h"
#include "DevTree.h"
#include "IniFile.h"
#include "Main_Self.h"
#include "RecCfgDlg.h"
#include "RecIdx.h"
#include "StorageRoots.h"
#include "TestEnv.h"
#include "class_App.h"
#include "class_ConnectEngine.h"
#include "class_DevLst.h"
#include "class_DiskMgr.h"
#include "vzSDK.h"

namespace {

namespace fs = std::filesystem;
using vztest::WaitEvents;

// The fixture sets up one simulated device with one camera, and an app whose files live in the
// temp dir. Root C is marked, is the only selected root, and is recorded always. One device record
// sits in group 1 with RecStyle 1. The main window is shown last, after the app is set.
class RecCfgConsole : public testing::Test {
 protected:
  // XDG_CONFIG_HOME points into the temp dir, so configuration written under it stays there.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    vzsim::SimOptions o;
    o.stateDir = (dir_ / "sim").string();
    o.devices = 1;
    vzsim::SimCamera cam;
    std::string error;
    ASSERT_TRUE(vzsim::ParseCamera("ipc:h264:qcif:5:128:5", &cam, &error)) << error;
    o.cameras.push_back(cam);
    sim_ = std::make_unique<vzsim::DevSim>(o);
    ASSERT_TRUE(sim_->Start()) << sim_->Error();

    paths_ = clienttest::TestPaths(dir_, "reccon");
    app_ = std::make_unique<TApp>(paths_);
    app_->LoadSettings();
    app_->UserName = "admin";
    app_->UserGroup = 0;
    app_->MainFormCreated = true;
    app_->Settings.IsRunAutoPlay = 1;
    // Root C, recorded always.
    oldRoot_ = dir_.str() + "/diskC";
    // Mark writes the root's marker. A folder without it does not count as a present root, as
    // DiskChoiceTest shows by removing it.
    fs::create_directories(oldRoot_);
    ASSERT_TRUE(TStorageRoots::Mark(oldRoot_));
    TStorageRoots roots;
    ASSERT_TRUE(roots.SetRoot(0, oldRoot_));
    // Slot 0 is letter C, and "C" makes it the only selected slot.
    app_->DiskMgr()->ApplySettings(1, 1, "C", roots);
    app_->Settings.RecDisk = "C";
    app_->Settings.MinFreeSize = app_->Settings.MinDelSizeM = 1;

    auto r = TDevLst::NewRecord();
    vz::SetField(r->DevName, "Gate");
    vz::SetField(r->SvrIP, "127.0.0.1");
    vz::SetField(r->DevIP, "127.0.0.1");
    vz::SetField(r->UserName, "admin");
    vz::SetField(r->Password, "admin");
    r->DataPort = static_cast<uint16_t>(sim_->Port(0));
    r->DevType = vz::kOwnDevType;
    r->PlayGroup = 1;
    r->PlayIndex = 1;
    // RecStyle 1 is the style the dialog's Auto button sets. After the plan is chosen, the test
    // expects 2.
    r->RecStyle = 1;
    TDevLst& lst = *app_->DevLst();
    lst.AddOrReplace(std::move(r));
    lst.Groups[1].Used = true;
    lst.Groups[1].SplitNum = 4;
    ASSERT_TRUE(lst.SaveGroups());
    ASSERT_TRUE(lst.SaveDevices());

    window_ = std::make_unique<TFMain>();
    window_->SetApp(app_.get());
    window_->resize(1366, 768);
    window_->show();
  }
  // The window goes first because it holds a pointer to the app. The app goes before the simulator
  // its players connect to.
  void TearDown() override {
    window_.reset();
    app_.reset();
    sim_.reset();
  }

  const TDevRecord* Gate() { return app_->DevLst()->Find("127.0.0.1", static_cast<uint16_t>(sim_->Port(0)), 0); }
  // Player is null until the record has a player handle, so the waits below poll it.
  vzNetHandle Player() {
    const TDevRecord* r = Gate();
    return r != nullptr ? static_cast<vzNetHandle>(r->Player) : nullptr;
  }
  // Index records of files begun under slot letter (open or closed).
  int Files(char letter) {
    // Files counts index records in every file of the index folder whose path starts with the
    // letter and ":/", for example "C:/Rec/..." for slot 0. If the folder cannot be read, ec is
    // set and the count is 0.
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(app_->DiskMgr()->IndexFolder(), ec)) {
      for (const auto& at : ReadAllRecIdx(e.path().string())) n += at.Rec.Path.rfind(std::string(1, letter) + ":/", 0) == 0;
    }
    return n;
  }

  vztest::TempDir dir_;
  TAppPaths paths_;
  std::string oldRoot_;
  std::unique_ptr<vzsim::DevSim> sim_;
  std::unique_ptr<TApp> app_;
  std::unique_ptr<TFMain> window_;
};

TEST_F(RecCfgConsole, PlanAndNewRootReachRegistrySettingsAndPlayers) {
  // The schedule step starts the recording onto root C.
  ASSERT_TRUE(WaitEvents([&] { return Player() != nullptr && vzNet_IsNmlRec(Player(), 0) == 1; }, std::chrono::seconds(60)));
  // The recording on C must have begun an index record before the dialog opens. This gives a file
  // count on C to compare against later.
  ASSERT_TRUE(WaitEvents([&] { return Files('C') >= 1; }, std::chrono::seconds(60)));

  window_->BtnDevRecCfg->click();
  auto* dlg = window_->findChild<TFRecCfgDlg*>();
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(dlg->lvRecPath->topLevelItemCount(), 1);

  // A plan of this hour and the next (the test may cross an hour).
  const TDevRecord* copy = dlg->List().Find("127.0.0.1", static_cast<uint16_t>(sim_->Port(0)), 0);
  ASSERT_NE(copy, nullptr);
  dlg->tvDev->setCurrentItem(DevTree::FindDevNode(dlg->tvDev, copy->Id));
  ASSERT_TRUE(dlg->gbRecCfg->isEnabled());
  dlg->rb_RecPlan->setChecked(true);
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  ::localtime_r(&t, &now);
  // At 23:xx on a Saturday (tm_wday 6), next is hour 0 and nextDay is 0, Sunday. At any other hour
  // the next hour is on the same day.
  const int hour = now.tm_hour, next = (hour + 1) % 24;
  const int nextDay = hour == 23 ? (now.tm_wday + 1) % 7 : now.tm_wday;
  // Grid row 0 and column 0 hold the headers, so day and hour are shifted by one.
  dlg->GridClick(now.tm_wday + 1, hour + 1);
  dlg->GridClick(nextDay + 1, next + 1);
  dlg->edtRecTimeLenNml->setValue(300);

  // A new root: chosen, marked, the only one ticked.
  const std::string newRoot = dir_.str() + "/diskNew";
  fs::create_directories(newRoot);
  ASSERT_TRUE(dlg->AddRoot(QString::fromStdString(newRoot)));
  int slot = -1;
  // The loop stops at the first slot holding newRoot. It must be above 0, because C holds slot 0.
  // Slot 1, for example, gives letter D.
  for (int i = 0; i < TStorageRoots::kSlots && slot < 0; ++i) slot = dlg->Roots.Root(i) == newRoot ? i : -1;
  ASSERT_GT(slot, 0);
  const char letter = static_cast<char>('C' + slot);
  // Only the new root's row is ticked, found by its leading letter, so C is deselected.
  for (int i = 0; i < dlg->lvRecPath->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = dlg->lvRecPath->topLevelItem(i);
    item->setCheckState(0, item->text(0).startsWith(QChar(letter)) ? Qt::Checked : Qt::Unchecked);
  }
  // The count on C is taken before OK, so the test can show afterwards that no new file began
  // there.
  const int filesOnC = Files('C');
  dlg->BtnOKClick();

  // The registry.
  const TDevRecord* gate = Gate();
  EXPECT_EQ(gate->RecStyle, 2);
  // Plan[day] holds one bit per hour, so bit hour of today's word must be set.
  EXPECT_NE(gate->Plan[now.tm_wday] & (1u << hour), 0u);
  EXPECT_NE(gate->Plan[nextDay] & (1u << next), 0u);
  // The files: devices, settings and roots.
  TDevLst saved(app_->DevLst()->Folder());
  saved.LoadGroups();
  saved.LoadDevices();
  const TDevRecord* stored = saved.Find("127.0.0.1", static_cast<uint16_t>(sim_->Port(0)), 0);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->RecStyle, 2);
  EXPECT_EQ(stored->Plan[now.tm_wday], gate->Plan[now.tm_wday]);
  TIniFile ini(paths_.IniPath);
  // RecDisk holds the one ticked letter. RecTimeLenNml is the 300 from the spin box.
  EXPECT_EQ(ini.ReadString("SysParam", "RecDisk", ""), std::string(1, letter));
  EXPECT_EQ(ini.ReadInteger("SysParam", "RecTimeLenNml", 0), 300);
  TStorageRoots roots;
  roots.Load(ini);
  EXPECT_EQ(roots.Root(slot), newRoot);
  EXPECT_EQ(roots.Root(0), oldRoot_);
  // The player: recording still, its new file under the new root.
  EXPECT_EQ(app_->DiskMgr()->CurrentSlot(), slot);
  ASSERT_TRUE(WaitEvents([&] { return Files(letter) >= 1; }, std::chrono::seconds(60)));
  EXPECT_EQ(vzNet_IsNmlRec(Player(), 0), 1);
  EXPECT_EQ(Files('C'), filesOnC) << "nothing new on the old root";
  std::error_code ec;
  bool underNew = false;
  // Any .av file at any depth under the new root's Rec folder counts.
  for (const auto& e : fs::recursive_directory_iterator(newRoot + "/Rec", ec)) underNew |= e.path().extension() == ".av";
  EXPECT_TRUE(underNew);
}

}  // namespace
