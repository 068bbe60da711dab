// The device configuration dialog driven through its handlers (no exec())
// against the simulator: applies and their refusals through the pages, the
// page rules a user meets, closing while the player floods level reports,
// and, with VZ_SCREENSHOT_DIR set, a picture of every page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "DevSetup_MD.h"
#include "DevSetup_Net.h"
#include "DevSetup_Rec.h"
#include "DevSetup_Time.h"
#include "DevSetup_User.h"
#include "DevSetup_Video.h"
#include "DevSetup_WiFi.h"
#include "DevSetup_Email.h"
#include "DevSetup_Hide.h"
#include "DevSetup_Sys.h"
#include "DevSim.h"
#include "NetApiGuard.h"
#include "ReturnsWithin.h"
#include "SdkLang.h"
#include "TestEnv.h"
#include "WaitEvents.h"
#include "class_DspPresenter.h"
#include "class_FDevSetupDlg.h"
#include "class_FFullScreenPlay.h"
#include <QMouseEvent>
#include "class_FDevSetup_Area.h"
#include "vzSDK.h"
#include "vz_fields.h"
#include "vz_protocol.h"
#include "vz_users.h"

namespace {

using vzsdk::TFDevSetupDlg;

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  return vztest::WaitEvents(done, std::chrono::milliseconds(ms));
}

// Lets a unique_ptr release a player handle through vzNet_Free, both for the fixture's player and
// for extra players a test opens.
struct PlayerDeleter {
  void operator()(vzNetPlayer_* h) const { vzNet_Free(h); }
};
using Player = std::unique_ptr<vzNetPlayer_, PlayerDeleter>;

