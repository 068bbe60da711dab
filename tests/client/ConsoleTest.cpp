// The console window on a registry of simulator cameras: live pictures in
// every placed pane, layout and screen buttons, delete of a record, a device
// placed from the tree, a pane swap, and the rights of each user group on
// the buttons, the group, user and log dialogs opened from the system
// panel, and a record file handed to the file player.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <sys/stat.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "ClientTestSupport.h"
#include "ConsoleSkin.h"
#include "DevManageDlg.h"
#include "DevSim.h"
#include "DevTree.h"
#include "DevTreeView.h"
#include "GroupManageDlg.h"
#include "IniFile.h"
#include "LogSearchDlg.h"
#include "Main_Self.h"
#include "UserManageDlg.h"
#include "class_Dbf.h"
#include "class_LogLst.h"
#include "SplitWindowEx.h"
#include "SysParamDlg.h"
#include "TestEnv.h"
#include "class_App.h"
#include "class_ConnectEngine.h"
#include "class_DevLst.h"
#include "vzSDK.h"

namespace {

using clienttest::Colours;
using clienttest::PaneImage;
using vztest::WaitEvents;



// A record of a simulator camera on loopback, placed on a pane (group 0: on none).
std::unique_ptr<TDevRecord> SimRecord(const std::string& name, int port, int group = 0, int pane = 0) {
  // The loopback address serves as both server and device address, and the simulator's admin login
  // is used. The port is narrowed to the record's 16-bit field.
  auto r = TDevLst::NewRecord();
  vz::SetField(r->DevName, name);
  vz::SetField(r->SvrIP, "127.0.0.1");
  vz::SetField(r->DevIP, "127.0.0.1");
  vz::SetField(r->UserName, "admin");
  vz::SetField(r->Password, "admin");
  r->DataPort = static_cast<uint16_t>(port);
  r->DevType = vz::kOwnDevType;
  r->PlayGroup = static_cast<uint16_t>(group);
  r->PlayIndex = static_cast<uint16_t>(pane);
  return r;
}

// Records on group 1, panes 1..ports.size(); group 2 used and empty (9 panes).
void PlaceRecords(TDevLst& lst, const std::vector<int>& ports) {
  // Record i goes to pane i+1 and is named Cam(i+1): ports {p0, p1} give Cam1 on pane 1 and Cam2
  // on pane 2.
  for (size_t i = 0; i < ports.size(); ++i) {
    lst.AddOrReplace(SimRecord("Cam" + std::to_string(i + 1), ports[i], 1, static_cast<int>(i + 1)));
  }
  lst.Groups[1].Used = true;
  lst.Groups[1].SplitNum = 4;
  lst.Groups[2].Used = true;
  lst.Groups[2].SplitNum = 9;
  // A failed save ends only this helper, since a fatal gtest assertion in a void function returns
  // from it, not from the test.
  ASSERT_TRUE(lst.SaveGroups());
  ASSERT_TRUE(lst.SaveDevices());
}

// Reads which record a pane is bound to, through the engine's decoding of the pane's data.
uint32_t PaneRecordId(TSplitWindowEx* grid, int pane) {
  return vz::TConnectEngine::IdOfPane(grid->Items(pane)->Data());
}

// Each test starts logged in as admin (group 0) on a program folder and settings store inside its
// own temporary folder.
class Console : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    app_ = std::make_unique<TApp>(clienttest::TestPaths(dir_, "console"));
    app_->UserName = "admin";
    app_->UserGroup = 0;
    app_->MainFormCreated = true;
  }
  // The window goes first so its players close while the application and its store still exist.
  // Pool threads are then waited for before the application goes.
  void TearDown() override {
    window_.reset();
    QThreadPool::globalInstance()->waitForDone();  // a log search reads the store
    app_.reset();
  }
  // The window is built on demand, so a test can set the device list and settings before the first
  // show. A fixed 1366x768 size keeps pane sizes the same between runs.
  void Open() {
    window_ = std::make_unique<TFMain>();
    window_->SetApp(app_.get());
    window_->resize(1366, 768);
    window_->show();
  }
  TDevLst& Lst() { return *app_->DevLst(); }
  // One simulated camera per spec, with the simulator's state kept inside the test folder.
  vzsim::SimOptions SimOf(const std::vector<const char*>& specs) {
    vzsim::SimOptions o;
    o.stateDir = (dir_ / "sim").string();
    o.devices = static_cast<int>(specs.size());
    for (const char* spec : specs) {
      vzsim::SimCamera cam;
      std::string error;
      EXPECT_TRUE(vzsim::ParseCamera(spec, &cam, &error)) << error;
      o.cameras.push_back(cam);
    }
    return o;
  }
  // A record counts as connected only when it has a player, no engine worker is still busy on its
  // Id, and the SDK reports the handle connected. A connect still in progress therefore reads
  // false.
  bool Connected(int i) {
    const TDevRecord* r = Lst().Get(i);
    return r != nullptr && r->Player != nullptr && !window_->Engine()->WorkerRunning(r->Id) &&
           vzNet_IsConnect(static_cast<vzNetHandle>(r->Player));
  }

  vztest::TempDir dir_;
  std::unique_ptr<TApp> app_;
  std::unique_ptr<TFMain> window_;
};

