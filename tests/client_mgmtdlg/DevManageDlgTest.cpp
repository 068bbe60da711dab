// TFDevManageDlg driven through its handlers: add, update, delete, drops,
// the LAN search against the simulator's responder in the test's own network
// namespaces, ping and the device setup's way to the configuration window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThreadPool>
#include <QTreeWidget>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DevManageDlg.h"
#include "DevSim.h"
#include "DevTree.h"
#include "DevTreeView.h"
#include "DialogsTestLang.h"
#include "MgmtTestUtil.h"
#include "SearchNetns.h"
#include "SimSearch.h"
#include "TestEnv.h"
#include "WaitEvents.h"

using mgmttest::Rec;

namespace {

// The files a dialog loads: group 1 (4 panes) full, group 2 (4 panes) with
// one device, one unassigned record (which the files cannot hold).
class DevManageDlgTest : public testing::Test {
 protected:
  void SetUp() override {
    TDevLst files(dir_.str());
    for (int g = 1; g <= 2; ++g) {
      files.Groups[g].Used = true;
      files.Groups[g].SplitNum = 4;
      vz::SetField(files.Groups[g].Name, "Group " + std::to_string(g));
    }
    for (uint8_t i = 0; i < 4; ++i) files.AddOrReplace(Rec("10.0.0.1", 2000, i, 1, i + 1));
    files.AddOrReplace(Rec("10.0.0.2", 2000, 0, 2, 2));
    ASSERT_TRUE(files.SaveGroups());
    ASSERT_TRUE(files.SaveDevices());
  }
  // The dialog's work runs on the global thread pool, whose threads outlive
  // a test: one made while the search case had this thread in its own
  // network namespace would ping the next case's 127.0.0.1 from there. Every
  // case ends with the pool's threads gone.
  void TearDown() override { EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(20000)); }
  std::unique_ptr<TFDevManageDlg> Open() {
    auto dlg = std::make_unique<TFDevManageDlg>(dir_.str(), nullptr, &langs_.Mgr());
    dlg->OnShowMessage = [this](const QString& text) { messages_.push_back(text); };
    return dlg;
  }
  static void Select(TFDevManageDlg& dlg, QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    dlg.tvDev->setCurrentItem(node);
  }
  static QTreeWidgetItem* DevNode(TFDevManageDlg& dlg, const char* ip, uint16_t port, uint8_t chl) {
    const TDevRecord* r = dlg.Working().Find(ip, port, chl);
    return r == nullptr ? nullptr : DevTree::FindDevNode(dlg.tvDev, r->Id);
  }

  vztest::TempDir dir_;
  dlgtest::Languages langs_;
  std::vector<QString> messages_;
};