// Each test gets a fresh simulator whose state lives in its own temporary directory, plus one
// player connected to it as admin and already playing.
class DevSetupDlg : public ::testing::Test {
 protected:
  // Order matters here: the simulator and its web server start before the player connects, and the
  // handle goes into player_ right after Init so it is freed even if a later ASSERT ends SetUp
  // early. Language 2 is the one the tests' English texts such as "succeeded" and "failed" are
  // written for.
  void SetUp() override {
    vzsim::SimOptions o;
    o.stateDir = dir_.str();
    sim_ = std::make_unique<vzsim::DevSim>(o);
    ASSERT_TRUE(sim_->Start()) << sim_->Error();
    ASSERT_TRUE(sim_->StartHttp()) << sim_->Error();
    vzNetHandle h = nullptr;
    ASSERT_EQ(vzNet_Init(&h, devNone, 0, 0, 0, 0), 1);
    player_.reset(h);
    ASSERT_EQ(vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", sim_->Port(0), 5000), 1);
    ASSERT_EQ(vzNet_Play(h, 1, 1, 0), 1);
    vzsdk::SdkSelectLanguage(2);
  }

  // The player object behind the handle, which the dialog is built on and whose display list and
  // hooks the tests inspect.
  TAxPlay& Play() { return *vz::api::PlayerOf(player_.get()); }

  // Message boxes are captured into boxes_ instead of being shown, and every confirmation is
  // answered yes, so no handler waits on a modal window.
  std::unique_ptr<TFDevSetupDlg> Dialog() {
    auto d = std::make_unique<TFDevSetupDlg>(Play());
    d->ShowBox = [this](const QString& t) { boxes_.push_back(t); };
    d->AskOk = [](const QString&) { return true; };
    return d;
  }
  // A failed wait records a fatal failure but returns only from this helper, so the calling test
  // carries on with its next line.
  static void Idle(TFDevSetupDlg& d) { ASSERT_TRUE(WaitFor([&] { return !d.Busy(); })); }

  // Filters device 0's journal down to the listed commands, keeping their order and any repeats;
  // because the listed values are distinct, each journal entry adds at most once.
  std::vector<uint32_t> Sets() const {
    std::vector<uint32_t> out;
    for (const auto& e : sim_->Journal(0)) {
      for (uint32_t set : {17u, 31u, 33u, 35u, 38u, 40u, 42u, 44u, 46u, 48u, 50u, 52u, 56u, 58u, 60u, 62u}) {
        if (e.cmd == set) out.push_back(e.cmd);
      }
    }
    return out;
  }

  // Declared before sim_ so it is built first and destroyed last: members go in reverse order,
  // player_ first, then sim_, then this directory.
  vztest::TempDir dir_;
  std::unique_ptr<vzsim::DevSim> sim_;
  Player player_;
  // Every text passed to ShowBox, in order; tests count and read it.
  std::vector<QString> boxes_;
};

TEST_F(DevSetupDlg, NetworkPageAppliesAndARefusalKeepsTheDeviceCopy) {
  auto d = Dialog();
  Idle(*d);
  vzsdk::TDevSetup_Net& n = *d->PageNet;
  d->NavClick(TFDevSetupDlg::pgNetCfg);
  EXPECT_EQ(n.EdtModel->text(), QStringLiteral("IPC-C100"));
  n.EdtDevName->setText(QStringLiteral("Porch"));
  n.ChkDDNS->setChecked(false);  // unticking DDNS sends the flag 0
  n.EdtGateway->setText(QStringLiteral("300.1.1.1"));
  // Clears the journal so Sets() afterwards sees only what this apply sends.
  sim_->ClearJournal(0);
  n.BtnAppleDevInfoClick();
  // The out-of-range gateway is caught before any exchange starts, so the dialog never turns busy
  // and nothing reaches the device.
  EXPECT_FALSE(d->Busy());  // refused locally: nothing runs
  EXPECT_TRUE(Sets().empty());
  // The dialog is never shown in this test, so focus can only be checked when it is visible.
  EXPECT_TRUE(n.EdtGateway->hasFocus() || !d->isVisible());
  EXPECT_FALSE(d->LblMsg->text().isEmpty());

  n.EdtGateway->setText(QStringLiteral("10.0.0.254"));
  n.BtnAppleDevInfoClick();
  Idle(*d);
  // A single apply sends both records, the device info first and the network record second.
  EXPECT_EQ(Sets(), (std::vector<uint32_t>{vz::kCmdSetDevInfo, vz::kCmdSetNetCfg}));
  const vz::TDevCfg stored = sim_->Config<vz::TDevCfg>(0);
  EXPECT_EQ(vz::GetStrField(stored.DevInfo.DevName), "Porch");
  EXPECT_EQ(stored.Net.DdnsActive, 0);
  EXPECT_EQ(vz::GetStrField(d->Copies().Dev.Net.Gateway), "10.0.0.254");
  EXPECT_TRUE(d->LblMsg->text().endsWith(QStringLiteral("succeeded"))) << d->LblMsg->text().toStdString();

  // The device refuses the network record: the device copy keeps what the
  // device holds and the page applies again once the device takes it.
  const vz::TNetCfg before = d->Copies().Dev.Net;
  // Device 0 now answers the network set command with a zero result; the device info set is not
  // faulted.
  sim_->SetFault(0, vzsim::Fault::ResultZero, 0, vz::kCmdSetNetCfg);
  n.EdtGateway->setText(QStringLiteral("10.0.0.1"));
  n.BtnAppleDevInfoClick();
  Idle(*d);
  EXPECT_TRUE(d->LblMsg->text().endsWith(QStringLiteral("failed")));
  // Compared byte for byte, so every field of the device copy, padding included, must be unchanged
  // by the refused apply.
  EXPECT_EQ(std::memcmp(&before, &d->Copies().Dev.Net, sizeof before), 0);
  // The edit copy still holds the typed gateway, which is why the next click resends it without
  // retyping.
  EXPECT_EQ(vz::GetStrField(d->Copies().Edit.Net.Gateway), "10.0.0.1");
  sim_->SetFault(0, vzsim::Fault::None);
  n.BtnAppleDevInfoClick();
  Idle(*d);
  EXPECT_EQ(vz::GetStrField(sim_->Config<vz::TDevCfg>(0).Net.Gateway), "10.0.0.1");
  // The message line clears itself.
  EXPECT_TRUE(WaitFor([&] { return d->LblMsg->text().isEmpty(); }, 10000));
}

// The simulator starts with three accounts; names are compared case for case, so "operator"
// collides with the existing entry.
TEST_F(DevSetupDlg, UsersAddDuplicateDeleteAndTheTwentyFirst) {
  auto d = Dialog();
  Idle(*d);
  vzsdk::TDevSetup_User& u = *d->PageUser;
  d->NavClick(TFDevSetupDlg::pgUserCfg);
  ASSERT_EQ(u.lvUser->topLevelItemCount(), 3);
  u.BtnUserAddClick();
  u.EdtUserName->setText(QStringLiteral("operator"));  // exists, same case
  u.EdtUserPsd->setText(QStringLiteral("x"));
  // The duplicate is refused with one message naming the account, and nothing is added.
  u.BtnUserSaveClick();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].contains(QStringLiteral("operator")));
  u.EdtUserName->setText(QStringLiteral("night"));
  u.BtnUserSaveClick();
  EXPECT_EQ(u.lvUser->topLevelItemCount(), 4);
  // Deleting the second of four leaves the others moved up.
  u.lvUser->setCurrentItem(u.lvUser->topLevelItem(1));
  u.BtnUserDeleteClick();
  const vz::TUserCfg& e = d->Copies().Edit.User;
  ASSERT_EQ(vz::UserCount(e), 3);
  EXPECT_EQ(vz::GetStrField(e.Users[1].Name), "guest");
  EXPECT_EQ(vz::GetStrField(e.Users[2].Name), "night");
  sim_->ClearJournal(0);
  u.BtnAppleUserCfgClick();
  Idle(*d);
  EXPECT_EQ(Sets(), (std::vector<uint32_t>{vz::kCmdSetUserCfg}));
  // After the apply the device holds "night" at index 2, the same place as in the edit copy.
  EXPECT_EQ(vz::UserFind(sim_->Config<vz::TDevCfg>(0).User, "night"), 2);
  // Up to 20 accounts; the 21st is refused with a message.
  for (int i = 0; vz::UserCount(d->Copies().Edit.User) < 20; ++i) {
    u.BtnUserAddClick();
    u.EdtUserName->setText(QStringLiteral("u%1").arg(i));
    u.EdtUserPsd->setText(QStringLiteral("p"));
    u.BtnUserSaveClick();
  }
  u.BtnUserAddClick();
  u.EdtUserName->setText(QStringLiteral("one-more"));
  u.EdtUserPsd->setText(QStringLiteral("p"));
  u.BtnUserSaveClick();
  EXPECT_EQ(vz::UserCount(d->Copies().Edit.User), 20);
  // The refused twenty-first save leaves the page in add mode with its fields still filled.
  EXPECT_EQ(u.State(), vzsdk::TDevSetup_User::usAdd);
}