TEST_F(Console, FourCamerasPlayThenLayoutsScreensAndDelete) {
  // Three codecs and two picture sizes, so each decoding path must reach a pane.
  vzsim::DevSim sim(SimOf({"h264:cif:10", "mpeg4:cif:10", "mjpeg:cif:10", "h264:qcif:10"}));
  ASSERT_TRUE(sim.Start()) << sim.Error();
  PlaceRecords(Lst(), {sim.Port(0), sim.Port(1), sim.Port(2), sim.Port(3)});
  app_->Settings.IsRunAutoPlay = 1;
  Open();
  TSplitWindowEx* sw1 = window_->Screen(1);
  ASSERT_EQ(sw1->SplitNum(), 4);
  ASSERT_EQ(sw1->objectName(), "sw1");

  // The delayed activation connects all four; each pane shows a moving picture.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(WaitEvents([&] { return Connected(i); })) << "record " << i;
  // A pane passes on more than 32 colours in its sample and must then change from that picture,
  // which tells a live stream from a frozen frame.
  for (int pane = 1; pane <= 4; ++pane) {
    QImage first;
    ASSERT_TRUE(WaitEvents([&] {
      first = PaneImage(sw1, pane);
      return Colours(first) > 32;
    })) << "pane " << pane << " shows no picture";
    EXPECT_TRUE(WaitEvents([&] { return PaneImage(sw1, pane) != first; })) << "pane " << pane << " does not move";
  }

  // Layout buttons: the current grid's split only; the group table stays.
  QToolButton* nine = window_->findChild<QToolButton*>("BtnSplit9");
  ASSERT_NE(nine, nullptr);
  // The nine-pane button changes only the shown grid. The group table keeps its 4, checked just
  // below.
  nine->click();
  EXPECT_EQ(sw1->SplitNum(), 9);
  EXPECT_TRUE(nine->isChecked());
  EXPECT_FALSE(window_->findChild<QToolButton*>("BtnSplit4")->isChecked());
  EXPECT_EQ(Lst().Groups[1].SplitNum, 4);
  // Pane 4 keeps its picture after the grid is rearranged.
  EXPECT_TRUE(WaitEvents([&] { return Colours(PaneImage(sw1, 4)) > 32; })) << "the picture follows the new layout";

  // Screens: next goes to group 2 (its own split), next again wraps, previous wraps back.
  window_->BtnNextScreen->click();
  EXPECT_EQ(window_->CurrentScreen(), 2);
  EXPECT_TRUE(window_->Screen(2)->isVisible());
  EXPECT_FALSE(sw1->isVisible());
  EXPECT_EQ(window_->Screen(2)->SplitNum(), 9);
  // With only groups 1 and 2 in use, a second "next" wraps back to screen 1.
  window_->BtnNextScreen->click();
  EXPECT_EQ(window_->CurrentScreen(), 1);
  EXPECT_EQ(sw1->SplitNum(), 4) << "a screen shown again takes its group's split";
  EXPECT_TRUE(window_->findChild<QToolButton*>("BtnSplit4")->isChecked());
  window_->BtnPreScreen->click();
  EXPECT_EQ(window_->CurrentScreen(), 2);
  window_->BtnPreScreen->click();
  EXPECT_EQ(window_->CurrentScreen(), 1);

  // Delete the record of pane 4 after the confirmation, which names its address.
  window_->SelectPane(4);
  const TDevRecord* sel = window_->SelectedRecord();
  ASSERT_NE(sel, nullptr);
  const uint32_t id = sel->Id;
  EXPECT_TRUE(window_->BtnDelDev->isEnabled());
  QString asked;
  std::function<void()> ok;
  // The hook replaces the confirmation box: it keeps the text and the OK action so the test can
  // check the state before and after OK.
  window_->OnConfirm = [&](const QString& text, std::function<void()> onOk) {
    asked = text;
    ok = std::move(onOk);
  };
  window_->BtnDelDev->click();
  EXPECT_TRUE(asked.contains("127.0.0.1")) << asked.toStdString();
  ASSERT_TRUE(ok);
  EXPECT_NE(Lst().FindById(id), nullptr) << "nothing happens before OK";
  // OK removes the record from the list, from pane 4 and from the tree, and writes the device
  // file. The reread checks that file.
  ok();
  EXPECT_EQ(Lst().FindById(id), nullptr);
  EXPECT_EQ(sw1->Items(4)->Data(), nullptr);
  EXPECT_EQ(DevTree::FindDevNode(window_->tvDev, id), nullptr);
  TDevLst reread(Lst().Folder());
  ASSERT_TRUE(reread.LoadDevices());
  EXPECT_EQ(reread.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Connected(i)) << "the others play on";
  window_.reset();  // players go while the simulator still runs
}