TEST_F(DevManageDlgTest, AddSavesIntoTheSelectedGroupAndRefusesDuplicates) {
  auto dlg = Open();
  EXPECT_EQ(dlg->Working().Count(), 5);
  Select(*dlg, DevTree::FindGroupNode(dlg->tvDev, 1));
  EXPECT_FALSE(dlg->BtnAdd->isEnabled());  // 4 of 4 panes
  Select(*dlg, DevTree::FindGroupNode(dlg->tvDev, 0));
  EXPECT_FALSE(dlg->BtnAdd->isEnabled());
  Select(*dlg, DevNode(*dlg, "10.0.0.2", 2000, 0));
  EXPECT_TRUE(dlg->BtnAdd->isEnabled());
  EXPECT_TRUE(dlg->BtnUpdate->isEnabled());
  EXPECT_EQ(dlg->EdtDevIP->text(), "10.0.0.2");
  EXPECT_FALSE(dlg->EdtDevIP->isEnabled());

  dlg->BtnAddClick();
  EXPECT_EQ(dlg->EditState(), vz::desAdd);
  EXPECT_EQ(dlg->EdtDataPort->text(), "2000");
  EXPECT_EQ(dlg->EdtChl->text(), "0");
  EXPECT_TRUE(dlg->chbAudioActive->isChecked());
  EXPECT_TRUE(dlg->EdtDevIP->isEnabled());
  EXPECT_FALSE(dlg->EdtChl->isEnabled());
  EXPECT_FALSE(dlg->BtnAdd->isEnabled());

  dlg->BtnSaveClick();  // everything empty
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(dlg->EditState(), vz::desAdd);

  dlg->EdtDevIP->setText("10.0.0.1");  // the key of a record of group 1, channel 0
  dlg->EdtUserName->setText("admin");
  dlg->EdtPassword->setText("pw");
  dlg->BtnSaveClick();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(messages_.back().contains("10.0.0.1:2000")) << messages_.back().toStdString();
  EXPECT_EQ(dlg->Working().Count(), 5);

  dlg->EdtDevIP->setText("10.0.0.9");
  dlg->EdtDataPort->setText("7000");
  dlg->BtnSaveClick();
  EXPECT_EQ(dlg->EditState(), vz::desBrowse);
  const TDevRecord* r = dlg->Working().Find("10.0.0.9", 7000, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(vz::FieldText(r->DevName), "Device Name");
  EXPECT_EQ(r->PlayGroup, 2);
  EXPECT_EQ(r->PlayIndex, 1);  // pane 2 is taken: the lowest free pane
  QTreeWidgetItem* node = DevTree::FindDevNode(dlg->tvDev, r->Id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->text(0), "10.0.0.9_7000_0");
  EXPECT_EQ(node->parent(), DevTree::FindGroupNode(dlg->tvDev, 2));
}

TEST_F(DevManageDlgTest, UpdateDeleteAndDropChangeOnlyTheWorkingCopy) {
  auto dlg = Open();
  Select(*dlg, DevNode(*dlg, "10.0.0.2", 2000, 0));
  dlg->BtnUpdateClick();
  EXPECT_EQ(dlg->EditState(), vz::desUpdate);
  dlg->BtnSaveClick();  // unchanged address: accepted although one record has the key
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(dlg->EditState(), vz::desBrowse);

  // A drop into the full group is refused; into the unassigned group accepted.
  QTreeWidgetItem* moving = DevNode(*dlg, "10.0.0.2", 2000, 0);
  EXPECT_FALSE(dlg->tvDevDragOver(moving, DevTree::FindGroupNode(dlg->tvDev, 1)));
  QTreeWidgetItem* fromFull = DevNode(*dlg, "10.0.0.1", 2000, 3);
  ASSERT_TRUE(dlg->tvDevDragOver(fromFull, moving));  // a device node stands for its group
  dlg->tvDevDragDrop(fromFull, moving);
  const TDevRecord* moved = dlg->Working().Find("10.0.0.1", 2000, 3);
  EXPECT_EQ(moved->PlayGroup, 2);
  EXPECT_EQ(moved->PlayIndex, 1);
  EXPECT_EQ(DevNode(*dlg, "10.0.0.1", 2000, 3)->parent(), DevTree::FindGroupNode(dlg->tvDev, 2));

  QString asked;
  dlg->OnAsk = [&](const QString& text, std::function<void(bool)> answer) {
    asked = text;
    answer(true);
  };
  Select(*dlg, DevNode(*dlg, "10.0.0.2", 2000, 0));
  dlg->BtnDelClick();
  EXPECT_TRUE(asked.contains("10.0.0.2"));
  EXPECT_EQ(dlg->Working().Find("10.0.0.2", 2000, 0), nullptr);
  EXPECT_EQ(DevNode(*dlg, "10.0.0.2", 2000, 0), nullptr);

  TDevLst files(dir_.str());
  files.LoadDevices();
  EXPECT_EQ(files.Count(), 5);  // the dialog writes nothing
}

TEST_F(DevManageDlgTest, SearchFindsTheSimulatorsDevicesAndHoldsTheDialogOpenMeanwhile) {
  searchtest::SearchNetns ns;
  std::string why;
  if (!ns.Create(1, &why)) GTEST_SKIP() << why;
  auto answer = [](const char* name, const char* ip, int32_t type, int32_t channels, uint16_t port) {
    return vzsim::SimSearchAnswerOf({name, ip, type, channels, port});
  };
  const std::vector<vzsim::SimSearchAnswer> answers = {
      answer("Channel 1", "10.77.1.50", 11, 4, 5004),  // unknown: four unassigned records
      answer("Gate", "10.0.0.2", 11, 1, 2000),         // in the tree: renamed only
      answer("IPCAM x", "10.77.1.60", 5, 1, 6000),     // any type; the name stays
  };
  vzsim::SimSearch responder([&] { return answers; }, [](int64_t) {});
  std::string error;
  ns.InDevices([&] { ASSERT_TRUE(responder.Start("0.0.0.0", 2000, &error)) << error; });

  auto dlg = Open();
  dlg->show();
  dlg->BtnSearchClick();
  ASSERT_TRUE(dlg->Searching());
  EXPECT_FALSE(dlg->BtnSearch->isEnabled());
  dlg->reject();  // refused while the search runs
  dlg->close();
  EXPECT_TRUE(dlg->isVisible());
  ASSERT_TRUE(vztest::WaitEvents([&] { return !dlg->Searching(); }));
  EXPECT_TRUE(dlg->BtnSearch->isEnabled());

  for (uint8_t c = 0; c < 4; ++c) {
    const TDevRecord* r = dlg->Working().Find("10.77.1.50", 5004, c);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(vz::FieldText(r->DevName), "10.77.1.50_5004_" + std::to_string(c));
    EXPECT_NE(DevTree::FindDevNode(dlg->tvDev, r->Id), nullptr);  // the tree was rebuilt
  }
  EXPECT_EQ(vz::FieldText(dlg->Working().Find("10.0.0.2", 2000, 0)->DevName), "Gate");
  const TDevRecord* other = dlg->Working().Find("10.77.1.60", 6000, 0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(vz::FieldText(other->DevName), "IPCAM x");
  EXPECT_EQ(other->DevType, 5);
  dlg->reject();
  EXPECT_FALSE(dlg->isVisible());

  // A dialog freed while its search runs ends it: the next one can search.
  auto second = Open();
  second->BtnSearchClick();
  ASSERT_TRUE(second->Searching());
  second.reset();
  auto third = Open();
  third->SearchTime_ms = 500;
  third->BtnSearchClick();
  EXPECT_TRUE(third->Searching());
  ASSERT_TRUE(vztest::WaitEvents([&] { return !third->Searching(); }));
  EXPECT_NE(third->Working().Find("10.77.1.50", 5004, 3), nullptr);
}

TEST_F(DevManageDlgTest, PingShowsOnlineAndOfflineAndSetupGoesOnWithoutIcmpPermission) {
  vzsim::SimOptions o;
  o.stateDir = (dir_ / "sim").string();
  vzsim::DevSim sim(o);
  ASSERT_TRUE(sim.Start()) << sim.Error();
  const uint16_t port = sim.Port(0);
  auto dlg = Open();
  Select(*dlg, DevNode(*dlg, "10.0.0.2", 2000, 0));

  dlg->EdtDevIP->setText("127.0.0.1");
  dlg->EdtDataPort->setText(QString::number(port));
  dlg->BtnPingClick();
  EXPECT_FALSE(dlg->BtnPing->isEnabled());
  ASSERT_TRUE(vztest::WaitEvents([&] { return !dlg->Pinging(); }));
  EXPECT_EQ(dlg->LblMsg->text(), "127.0.0.1 is online.");
  EXPECT_TRUE(dlg->BtnPing->isEnabled());

  // The device at a LAN address; ICMP may not be sent here. The setup still
  // connects (to the simulator) and opens the configuration window.
  dlg->EdtDevIP->setText("192.168.50.7");
  dlg->EdtUserName->setText("admin");
  dlg->EdtPassword->setText("admin");
  vz::TDevSetupRequest seen;
  dlg->DevSetupSteps.Ping = [](const std::string&, int) { return vz::TPingResult::NoPermission; };
  dlg->DevSetupSteps.Connect = [&](const std::string& address, const vz::TDevSetupRequest& r) -> vzNetHandle {
    seen = r;
    seen.AddressEdit = address;
    vzNetHandle h = nullptr;
    if (!vzNet_Init(&h, 11, 0, 0, 0, 0)) return nullptr;
    if (vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", port, 3000)) return h;
    vzNet_Free(h);
    return nullptr;
  };
  int shown = 0;
  dlg->OnShowDeviceConfig = [&](vzNetHandle player, int) {
    ++shown;
    EXPECT_TRUE(vzNet_IsConnect(player));
  };
  dlg->BtnDevSetupClick();
  EXPECT_FALSE(dlg->BtnDevSetup->isEnabled());
  ASSERT_TRUE(vztest::WaitEvents([&] { return !dlg->SettingUp(); }));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(seen.AddressEdit, "192.168.50.7");
  EXPECT_EQ(seen.DataPort, port);
  EXPECT_TRUE(dlg->LblMsg->text().contains("not available")) << dlg->LblMsg->text().toStdString();

  dlg->EdtDevIP->setText("127.0.0.1");
  sim.Stop();
  dlg->BtnPingClick();
  ASSERT_TRUE(vztest::WaitEvents([&] { return !dlg->Pinging(); }));
  EXPECT_EQ(dlg->LblMsg->text(), "127.0.0.1 is offline.");
}

}  // namespace