// The device's accepted date range ends before this date, so the apply reports failure and no
// set-time command is journaled.
TEST_F(DevSetupDlg, TimeOutsideTheDeviceRangeIsRefusedWithoutSending) {
  auto d = Dialog();
  Idle(*d);
  vzsdk::TDevSetup_Time& t = *d->PageTime;
  d->NavClick(TFDevSetupDlg::pgTimeCfg);
  t.RBSetTime->setChecked(true);
  // The date and time only matter with the set-time radio chosen, hence it is ticked first.
  t.dtDate->setDate(QDate(2037, 1, 1));
  t.dtTime->setTime(QTime(0, 0));
  sim_->ClearJournal(0);
  t.BtnAppleTimeCfgClick();
  Idle(*d);
  EXPECT_TRUE(d->LblMsg->text().endsWith(QStringLiteral("failed")));
  for (const auto& e : sim_->Journal(0)) EXPECT_NE(e.cmd, static_cast<uint32_t>(vz::kCmdSetTime));
}

TEST_F(DevSetupDlg, VideoPageClampsPresetsAndSendsColoursPastAPage) {
  auto d = Dialog();
  Idle(*d);
  vzsdk::TDevSetup_Video& v = *d->PageVideo;
  d->NavClick(TFDevSetupDlg::pgVideoCfg);
  // The device offers 1920x1080, 1280x720 and 640x480, largest first.
  ASSERT_GE(v.cbStandard->count(), 2);
  EXPECT_EQ(v.cbStandard->itemText(0), QStringLiteral("V1920x1080"));
  EXPECT_LT(v.cbStandard->findText(QStringLiteral("V1280x720")), v.cbStandard->findText(QStringLiteral("V640x480")));
  v.EdtBitRate->setText(QStringLiteral("777"));
  v.cbStandard->setCurrentIndex(v.cbStandard->findText(QStringLiteral("V1920x1080")));
  // No bitrate preset exists for 1920x1080, so switching to it leaves the typed 777 in place.
  EXPECT_EQ(v.EdtBitRate->text(), QStringLiteral("777"));  // no preset for this size
  v.EdtBitRate->setText(QStringLiteral("9000"));
  // Leaving the edit clamps it: 9000 becomes 4096, and the record stores the value in units of
  // 1024, so 4096 x 1024.
  v.BitRateExit(v.EdtBitRate);
  EXPECT_EQ(v.EdtBitRate->text(), QStringLiteral("4096"));
  EXPECT_EQ(d->Copies().Edit.Video.BitRate, 4096 * 1024);
  v.EdtBitRate->setText(QStringLiteral("50"));
  v.BitRateExit(v.EdtBitRate);
  // The lower bound is 128, so 50 is raised to it.
  EXPECT_EQ(v.EdtBitRate->text(), QStringLiteral("128"));
  v.PresetClick(vzsdk::vpNetwork);
  EXPECT_EQ(d->Copies().Edit.Video.FrameRate, 30);
  // 393216 is 384 x 1024, the sub-stream rate the network preset writes.
  EXPECT_EQ(d->Copies().Edit.Video.SubBitRate, 393216);

  // Double-clicking the preview opens the full-screen player beside it.
  ASSERT_EQ(Play().DspList().size(), 1u);
  // A synthetic double click on the preview panel, delivered straight to it with sendEvent.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(v.PnlVideoCfg, &dbl);
  auto* full = d->findChild<vzsdk::TFFullScreenPlay*>();
  ASSERT_NE(full, nullptr);
  // The full-screen window adds a second display to the player, and closing it removes that
  // display again.
  EXPECT_EQ(Play().DspList().size(), 2u);
  full->reject();
  EXPECT_TRUE(WaitFor([&] { return d->findChild<vzsdk::TFFullScreenPlay*>() == nullptr; }));
  EXPECT_EQ(Play().DspList().size(), 1u);
  // Another page takes the preview away.
  d->NavClick(TFDevSetupDlg::pgUserCfg);
  // Leaving the video page drops its preview, so the player has no display until the page is shown
  // again.
  EXPECT_TRUE(Play().DspList().empty());
  d->NavClick(TFDevSetupDlg::pgVideoCfg);

  // Brightness is set and the colour defaults applied first, so the tracked sent value starts at
  // 128 before the journal is cleared.
  v.TBBrightness->setValue(128);
  v.BtnColorDefaultClick();
  Idle(*d);
  sim_->ClearJournal(0);
  v.TBBrightness->setValue(135);
  // Right after the first move the last sent brightness still reads 128; after the second it reads
  // 139, and the device ends up holding 139.
  EXPECT_EQ(v.ColorsSent()[0], 128);
  v.TBBrightness->setValue(139);
  EXPECT_EQ(v.ColorsSent()[0], 139);
  Idle(*d);
  EXPECT_TRUE(WaitFor([&] { return sim_->Config<vz::TDevCfg>(0).Video.Brightness == 139; }));
}