// BtnDisconn: automatic reconnection off, the connection closed, and the
// pane left without the last picture.
TEST_F(Console, DisconnectLeavesNoFrozenPicture) {
  vzsim::DevSim sim(SimOf({"h264:cif:10"}));
  ASSERT_TRUE(sim.Start()) << sim.Error();
  PlaceRecords(Lst(), {sim.Port(0)});
  app_->Settings.IsRunAutoPlay = 1;
  Open();
  TSplitWindowEx* sw1 = window_->Screen(1);
  ASSERT_TRUE(WaitEvents([&] { return Connected(0) && Colours(PaneImage(sw1, 1)) > 32; }));
  window_->SelectPane(1);
  window_->ActState();
  ASSERT_TRUE(window_->BtnDisconn->isVisible());
  window_->BtnDisconn->click();
  // The manual flag stops automatic reconnection of this record.
  EXPECT_EQ(Lst().Get(0)->IsManualDisconn, 1);
  EXPECT_FALSE(vzNet_IsConnect(static_cast<vzNetHandle>(Lst().Get(0)->Player)));
  // A sample of 8 or fewer colours is an empty pane. The frame shown before the disconnect must
  // not stay.
  EXPECT_TRUE(WaitEvents([&] { return Colours(PaneImage(sw1, 1)) <= 8; })) << "the last picture stays";
  // The simulator side must see the connection closed too, not only the client.
  EXPECT_TRUE(WaitEvents([&] { return sim.OpenConnections(0) == 0; }));
  // Connected again by hand: the picture is back in its pane.
  window_->ActState();
  ASSERT_TRUE(window_->BtnConnect->isVisible());
  window_->BtnConnect->click();
  EXPECT_TRUE(WaitEvents([&] { return Connected(0) && Colours(PaneImage(sw1, 1)) > 32; }));
  // Connecting by hand clears the manual flag again.
  EXPECT_EQ(Lst().Get(0)->IsManualDisconn, 0);
  window_.reset();
}

TEST_F(Console, UnassignedDeviceGoesToTheFirstEmptyPaneAndPanesSwap) {
  vzsim::DevSim sim(SimOf({"h264:cif:10", "mjpeg:cif:10"}));
  ASSERT_TRUE(sim.Start()) << sim.Error();
  PlaceRecords(Lst(), {sim.Port(0)});
  // The spare record has group 0 and pane 0, so it starts on no screen.
  Lst().AddOrReplace(SimRecord("Spare", sim.Port(1)));  // known, on no screen
  const uint32_t a = Lst().Get(0)->Id, b = Lst().Get(1)->Id;
  app_->Settings.IsRunAutoPlay = 1;
  Open();
  TSplitWindowEx* sw1 = window_->Screen(1);
  ASSERT_TRUE(WaitEvents([&] { return Connected(0); }));
  QTreeWidgetItem* spare = DevTree::FindDevNode(window_->tvDev, b);
  ASSERT_NE(spare, nullptr);
  ASSERT_EQ(spare->parent(), DevTree::FindGroupNode(window_->tvDev, 0)) << "under the unassigned root";

  // A double-click places it on the first empty pane of the current screen and connects it.
  window_->tvDev->setCurrentItem(spare);
  // Pane 1 holds Cam1, so the first empty pane of screen 1 is pane 2.
  window_->tvDevDblClick();
  EXPECT_EQ(Lst().FindById(b)->PlayGroup, 1);
  EXPECT_EQ(Lst().FindById(b)->PlayIndex, 2);
  ASSERT_TRUE(WaitEvents([&] { return Connected(1); }));
  ASSERT_TRUE(WaitEvents([&] { return Colours(PaneImage(sw1, 2)) > 32; }));
  EXPECT_EQ(DevTree::FindDevNode(window_->tvDev, b)->parent(), DevTree::FindGroupNode(window_->tvDev, 1));

  // Pressed on pane 1, released over pane 2: the two change places, pictures follow, the file keeps it.
  window_->SelectPane(1);
  // Pane 1 is selected as the press and pane 2 is given as the release, which swaps the two
  // records.
  window_->swoldMouseUp(2);
  EXPECT_EQ(Lst().FindById(a)->PlayIndex, 2);
  EXPECT_EQ(Lst().FindById(b)->PlayIndex, 1);
  EXPECT_EQ(PaneRecordId(sw1, 1), b);
  EXPECT_EQ(PaneRecordId(sw1, 2), a);
  for (int pane = 1; pane <= 2; ++pane) {
    const QImage before = PaneImage(sw1, pane);
    // Each pane must show a picture different from the one taken right after the swap.
    EXPECT_TRUE(WaitEvents([&] { return PaneImage(sw1, pane) != before && Colours(PaneImage(sw1, pane)) > 32; })) << pane;
  }
  TDevLst reread(Lst().Folder());
  ASSERT_TRUE(reread.LoadDevices());
  ASSERT_EQ(reread.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TDevRecord* r = reread.Get(i);
    // The record on the first simulator port (a) is now in pane 2, and the spare is in pane 1.
    EXPECT_EQ(r->PlayIndex, r->DataPort == sim.Port(0) ? 2 : 1);
  }
  window_.reset();
}

