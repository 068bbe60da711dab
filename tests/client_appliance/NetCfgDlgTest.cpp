// The network settings dialog against a fake nmcli first on PATH that
// records every call's arguments and answers as NetworkManager does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <fstream>

#include "WaitEvents.h"
#include "FakeNmcli.h"
#include "DialogsTestLang.h"
#include "NetCfgDlg.h"
#include "TestEnv.h"

namespace {

// Matches the fake's first wired connection, the one with a manual address.
constexpr char kUuid[] = "5f0c1c2e-0b1a-4c0e-9d52-0a3f5b7c9e11";  // the fake's static connection


using vztest::WaitEvents;

// Each test gets its own temp folder with the fake nmcli at the head of PATH and its call log
// there; the failure switches are cleared before and after each test, so one test's setting cannot
// reach the next.
class NetCfgDlgTest : public testing::Test {
 protected:
  void SetUp() override {
    oldPath_ = qgetenv("PATH");
    appltest::WriteFakeNmcli(dir_.str());
    log_ = dir_.str() + "/calls.log";
    qputenv("PATH", QByteArray::fromStdString(dir_.str()) + ":" + oldPath_);
    qputenv("FAKE_NMCLI_LOG", QByteArray::fromStdString(log_));
    qunsetenv("FAKE_NMCLI_UP_FAIL");
    qunsetenv("FAKE_NMCLI_PERM");
  }
  void TearDown() override {
    qputenv("PATH", oldPath_);
    qunsetenv("FAKE_NMCLI_UP_FAIL");
    qunsetenv("FAKE_NMCLI_PERM");
  }

  // Records the messages the dialog would show in a box and waits for its first reading to finish,
  // so each test starts with the fields filled.
  std::unique_ptr<TFNetCfgDlg> Open() {
    auto dlg = std::make_unique<TFNetCfgDlg>(nullptr, &langs_.Mgr());
    dlg->OnShowMessage = [this](const QString& text) { messages_ << text; };
    EXPECT_TRUE(WaitEvents([&] { return !dlg->Busy(); }));
    return dlg;
  }
  // The calls after the reading ones, each an argument list.
  std::vector<std::vector<std::string>> Calls() const {
    // Starts with one empty list: each "--" closes the current call and opens a new one, so the
    // last list is the empty one after the final "--" and is dropped. With no log file the single
    // empty list is dropped and the result is empty.
    std::vector<std::vector<std::string>> calls(1);
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) {
      if (line == "--")
        calls.emplace_back();
      else
        calls.back().push_back(line);
    }
    calls.pop_back();
    return calls;
  }
  // Keeps the "connection modify" and "connection up" calls, which change settings, and leaves out
  // the reads of connections and permissions.
  std::vector<std::vector<std::string>> WriteCalls() const {
    std::vector<std::vector<std::string>> out;
    for (auto& c : Calls())
      if (c.size() > 1 && c[0] == "connection" && (c[1] == "modify" || c[1] == "up")) out.push_back(c);
    return out;
  }

  vztest::TempDir dir_;
  std::string log_;
  QByteArray oldPath_;
  dlgtest::Languages langs_;
  QStringList messages_;
};

TEST_F(NetCfgDlgTest, ReadsTheWiredConnections) {
  auto dlg = Open();
  // The fake lists three connections, and the wireless one is not offered, leaving two; the
  // escaped "Lab\:2" of the terse output is shown as Lab:2.
  ASSERT_EQ(dlg->cbNetAdapter->count(), 2);
  EXPECT_EQ(dlg->cbNetAdapter->itemText(1), "Lab:2");
  EXPECT_TRUE(dlg->rbStatic->isChecked());
  EXPECT_EQ(dlg->EdtDevIP->text(), "192.168.1.20");
  // The static connection's /24 prefix gives mask 255.255.255.0.
  EXPECT_EQ(dlg->EdtSubMark->text(), "255.255.255.0");
  EXPECT_EQ(dlg->EdtGateway->text(), "192.168.1.1");
  EXPECT_EQ(dlg->EdtDNS2->text(), "8.8.8.8");
  // Changing the selection reloads the fields from the DHCP connection, which shows its active
  // values; its /16 gives 255.255.0.0.
  dlg->cbNetAdapter->setCurrentIndex(1);
  EXPECT_TRUE(dlg->rbDHCP->isChecked());
  EXPECT_EQ(dlg->EdtDevIP->text(), "10.1.2.3");
  EXPECT_EQ(dlg->EdtSubMark->text(), "255.255.0.0");
  EXPECT_EQ(dlg->EdtGateway->text(), "10.1.0.1");
  EXPECT_EQ(dlg->EdtDNS1->text(), "10.1.0.2");
  // Reading and switching connections must run no write.
  EXPECT_TRUE(WriteCalls().empty());
}