TEST_F(DevSetupDlg, MotionPeriodOrderAndRecordingModeLeavingSchedule) {
  auto d = Dialog();
  Idle(*d);
  vzsdk::TDevSetup_MD& m = *d->PageMD;
  d->NavClick(TFDevSetupDlg::pgMDCfg);
  // Setting the start after the end swaps them, so 22:00 to 06:00 becomes 06:00 to 22:00 in both
  // the editors and the record hours.
  m.dtMDStart->setTime(QTime(22, 0));
  m.dtMDEnd->setTime(QTime(6, 0));
  EXPECT_EQ(m.dtMDStart->time(), QTime(6, 0));
  EXPECT_EQ(m.dtMDEnd->time(), QTime(22, 0));
  EXPECT_EQ(d->Copies().Edit.MD.StartHour, 6);
  EXPECT_EQ(d->Copies().Edit.MD.EndHour, 22);

  // The editor stays inside its panel and at least 32 x 32; the record takes
  // it in main-stream pixels (panel 352 x 240, picture 1280 x 720).
  m.ChkMD->setChecked(true);
  // A 10 x 10 rectangle above and left of the panel grows to 32 x 32 and is moved to the origin.
  m.Area->Place(QRect(-50, -50, 10, 10));
  EXPECT_EQ(m.Area->geometry(), QRect(0, 0, 32, 32));
  // The rectangle overhangs the 352 x 240 panel, so it is moved back inside at x 264, y 180 with
  // its size kept.
  m.Area->Place(QRect(340, 230, 88, 60));
  EXPECT_EQ(m.Area->geometry(), QRect(352 - 88, 240 - 60, 88, 60));
  m.Change();
  const vz::TMDCfg& md = d->Copies().Edit.MD;
  EXPECT_EQ(md.Active, 1);
  // Scaling to 1280 x 720: left 264 x 1280 / 352 = 960, the right edge at 352 maps to 1280, and
  // the bottom at 240 maps to 720.
  EXPECT_EQ(md.Left, 960);
  EXPECT_EQ(md.Right, 1280);
  EXPECT_EQ(md.Bottom, 720);
  EXPECT_EQ(md.FracValid, 1);  // the device is above "V2.116"
  // The fractional right edge is 352 / 352, exactly 1.
  EXPECT_FLOAT_EQ(md.FracRight, 1.0f);

  vzsdk::TDevSetup_Rec& r = *d->PageRec;
  d->NavClick(TFDevSetupDlg::pgRec);
  r.cbRecMode->setCurrentIndex(vzsdk::TDevSetup_Rec::kScheduleMode);
  for (auto& day : r.Chk) {
    for (QCheckBox* c : day) c->setChecked(true);
  }
  // Changing away from schedule mode unticks every box and disables every period in the edit
  // record.
  r.cbRecMode->setCurrentIndex(1);
  int checked = 0;
  for (auto& day : r.Chk) {
    for (QCheckBox* c : day) checked += c->isChecked();
  }
  EXPECT_EQ(checked, 0);
  for (const auto& day : d->Copies().Edit.Rec.Schedule) {
    for (const auto& p : day) EXPECT_EQ(p.Enabled, 0);
  }
}