TEST_F(Console, CycleButtonsKeepTheIntervalAtLeastFiveAndSaveIt) {
  app_->Settings.CycleInterval = "6";
  Open();
  EXPECT_EQ(window_->lblInterval->text(), "6");
  // 6 goes to 5 with the first click; the second click is held at 5.
  window_->BtnCycleDel->click();
  EXPECT_EQ(window_->lblInterval->text(), "5");
  window_->BtnCycleDel->click();
  EXPECT_EQ(window_->lblInterval->text(), "5") << "never below 5";
  window_->BtnCycleAdd->click();
  // After adding back to 6, starting the cycle saves both the interval and the active flag to the
  // ini file that is reread here.
  window_->BtnCycle->click();
  TAppSettings reread;
  ASSERT_EQ(LoadAppSettings(app_->Paths().IniPath, {}, reread), TSettingsFile::Read);
  EXPECT_EQ(reread.CycleInterval, "6");
  EXPECT_EQ(reread.CycleActive, 1);
}

TEST_F(Console, RightsPerUserGroup) {
  struct Case {
    int group;
    bool system, modifyPsd, userManage, delDev;
  };
  // Columns: system buttons, change own password, user management, delete device. Groups run from
  // 0 (every right) to 3 (none).
  const Case cases[] = {
      {0, true, true, true, true},
      {1, true, true, false, true},
      {2, false, true, false, false},
      {3, false, false, false, false},
  };
  // A record placed on a pane whose device does not answer: its pane is
  // bound (the 30 s rule retries it), it is never connected.
  PlaceRecords(Lst(), {1});
  app_->Settings.IsRunAutoPlay = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    app_->UserGroup = c.group;
    Open();
    // Shows the system panel, where these buttons live.
    window_->BtnLiveClick(window_->BtnSystem);
    for (QToolButton* b : {window_->BtnDevSearch, window_->BtnDevRecCfg}) {
      EXPECT_EQ(b->isEnabled(), c.system) << b->objectName().toStdString();
      // The record configuration dialog exists: its button shows.
      if (b != window_->BtnDevRecCfg) {
        EXPECT_TRUE(b->isHidden()) << "no dialog behind " << b->objectName().toStdString();
      }
    }
    // Shown to everybody, usable per right.
    for (QToolButton* b : {window_->BtnSysLog, window_->BtnGroupManage, window_->BtnDevManage, window_->BtnSysSetup}) {
      EXPECT_EQ(b->isEnabled(), c.system) << b->objectName().toStdString();
      EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    }
    EXPECT_EQ(window_->BtnModifyPsd->isEnabled(), c.modifyPsd);
    EXPECT_TRUE(window_->BtnModifyPsd->isVisible());
    EXPECT_EQ(window_->BtnUserManage->isEnabled(), c.userManage);
    EXPECT_TRUE(window_->BtnUserManage->isVisible());
    // Without the right a click opens nothing.
    for (QToolButton* b : {window_->BtnSysLog, window_->BtnGroupManage, window_->BtnUserManage}) b->click();
    EXPECT_EQ(window_->findChild<TFLogSearchDlg*>() != nullptr, c.system);
    EXPECT_EQ(window_->findChild<TFGroupManageDlg*>() != nullptr, c.system);
    EXPECT_EQ(window_->findChild<TFUserManageDlg*>() != nullptr, c.userManage);
    // Open dialogs are rejected so the next group's case starts with none.
    for (QDialog* d : window_->findChildren<QDialog*>()) d->reject();

    window_->BtnLiveClick(window_->BtnLive);
    // The record's pane must be bound before it can be selected.
    ASSERT_TRUE(WaitEvents([&] { return window_->Screen(1)->Items(1)->Data() != nullptr; }));
    window_->SelectPane(1);
    ASSERT_NE(window_->SelectedRecord(), nullptr);
    // ActState is read only after the engine has given up on this attempt, so the buttons show the
    // disconnected state.
    ASSERT_TRUE(WaitEvents([&] { return !window_->Engine()->WorkerRunning(window_->SelectedRecord()->Id); }));
    window_->ActState();
    EXPECT_EQ(window_->BtnDelDev->isEnabled(), c.delDev);
    EXPECT_TRUE(window_->BtnConnect->isEnabled()) << "not connected: connect offered";
    EXPECT_TRUE(window_->BtnDisconn->isHidden());
    EXPECT_TRUE(window_->BtnRemotePlay->isVisible());
    EXPECT_TRUE(window_->BtnDevSetup->isVisible());
    // Without a connection, every per-device action stays disabled for every group.
    for (QToolButton* b : {window_->BtnSnapshot, window_->BtnRec, window_->BtnTalk, window_->BtnRemotePlay,
                           window_->BtnDevSetup}) {
      EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }
    window_->pmSWPopup();
    for (QAction* a : {window_->mRemotePlay, window_->mDevSetup}) {
      EXPECT_TRUE(a->isVisible());
      EXPECT_FALSE(a->isEnabled());
    }
    // A fresh window per case picks up the changed UserGroup.
    window_.reset();
  }
}