TEST_F(NetCfgDlgTest, StaticAndDhcpChangesRunExactlyTheseCommands) {
  const std::string up[] = {"connection", "up", "uuid", kUuid};
  {
    // The inner scope destroys the first dialog before the log is read.
    auto dlg = Open();
    dlg->EdtDevIP->setText("192.168.5.30");
    dlg->EdtSubMark->setText("255.255.252.0");
    dlg->EdtGateway->setText("192.168.4.1");
    dlg->EdtDNS1->setText("1.1.1.1");
    dlg->EdtDNS2->setText("");
    dlg->BtnOKClick();
    EXPECT_FALSE(dlg->BtnOK->isEnabled());
    ASSERT_TRUE(WaitEvents([&] { return dlg->result() == QDialog::Accepted; }));
    EXPECT_EQ(messages_, QStringList{"Settings applied successfully."});
  }
  ASSERT_EQ(WriteCalls().size(), 2u);
  EXPECT_EQ(WriteCalls()[0], (std::vector<std::string>{"connection", "modify", "uuid", kUuid, "ipv4.method", "manual",
                                                       "ipv4.addresses", "192.168.5.30/22", "ipv4.gateway",
                                                       "192.168.4.1", "ipv4.dns", "1.1.1.1"}));
  EXPECT_EQ(WriteCalls()[1], std::vector<std::string>(std::begin(up), std::end(up)));

  // Deleting the log means only the DHCP run's calls are counted.
  QFile::remove(QString::fromStdString(log_));
  messages_.clear();
  auto dlg = Open();
  dlg->rbDHCP->setChecked(true);
  // With DHCP the address fields are not checked, and auto is written with an empty address,
  // gateway and DNS.
  dlg->EdtSubMark->setText("garbage is not looked at with DHCP");
  dlg->BtnOKClick();
  ASSERT_TRUE(WaitEvents([&] { return dlg->result() == QDialog::Accepted; }));
  ASSERT_EQ(WriteCalls().size(), 2u);
  EXPECT_EQ(WriteCalls()[0], (std::vector<std::string>{"connection", "modify", "uuid", kUuid, "ipv4.method", "auto",
                                                       "ipv4.addresses", "", "ipv4.gateway", "", "ipv4.dns", ""}));
}

// Each value is refused by the dialog itself: it stays idle and open, OK stays enabled, a message
// is shown and no write reaches nmcli. The cases cover a mask that is not contiguous, a zero mask,
// text that reads as an option, an octet over 255, a shell separator and a host name.
TEST_F(NetCfgDlgTest, InvalidValuesAreRefusedBeforeAnyCommand) {
  const struct {
    const char* what;
    QLineEdit* TFNetCfgDlg::*edit;
    const char* value;
  } cases[] = {{"mask with a hole", &TFNetCfgDlg::EdtSubMark, "255.0.255.0"},
               {"mask zero", &TFNetCfgDlg::EdtSubMark, "0.0.0.0"},
               {"address with an option", &TFNetCfgDlg::EdtDevIP, "--help"},
               {"address out of range", &TFNetCfgDlg::EdtDevIP, "192.168.1.300"},
               {"gateway with a second command", &TFNetCfgDlg::EdtGateway, "1.2.3.4; reboot"},
               {"dns name", &TFNetCfgDlg::EdtDNS1, "dns.example"}};
  for (const auto& c : cases) {
    auto dlg = Open();
    (dlg.get()->*c.edit)->setText(QString::fromUtf8(c.value));
    dlg->BtnOKClick();
    EXPECT_FALSE(dlg->Busy()) << c.what;
    EXPECT_TRUE(dlg->BtnOK->isEnabled()) << c.what;
    EXPECT_EQ(dlg->result(), 0) << c.what;
    EXPECT_FALSE(dlg->lblMsg->text().isEmpty()) << c.what;
    EXPECT_TRUE(WriteCalls().empty()) << c.what;
  }
}

// The modify still runs and the failing up is the second write; the dialog still closes as
// accepted but shows the failure message.
TEST_F(NetCfgDlgTest, AFailingConnectionUpGivesSetCfgFail) {
  qputenv("FAKE_NMCLI_UP_FAIL", "1");
  auto dlg = Open();
  dlg->EdtDevIP->setText("192.168.1.21");
  dlg->BtnOKClick();
  ASSERT_TRUE(WaitEvents([&] { return dlg->result() == QDialog::Accepted; }));
  EXPECT_EQ(messages_, QStringList{"Failed to apply the settings."});
  EXPECT_EQ(WriteCalls().size(), 2u);
}

TEST_F(NetCfgDlgTest, ReadOnlyWithoutNmcliOrPermission) {
  // Any answer but yes for the modify permission makes the dialog read-only while still filling
  // its fields.
  qputenv("FAKE_NMCLI_PERM", "auth");
  {
    auto dlg = Open();
    EXPECT_TRUE(dlg->ReadOnly());
    EXPECT_EQ(dlg->EdtDevIP->text(), "192.168.1.20");  // shown, not editable
    EXPECT_TRUE(dlg->EdtDevIP->isReadOnly());
    EXPECT_FALSE(dlg->BtnOK->isEnabled());
    EXPECT_TRUE(dlg->lblMsg->text().contains("read-only"));
  }
  // With PATH naming only a folder that holds no nmcli, the dialog finds no connections, and
  // clicking OK must not start any work.
  qputenv("PATH", QByteArray::fromStdString(dir_.str() + "/empty"));
  auto dlg = Open();
  EXPECT_TRUE(dlg->ReadOnly());
  EXPECT_EQ(dlg->cbNetAdapter->count(), 0);
  EXPECT_FALSE(dlg->BtnOK->isEnabled());
  EXPECT_TRUE(dlg->lblMsg->text().contains("nmcli"));
  dlg->BtnOKClick();
  EXPECT_FALSE(dlg->Busy());
}

}  // namespace