TEST_F(DevSetupDlg, ClosingDuringALevelFloodReturnsAtOnce) {
  auto d = Dialog();
  Idle(*d);
  d->NavClick(TFDevSetupDlg::pgAudioCfg);
  TFDevSetupDlg* dlg = d.get();
  // Both hooks capture the raw dialog pointer, so they must be cleared before the dialog is
  // destroyed or a late report would reach freed memory.
  Play().SetOnStatus([dlg](TAxPlay&, const uint8_t* b, uint32_t n) { dlg->StatusReport(b, n); });
  Play().SetOnAudioRaw([dlg](TAxPlay&, const uint8_t* b, uint32_t n) { dlg->AudioReport(b, n); });
  // Two flooding threads besides the player's own reports.
  std::atomic<bool> stop{false};
  std::vector<std::thread> flood;
  for (int t = 0; t < 2; ++t) {
    flood.emplace_back([&, t] {
      // The same fixed status report and a constant audio block from each thread, filled with 0 in
      // one thread and 50 in the other.
      uint8_t status[8] = {0, 0, 0, 0, 40, 0, 0, 0};
      std::vector<uint8_t> pcm(1024, static_cast<uint8_t>(t * 50));
      while (!stop.load()) {
        dlg->StatusReport(status, sizeof status);
        dlg->AudioReport(pcm.data(), static_cast<uint32_t>(pcm.size()));
      }
    });
  }
  // Waits until the meters have been repainted a few times, so the flood is known to be reaching
  // the dialog.
  ASSERT_TRUE(WaitFor([&] { return dlg->MeterUpdates() > 5; }));
  stop = true;
  for (auto& t : flood) t.join();
  // Closing as the export does: the hooks go (each setter waits for a hook in
  // progress), then the dialog; posted repaints never block either.
  EXPECT_TRUE(vztest::ReturnsWithin(
      [&] {
        Play().SetOnStatus(nullptr);
        Play().SetOnAudioRaw(nullptr);
      },
      std::chrono::seconds(10)));
  d->close();
  d.reset();
  QApplication::processEvents();
  // Once the dialog is gone and posted events are handled, no thread named "vzSDK devsetup" may
  // remain.
  EXPECT_EQ(vztest::ThreadsNamed("vzSDK devsetup"), 0);
}