// The device's configuration window: offered to administrators on a
// connected record only; it runs modally and the click leaves a log entry.
TEST_F(Console, DeviceSetupOpensTheConfigurationWindowForAdministrators) {
  vzsim::DevSim sim(SimOf({"h264:cif:10"}));
  ASSERT_TRUE(sim.Start()) << sim.Error();
  PlaceRecords(Lst(), {sim.Port(0)});
  app_->Settings.IsRunAutoPlay = 1;
  const std::string entry = app_->LogTexts.DevSetup + " 127.0.0.1";
  // Counts the log entries whose text is exactly the expected one, over everything the search
  // returns.
  const auto logged = [&] {
    TLogLst found;
    app_->Dbf()->SearchLog(found, 1, 1e9, 0);
    int n = 0;
    for (int i = 0; i < found.Count(); ++i) n += found.Get(i)->TextView() == entry ? 1 : 0;
    return n;
  };
  // Group 1 runs first and must log nothing, so the single entry after group 0 shows only the
  // administrator's click was logged.
  for (int group : {1, 0}) {
    SCOPED_TRACE(group);
    app_->UserGroup = group;
    Open();
    ASSERT_TRUE(WaitEvents([&] { return Connected(0); }));
    window_->SelectPane(1);
    window_->ActState();
    EXPECT_TRUE(window_->BtnDevSetup->isVisible());
    EXPECT_EQ(window_->BtnDevSetup->isEnabled(), group == 0);
    window_->pmSWPopup();
    EXPECT_EQ(window_->mDevSetup->isEnabled(), group == 0);
    // The window is modal: a timer finds it among the top-level widgets and closes it.
    bool seen = false;
    // The click blocks in the modal dialog's own loop. The timer fires inside that loop and closes
    // the dialog, which lets the click return.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        if (d == nullptr || !d->isVisible() || d->objectName() != QLatin1String("FDevSetupDlg")) continue;
        seen = true;
        poll.stop();
        d->reject();
      }
    });
    poll.start(10);
    window_->BtnDevSetup->click();
    // For group 1 no dialog opens, so the timer is stopped here after the click returns.
    poll.stop();
    EXPECT_EQ(seen, group == 0);
    EXPECT_EQ(logged(), group == 0 ? 1 : 0);
    window_.reset();
  }
}

TEST_F(Console, GroupDialogOkChangesTheCurrentLayoutAndGroupFile) {
  // No devices, only the group table, so this test needs no simulator.
  PlaceRecords(Lst(), {});
  Open();
  ASSERT_EQ(window_->CurrentGrid()->SplitNum(), 4);
  window_->BtnGroupManage->click();
  auto* dlg = window_->findChild<TFGroupManageDlg*>();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  dlg->lv->setCurrentItem(dlg->lv->topLevelItem(0));  // group 1
  dlg->lvSelectItem();
  // Selects the 9-pane split by item data, whatever its position in the box.
  dlg->cbSplitNum->setCurrentIndex(dlg->cbSplitNum->findData(9));
  dlg->BtnUpdateClick();
  dlg->BtnOK->click();
  EXPECT_EQ(window_->CurrentGrid()->SplitNum(), 9);
  EXPECT_TRUE(window_->BtnSplit[4]->isChecked()) << "BtnSplit9 down";
  EXPECT_EQ(Lst().Groups[1].SplitNum, 9);
  TIniFile ini(Lst().GroupFile());
  EXPECT_EQ(ini.ReadInteger("Group", "SplitNum1", 0), 9);

  // Cancel leaves everything as it is.
  window_->BtnGroupManage->click();
  dlg = window_->findChild<TFGroupManageDlg*>();
  ASSERT_NE(dlg, nullptr);
  // Changes only the dialog's own copy. Cancel must discard it and leave the list and grid
  // unchanged.
  dlg->Groups[1].SplitNum = 16;
  dlg->BtnCancel->click();
  EXPECT_EQ(window_->CurrentGrid()->SplitNum(), 9);
  EXPECT_EQ(Lst().Groups[1].SplitNum, 9);
}