TEST_F(DevSetupDlg, WiFiSurveyOnTheWorkerAndKeyLengths) {
  auto d = Dialog();
  Idle(*d);
  vzsdk::TDevSetup_WiFi& w = *d->PageWiFi;
  d->NavClick(TFDevSetupDlg::pgWiFiCfg);
  // Opening this page starts a read of the Wi-Fi record, so the page is waited on before the
  // survey.
  Idle(*d);  // the record is read from the device
  w.BtnWIFISearchClick();
  EXPECT_TRUE(d->Busy());
  // While the survey runs the page control is disabled and is enabled again when the dialog is
  // idle.
  EXPECT_FALSE(d->PC->isEnabled());  // one exchange at a time, the page waits
  Idle(*d);
  EXPECT_TRUE(d->PC->isEnabled());
  ASSERT_GT(w.lvWifi->topLevelItemCount(), 0);
  w.lvWifi->setCurrentItem(w.lvWifi->topLevelItem(0));
  // Selecting a survey row copies its first column into the station SSID.
  EXPECT_EQ(w.EdtSTASSID->text(), w.lvWifi->topLevelItem(0)->text(0));

  w.ChkWiFi->setChecked(true);
  w.rbSTA->setChecked(true);
  w.cbWifiEncryptType->setCurrentIndex(vzsdk::weWEP);
  // A 12-character WEP key is refused locally with a key length message; 13 characters are
  // accepted.
  w.EdtWifiKey->setText(QString(12, QLatin1Char('k')));
  sim_->ClearJournal(0);
  w.BtnAppleWiFiCfgClick();
  EXPECT_FALSE(d->Busy());
  EXPECT_TRUE(Sets().empty());
  EXPECT_TRUE(d->LblMsg->text().contains(QStringLiteral("key length")));
  w.EdtWifiKey->setText(QString(13, QLatin1Char('k')));
  const vz::TWiFiCfg before = d->Copies().Dev.WiFi;
  sim_->SetFault(0, vzsim::Fault::ResultZero, 0, vz::kCmdSetWiFiCfg);
  w.BtnAppleWiFiCfgClick();
  Idle(*d);
  // Refused: the device copy is what the device has, not what was typed.
  EXPECT_EQ(std::memcmp(&before, &d->Copies().Dev.WiFi, sizeof before), 0);
  sim_->SetFault(0, vzsim::Fault::None);
  w.BtnAppleWiFiCfgClick();
  Idle(*d);
  // The journal was last cleared before the refused apply, so both the refused and the accepted
  // set appear.
  EXPECT_EQ(Sets(), (std::vector<uint32_t>{vz::kCmdSetWiFiCfg, vz::kCmdSetWiFiCfg}));
  EXPECT_EQ(vz::GetStrField(sim_->Config<vz::TDevCfg>(0).WiFi.StaKey), std::string(13, 'k'));
  w.cbWifiEncryptType->setCurrentIndex(vzsdk::weWPA);
  // Under WPA the key edit is limited to 63 characters, so 64 typed characters keep 63.
  w.EdtWifiKey->setText(QString(64, QLatin1Char('k')));  // the edit keeps 63
  EXPECT_EQ(w.EdtWifiKey->text().size(), 63);
}