// The device dialog's OK: a deleted record leaves its pane and its player,
// an untouched one keeps playing, an added one connects; the file follows.
TEST_F(Console, DeviceDialogOkMergesTheWorkingCopy) {
  // Two simulators are placed. The third serves the record added through the dialog.
  vzsim::DevSim sim(SimOf({"h264:qcif:10", "h264:qcif:10", "h264:qcif:10"}));
  ASSERT_TRUE(sim.Start()) << sim.Error();
  PlaceRecords(Lst(), {sim.Port(0), sim.Port(1)});
  app_->Settings.IsRunAutoPlay = 1;
  Open();
  ASSERT_TRUE(WaitEvents([&] { return Connected(0) && Connected(1); }));
  // The same player pointer afterwards shows the untouched record was not reconnected.
  void* const keptPlayer = Lst().Get(0)->Player;

  window_->BtnLiveClick(window_->BtnSystem);
  window_->BtnDevManage->click();
  auto* dlg = window_->findChild<TFDevManageDlg*>();
  ASSERT_NE(dlg, nullptr);
  // Every question the dialog asks is answered yes, so the delete goes ahead without a box.
  dlg->OnAsk = [](const QString&, std::function<void(bool)> answer) { answer(true); };
  const TDevRecord* second = dlg->Working().Find("127.0.0.1", static_cast<uint16_t>(sim.Port(1)), 0);
  ASSERT_NE(second, nullptr);
  dlg->tvDev->setCurrentItem(DevTree::FindDevNode(dlg->tvDev, second->Id));
  dlg->BtnDelClick();
  dlg->BtnAddClick();
  dlg->EdtDevIP->setText("127.0.0.1");
  dlg->EdtDataPort->setText(QString::number(sim.Port(2)));
  dlg->EdtUserName->setText("admin");
  dlg->EdtPassword->setText("admin");
  // The add is complete only once the dialog is back in browse state, checked before OK.
  dlg->BtnSaveClick();
  ASSERT_EQ(dlg->EditState(), vz::desBrowse);
  dlg->BtnOK->click();

  EXPECT_EQ(Lst().Count(), 2);
  EXPECT_EQ(Lst().Find("127.0.0.1", static_cast<uint16_t>(sim.Port(1)), 0), nullptr);
  TDevRecord* kept = Lst().Find("127.0.0.1", static_cast<uint16_t>(sim.Port(0)), 0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Player, keptPlayer);
  TDevRecord* added = Lst().Find("127.0.0.1", static_cast<uint16_t>(sim.Port(2)), 0);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->PlayGroup, 1);
  EXPECT_EQ(added->PlayIndex, 2);  // the pane the deleted record left
  const uint32_t addedId = added->Id;
  EXPECT_TRUE(WaitEvents([&] {
    const TDevRecord* r = Lst().FindById(addedId);
    return r != nullptr && r->Player != nullptr && !window_->Engine()->WorkerRunning(addedId) &&
           vzNet_IsConnect(static_cast<vzNetHandle>(r->Player));
  }));
  TDevLst reread(Lst().Folder());
  ASSERT_TRUE(reread.LoadDevices());
  EXPECT_EQ(reread.Count(), 2);
  EXPECT_NE(reread.Find("127.0.0.1", static_cast<uint16_t>(sim.Port(2)), 0), nullptr);
}

TEST_F(Console, SystemParameterDialogOkSavesTheSettings) {
  Open();
  window_->BtnLiveClick(window_->BtnSystem);
  window_->BtnSysSetup->click();
  auto* dlg = window_->findChild<TFSysParamDlg*>();
  ASSERT_NE(dlg, nullptr);
  // Both changes must reach the settings, the engine's settings and the ini file.
  dlg->chkForcedSubStream->setChecked(true);
  dlg->cbTimReboot->setCurrentIndex(11);
  dlg->BtnOK->click();
  EXPECT_EQ(app_->Settings.IsForcedSubStream, 1);
  EXPECT_EQ(app_->Settings.Reboot.W, 11);
  EXPECT_TRUE(window_->Engine()->Settings().ForcedSubStream);
  TIniFile ini(app_->Paths().IniPath);
  EXPECT_EQ(ini.ReadInteger("SysParam", "IsForcedSubStream", 0), 1);
  EXPECT_EQ(ini.ReadInteger("SysParam", "Reboot.W", 0), 11);
}

TEST_F(Console, UserDialogOkWritesTheUserFilePrivate) {
  Open();
  window_->BtnUserManage->click();
  auto* dlg = window_->findChild<TFUserManageDlg*>();
  ASSERT_NE(dlg, nullptr);
  dlg->BtnUserAddClick();
  dlg->EdtUserName->setText("nightshift");
  dlg->EdtPsd->setText("pw9");
  dlg->BtnUserSaveClick();
  dlg->BtnOK->click();
  const std::string file = app_->Dbf()->UserFilePath();
  // The user file is reread by a separate store on the same folders, so the check sees what was
  // written to disk.
  TUserBlock block;
  TDbf reread(std::filesystem::path(file).parent_path().string(), app_->Dbf()->LogFolder());
  ASSERT_TRUE(reread.LoadUsersInto(block));
  // The new user is added after the ones already there, so it is the last entry.
  ASSERT_GE(block.Count, 2);
  EXPECT_EQ(block.Users[block.Count - 1].UserNameView(), "nightshift");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Only the owner may read or write the user file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Console, LogSearchFindsTheProgramStart) {
  Open();
  // Writes the start entry that the search must find.
  app_->WriteLog(1, app_->UserName, app_->LogTexts.ProgramRun);
  window_->BtnSysLog->click();
  auto* dlg = window_->findChild<TFLogSearchDlg*>();
  ASSERT_NE(dlg, nullptr);
  // From yesterday's 00:00 to tomorrow's 23:59:59, so the entry is found even across midnight.
  dlg->dtDate1->setDate(QDate::currentDate().addDays(-1));
  dlg->dtDate2->setDate(QDate::currentDate().addDays(1));
  dlg->dtTime1->setTime(QTime(0, 0));
  dlg->dtTime2->setTime(QTime(23, 59, 59));
  dlg->cbLogType->setCurrentIndex(0);
  dlg->BtnSearchClick();
  ASSERT_TRUE(WaitEvents([&] { return !dlg->Searching(); }));
  bool found = false;
  for (int i = 0; i < dlg->lv->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = dlg->lv->topLevelItem(i);
    for (int c = 0; c < row->columnCount(); ++c) {
      found = found || row->text(c) == QString::fromStdString(app_->LogTexts.ProgramRun);
    }
  }
  EXPECT_TRUE(found) << dlg->lv->topLevelItemCount() << " rows";
  // Leaving the search running checks that closing the window waits for it; TearDown also waits
  // for the pool.
  dlg->BtnSearchClick();  // a search still running when the window goes: the store stays until it ends
  window_.reset();
}