TEST_F(DevSetupDlg, FirmwareUploadChecksTheImageAndShowsProgress) {
  auto d = Dialog();
  Idle(*d);
  vzsdk::TDevSetup_Sys& s = *d->PageSys;
  d->NavClick(TFDevSetupDlg::pgSysManage);
  // Writes a test image of the given size whose first four bytes hold the magic value in native
  // byte order, and returns its path.
  auto image = [&](const char* name, uint32_t magic, std::size_t size) {
    std::string bytes(size, 'f');
    std::memcpy(bytes.data(), &magic, 4);
    vztest::WriteFileBytes(dir_ / name, bytes);
    return QString::fromStdString((dir_ / name).string());
  };
  sim_->ClearJournal(0);
  s.EdtImgFile->setText(image("bad.bin", 0x11223344u, 1000));
  s.BtnUploadImgClick();
  Idle(*d);
  EXPECT_TRUE(d->LblMsg->text().endsWith(QStringLiteral("failed")));
  // An image with the wrong leading bytes fails before any firmware begin command is sent.
  for (const auto& e : sim_->Journal(0)) EXPECT_NE(e.cmd, static_cast<uint32_t>(vz::kCmdFirmwareBegin));
  s.EdtImgFile->setText(image("good.img", 0x4D475A80u, 100000));
  s.BtnUploadImgClick();
  Idle(*d);
  EXPECT_TRUE(d->LblMsg->text().contains(QStringLiteral("succeeded")));
  // A completed upload leaves the progress bar at 1000, and the simulator records the upload as
  // complete.
  EXPECT_EQ(s.pbUpload->value(), 1000);
  EXPECT_EQ(sim_->LastUploadState(0), vzsim::UploadState::Complete);
}

TEST_F(DevSetupDlg, MotionApplyTurnsRecordingOnAlarmAndEmailRecipientsAreNeverCut) {
  auto d = Dialog();
  Idle(*d);
  d->NavClick(TFDevSetupDlg::pgRec);
  // Recording mode 1 is chosen first, so the motion apply has a recording mode to change.
  d->PageRec->cbRecMode->setCurrentIndex(1);
  vzsdk::TDevSetup_MD& m = *d->PageMD;
  d->NavClick(TFDevSetupDlg::pgMDCfg);
  m.ChkMD->setChecked(true);
  m.ChkMDRec->setChecked(true);
  sim_->ClearJournal(0);
  m.BtnAppleMDCfgClick();
  Idle(*d);
  // With recording on alarm ticked, one motion apply also sends the recording and alarm records in
  // this order, and the device's recording mode becomes 3.
  EXPECT_EQ(Sets(), (std::vector<uint32_t>{vz::kCmdSetMDCfg, vz::kCmdSetRecCfg, vz::kCmdSetAlmCfg}));
  EXPECT_EQ(sim_->Config<vz::TDevCfg>(0).Rec.Mode, 3);
  EXPECT_EQ(sim_->Config<vz::TDevCfg>(0).MD.Active, 1);

  vzsdk::TDevSetup_Email& e = *d->PageEmail;
  d->NavClick(TFDevSetupDlg::pgEmail);
  e.EdtSender->setText(QStringLiteral("cam@example.org"));
  e.EdtSmtp->setText(QStringLiteral("smtp.example.org"));
  e.EdtSmtpUser->setText(QStringLiteral("cam"));
  e.EdtSmtpPsd->setText(QStringLiteral("pw"));
  QStringList many;
  for (int i = 0; i < 30; ++i) many << QStringLiteral("someone%1@example.org").arg(i);
  e.MemoRecipients->setPlainText(many.join(QLatin1Char('\n')));
  sim_->ClearJournal(0);
  e.BtnAppleEmailClick();
  EXPECT_FALSE(d->Busy());
  EXPECT_TRUE(Sets().empty());
  // Thirty recipients do not fit the record, so the apply is refused locally with a too long
  // message instead of cutting the list.
  EXPECT_TRUE(d->LblMsg->text().contains(QStringLiteral("too long")));
  e.MemoRecipients->setPlainText(QStringLiteral("a@b.cd\ne@f.gh"));
  e.BtnAppleEmailClick();
  Idle(*d);
  // Recipients typed one per line are stored joined with '/'.
  EXPECT_EQ(vz::GetStrField(sim_->Config<vz::TDevCfg>(0).Email.Recipients), "a@b.cd/e@f.gh");
  // The test mail goes through the device's web server after the apply.
  ASSERT_TRUE(e.BtnSmtpTest->isVisibleTo(&e));  // the device is above "V2.116"
  // Cleared so the single message expected comes from the test mail alone.
  boxes_.clear();
  e.BtnSmtpTestClick();
  Idle(*d);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], d->Msg("CmdSendSucceed", QString()));
}