TEST_F(Console, RecordFileOpensInTheFilePlayerAfterTheStart) {
  std::vector<std::pair<QString, int>> asked;
  window_ = std::make_unique<TFMain>();
  window_->SetApp(app_.get());
  window_->RecordFile = "/data/rec/cam1.av";
  // The hook takes the place of the file player and records what it was asked to open.
  window_->OnPlayFile = [&asked](const QString& file, int lang) { asked.emplace_back(file, lang); };
  window_->show();
  ASSERT_TRUE(WaitEvents([&] { return !asked.empty(); }));
  EXPECT_EQ(asked[0].first, "/data/rec/cam1.av");
  // The path is cleared after handing it over, so a later show does not open it again.
  EXPECT_TRUE(window_->RecordFile.isEmpty()) << "opened once";
}

// Full screen hides the panels and grows the grid: every pane's display
// target follows it there and back, and the picture fills the larger pane.
// With VZ_SCREENSHOT_DIR (under Xvfb) it also saves the full-screen console
// and the tree with two groups.
TEST_F(Console, FullScreenMovesEveryTargetAndTheTreeShowsTheGroups) {
  vzsim::DevSim sim(SimOf({"h264:cif:10", "mpeg4:cif:10", "mjpeg:cif:10", "h264:qcif:10", "h264:qcif:10",
                           "mjpeg:cif:10"}));
  ASSERT_TRUE(sim.Start()) << sim.Error();
  PlaceRecords(Lst(), {sim.Port(0), sim.Port(1), sim.Port(2), sim.Port(3)});
  // Cameras 5 and 6 go to group 2 on panes 1 and 2 (k-3 for k = 4, 5).
  for (int k = 4; k < 6; ++k) Lst().AddOrReplace(SimRecord("Cam" + std::to_string(k + 1), sim.Port(k), 2, k - 3));
  // Saved again because PlaceRecords wrote the file before these two were added.
  ASSERT_TRUE(Lst().SaveDevices());
  app_->Settings.IsRunAutoPlay = 1;
  Open();
  const QString shots = qEnvironmentVariable("VZ_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    const QString skin = QString::fromStdString(std::filesystem::path(VZ_CLIENT_EXE).parent_path().string()) + "/Image/";
    TConsoleSkin::Load(skin).ApplyButtonImages(window_.get());
    // The resize is repeated until the window keeps the width, since the new button images change
    // its minimum size.
    ASSERT_TRUE(WaitEvents([&] {
      window_->resize(1366, 768);
      return window_->width() == 1366;
    }));
  }
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(WaitEvents([&] { return Connected(i); })) << "record " << i;
  TSplitWindowEx* sw1 = window_->Screen(1);
  for (int pane = 1; pane <= 4; ++pane) {
    ASSERT_TRUE(WaitEvents([&] { return Colours(PaneImage(sw1, pane)) > 20; })) << pane;
  }

  // The tree: both groups with their devices under them.
  for (int group = 1; group <= 2; ++group) {
    QTreeWidgetItem* node = DevTree::FindGroupNode(window_->tvDev, group);
    ASSERT_NE(node, nullptr) << group;
    EXPECT_EQ(node->childCount(), group == 1 ? 4 : 2) << group;
  }
  // Once a second the tree and the pane titles follow the name each
  // connection took from its device (made unique by the duplicate-name rule).
  const auto namesAgree = [&] {
    for (int i = 0; i < 6; ++i) {
      const TDevRecord* r = Lst().Get(i);
      const QTreeWidgetItem* node = DevTree::FindDevNode(window_->tvDev, r->Id);
      const QString name = QString::fromStdString(Lst().NameOf(r->Id));
      if (node == nullptr || node->text(0) != name || window_->Screen(r->PlayGroup)->Items(r->PlayIndex)->Title != name)
        return false;
    }
    return true;
  };
  EXPECT_TRUE(WaitEvents(namesAgree));
  if (!shots.isEmpty()) {
    int turns = 0;  // the grid redraws a renamed pane's title two posted events later
    WaitEvents([&] { return ++turns > 5; });
    EXPECT_TRUE(window_->grab().save(shots + "/console_tree_groups.png"));
  }

  // The engine's display target for each pane of screen 1 must use that pane's video handle and
  // exactly its display rectangle.
  const auto targetsFollow = [&] {
    for (int pane = 1; pane <= 4; ++pane) {
      const vzDspInfo* t = window_->Engine()->Target(1, pane);
      const vz::TRect& r = sw1->Items(pane)->DisplayRect;
      if (t->DspHandle != sw1->Items(pane)->VideoHandle || t->DspRect.Left != r.Left || t->DspRect.Top != r.Top ||
          t->DspRect.Right != r.Right || t->DspRect.Bottom != r.Bottom)
        return false;
    }
    return true;
  };
  // A pixel 8 points in from the video area's top right must be clearly green: green at least 160,
  // red and blue at most 96.
  const auto picturesFill = [&] {
    const QImage shot = sw1->grab().toImage();
    for (int pane = 1; pane <= 4; ++pane) {
      const vz::TRect& r = sw1->Items(pane)->VideoRect;
      const QRgb p = shot.pixel(r.Right - 8, r.Top + 8);
      if (qGreen(p) < 160 || qRed(p) > 96 || qBlue(p) > 96) return false;
    }
    return true;
  };
  // Pane 1's width before full screen, to tell the grown grid from the normal one and to wait for
  // the way back.
  const int normalWidth = sw1->Items(1)->DisplayRect.Right - sw1->Items(1)->DisplayRect.Left;
  ASSERT_TRUE(targetsFollow());
  EXPECT_TRUE(WaitEvents(picturesFill)) << "pictures before full screen";
  window_->mFullScreenOpenClick(true);
  EXPECT_FALSE(window_->PnlDevCmd->isVisible());
  ASSERT_TRUE(WaitEvents([&] { return sw1->Items(1)->DisplayRect.Right - sw1->Items(1)->DisplayRect.Left > normalWidth; }));
  EXPECT_TRUE(WaitEvents(targetsFollow)) << "display targets after full screen";
  // Each picture fills its grown pane: the camera's green mark sits in the pane's top right corner.
  EXPECT_TRUE(WaitEvents(picturesFill)) << "pictures after full screen";
  if (!shots.isEmpty()) {
    ASSERT_TRUE(WaitEvents([&] { return Colours(PaneImage(sw1, 4)) > 20; }));
    EXPECT_TRUE(window_->grab().save(shots + "/console_fullscreen.png"));
  }
  window_->mFullScreenOpenClick(false);
  ASSERT_TRUE(WaitEvents([&] { return sw1->Items(1)->DisplayRect.Right - sw1->Items(1)->DisplayRect.Left == normalWidth; }));
  EXPECT_TRUE(WaitEvents(targetsFollow)) << "display targets after leaving full screen";
  EXPECT_TRUE(WaitEvents(picturesFill)) << "pictures after leaving full screen";
  window_.reset();
}