TEST_F(DevSetupDlg, TheExportRefusesOperatorsAndOtherThreads) {
  vzNetHandle h = nullptr;
  ASSERT_EQ(vzNet_Init(&h, devNone, 0, 0, 0, 0), 1);
  Player op(h);
  ASSERT_EQ(vzNet_Connect(h, "operator", "operator", "127.0.0.1", "127.0.0.1", sim_->Port(0), 5000), 1);
  // An operator login is refused: the call returns 0 and no setup dialog exists among the
  // top-level widgets.
  EXPECT_EQ(vzNet_ShowDeviceConfig(h, 2, 0), 0);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TFDevSetupDlg*>(w), nullptr);
  std::atomic<int> result{-1};
  // The admin player is refused too when the call comes from a thread other than the one running
  // the tests.
  std::thread t([&] { result = vzNet_ShowDeviceConfig(player_.get(), 2, 0); });
  t.join();
  EXPECT_EQ(result.load(), 0);
}

// Does nothing unless VZ_SCREENSHOT_DIR is set and non-empty; otherwise saves a grab of the widget
// into that directory.
void Shoot(QWidget& w, const QString& name) {
  const char* dir = std::getenv("VZ_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') return;
  w.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

TEST_F(DevSetupDlg, EveryPageShows) {
  // Runs once in language 2, then in language 0, each time with a fresh dialog that is actually
  // shown.
  for (int lang : {2, 0}) {
    vzsdk::SdkSelectLanguage(lang);
    auto d = Dialog();
    d->show();
    Idle(*d);
    for (int page = 0; page < TFDevSetupDlg::pgCount; ++page) {
      // Pages with no navigation button are skipped.
      if (d->NavButtons[page] == nullptr) continue;
      d->NavClick(page);
      Idle(*d);
      if (page == TFDevSetupDlg::pgHideArea) {
        d->PageHide->ChkHideArea->setChecked(true);
        d->PageHide->Area->Place(QRect(120, 60, 110, 80));
      }
      if (page == TFDevSetupDlg::pgMDCfg) {
        d->PageMD->ChkMD->setChecked(true);
        d->PageMD->Area->Place(QRect(180, 110, 120, 90));
      }
      if (page == TFDevSetupDlg::pgVideoCfg || page == TFDevSetupDlg::pgHideArea || page == TFDevSetupDlg::pgMDCfg) {
        // The live picture reaches the page's panel.
        QWidget* panel = page == TFDevSetupDlg::pgVideoCfg  ? d->PageVideo->PnlVideoCfg
                         : page == TFDevSetupDlg::pgHideArea ? d->PageHide->PnlHideAreaCfg
                                                              : d->PageMD->PnlMDCfg;
        // Waits until the presenter has a layer on the panel's native window, then for more than
        // ten further flushes; the result of the second wait is ignored, so a slow presenter only
        // delays the screenshot.
        EXPECT_TRUE(WaitFor([&] { return vz::TDspPresenter::LayerCount(panel->winId()) > 0; }, 15000)) << page;
        const uint64_t flushes = vz::TDspPresenter::FlushCount();
        WaitFor([&] { return vz::TDspPresenter::FlushCount() > flushes + 10; }, 10000);
      } else {
        QApplication::processEvents();
      }
      EXPECT_EQ(d->CurrentPage(), page);
      const QString lang2 = lang == 2 ? QStringLiteral("en") : QStringLiteral("cn");
      // File names look like devsetup_en_03.png; the language 0 pass saves only the network and
      // hide area pages.
      if (lang == 2 || page == TFDevSetupDlg::pgNetCfg || page == TFDevSetupDlg::pgHideArea)
        Shoot(*d, QStringLiteral("devsetup_%1_%2.png").arg(lang2).arg(page, 2, 10, QLatin1Char('0')));
    }
    d->close();
  }
  // Restores language 2 so later tests again meet the English texts they compare against.
  vzsdk::SdkSelectLanguage(2);
}

}  // namespace

int main(int argc, char** argv) {
  vztest::TempDir dir(vztest::ShortTempRoot());
  vztest::SendSoundToFile(dir.path());
  // Points the SDK home and the per-user config location into the temporary directory, so tests
  // write no settings elsewhere.
  setenv("VZ_HOME", dir.str().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  // The QApplication must exist before any widget is made, so it is created before the tests run.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