// A picture of the console with the system panel for the documentation:
// VZ_SCREENSHOT_DIR names the folder (run under Xvfb with a CJK font).
TEST_F(Console, SystemPanelShot) {
  // The test only makes a picture, so without a folder there is nothing to do.
  if (qEnvironmentVariableIsEmpty("VZ_SCREENSHOT_DIR")) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  vzsim::DevSim sim(SimOf({"h264:cif:10", "mpeg4:cif:10", "mjpeg:cif:10", "h264:qcif:10"}));
  ASSERT_TRUE(sim.Start()) << sim.Error();
  PlaceRecords(Lst(), {sim.Port(0), sim.Port(1), sim.Port(2), sim.Port(3)});
  app_->Settings.IsRunAutoPlay = 1;
  Open();
  // The supplied skin, copied beside the built program.
  const QString skin = QString::fromStdString(std::filesystem::path(VZ_CLIENT_EXE).parent_path().string()) + "/Image/";
  // The skin must give more than 20 buttons their images.
  EXPECT_GT(TConsoleSkin::Load(skin).ApplyButtonImages(window_.get()), 20);
  // The captions it had before widened it; the pictures let it shrink again.
  EXPECT_TRUE(WaitEvents([&] {
    window_->resize(1366, 768);
    return window_->width() == 1366;
  }));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(WaitEvents([&] { return Connected(i); })) << "record " << i;
  window_->SelectPane(1);
  // A real click here, where other tests call BtnLiveClick directly.
  window_->BtnSystem->click();
  ASSERT_TRUE(WaitEvents([&] { return Colours(PaneImage(window_->Screen(1), 4)) > 20; }));
  EXPECT_TRUE(window_->grab().save(qEnvironmentVariable("VZ_SCREENSHOT_DIR") + "/console_system.png"));
}

}  // namespace
