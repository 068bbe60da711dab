// The configuration pages' applies against the simulated device: what each
// sends and in which order (the device's command journal), what the device
// then stores, and the refused set, after which the device copy is
// unchanged and the page applies again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DevSetupApply.h"
#include "DevSim.h"
#include "NetApiGuard.h"
#include "SdkTime.h"
#include "TestEnv.h"
#include "WaitUntil.h"
#include "vzSDK.h"
#include "vz_fields.h"
#include "vz_protocol.h"
#include "vz_users.h"
#include "vz_values.h"

namespace {

using namespace vzsdk;

// Frees the handle with `vzNet_Free` when `player_` is reset or destroyed.
struct PlayerDeleter {
  void operator()(vzNetPlayer_* h) const { vzNet_Free(h); }
};
using Player = std::unique_ptr<vzNetPlayer_, PlayerDeleter>;

// Only commands that change the device, including the start of a firmware upload, count as sets;
// every other journal entry is left out of `Sets()`.
bool IsSetCmd(uint32_t cmd) {
  switch (cmd) {
    case vz::kCmdSetTime: case vz::kCmdSetDevInfo: case vz::kCmdSetUserCfg: case vz::kCmdSetNetCfg:
    case vz::kCmdSetWiFiCfg: case vz::kCmdSetVideoCfg: case vz::kCmdSetAudioCfg: case vz::kCmdSetHideAreaCfg:
    case vz::kCmdSetMDCfg: case vz::kCmdSetDiDoCfg: case vz::kCmdSetAlmCfg: case vz::kCmdSetRs485Cfg:
    case vz::kCmdSetRecCfg: case vz::kCmdSetFTPCfg: case vz::kCmdSetEmailCfg: case vz::kCmdSetP2PCfg:
    case vz::kCmdFirmwareBegin:
      return true;
    default:
      return false;
  }
}

// Compares the raw bytes of a whole record, so every field, string buffers included, must match
// byte for byte.
template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class DevSetupApply : public ::testing::Test {
 protected:
  // Starts a simulator of the given model, connects as admin, and takes the device's configuration
  // as both the confirmed copy (`Dev`) and the working copy (`Edit`). The journal is then cleared
  // so that the connect traffic is not counted in `Sets()`.
  void Start(const char* model) {
    vzsim::SimOptions o;
    o.stateDir = dir_.str();
    o.model = model;
    sim_ = std::make_unique<vzsim::DevSim>(o);
    ASSERT_TRUE(sim_->Start()) << sim_->Error();
    vzNetHandle h = nullptr;
    ASSERT_EQ(vzNet_Init(&h, devNone, 0, 0, 0, 0), 1);
    player_.reset(h);
    ASSERT_EQ(vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", sim_->Port(0), 5000), 1);
    c_.Dev = vz::api::PlayerOf(h)->Cfg();
    c_.Edit = c_.Dev;
    sim_->ClearJournal(0);
  }
  // Every test runs against the "ipc" model unless a subclass such as `DevSetupApplyDvr` overrides
  // `SetUp`.
  void SetUp() override { Start("ipc"); }

  vz::IPlay& Play() { return *vz::api::PlayerOf(player_.get()); }

  // The set commands the device received since the journal was cleared.
  std::vector<uint32_t> Sets() const {
    std::vector<uint32_t> out;
    for (const auto& e : sim_->Journal(0)) {
      if (IsSetCmd(e.cmd)) out.push_back(e.cmd);
    }
    return out;
  }
  std::vector<uint8_t> LastPacket(uint32_t cmd) const {
    // Later entries overwrite earlier ones, so the last packet of that command is returned, or an
    // empty vector when there is none.
    std::vector<uint8_t> p;
    for (const auto& e : sim_->Journal(0)) {
      if (e.cmd == cmd) p = e.packet;
    }
    return p;
  }

  // Holds the simulator's state, given to it as `stateDir`.
  vztest::TempDir dir_;
  std::unique_ptr<vzsim::DevSim> sim_;
  // Declared after `sim_`, so it is destroyed first: the handle is freed while the simulator is
  // still running.
  Player player_;
  // `Dev` is the configuration as the device last confirmed it; `Edit` is what the pages change
  // before an apply.
  TDevSetupCopies c_;
};

// One page: how the user edits the edit copy, the apply, the set commands
// in their order, and where the device keeps what was applied.
struct PageCase {
  const char* name;
  std::function<void(vz::TDevCfg&)> edit;
  std::function<bool(vz::IPlay&, TDevSetupCopies&)> apply;
  std::vector<uint32_t> sets;
  // Receives the simulator's stored configuration first and the fixture's confirmed copy second.
  std::function<bool(const vz::TDevCfg& device, const vz::TDevCfg& dev)> stored;
  uint32_t refuse;  // the set the failure path has the device refuse
};

std::vector<PageCase> Pages() {
  // Twelve pages. Since `c_` lives across the loop, each page's edit is applied on top of all the
  // pages before it.
  return {
      {"network",
       [](vz::TDevCfg& e) {
         vz::SetStrField(e.DevInfo.DevName, "Gate");
         e.Net.DdnsActive = 0;
         vz::SetStrField(e.Net.Gateway, "10.1.2.254");
         e.Net.WebPort = 8081;
       },
       ApplyDevInfoNet, {vz::kCmdSetDevInfo, vz::kCmdSetNetCfg},
       [](const vz::TDevCfg& d, const vz::TDevCfg& dev) {
         // The device name typed on this page must also come back as the video OSD title in the
         // confirmed copy; the video page below checks the reverse.
         return vz::GetStrField(d.DevInfo.DevName) == "Gate" && d.Net.DdnsActive == 0 &&
                vz::GetStrField(d.Net.Gateway) == "10.1.2.254" && SameBytes(d.Net, dev.Net) &&
                vz::GetStrField(dev.Video.OsdTitle) == "Gate";
       },
       vz::kCmdSetNetCfg},
      {"users",
       [](vz::TDevCfg& e) { ASSERT_EQ(vz::UserAdd(e.User, "night", "shift", 2), vz::TUserEdit::Done); },
       ApplyUsers, {vz::kCmdSetUserCfg},
       [](const vz::TDevCfg& d, const vz::TDevCfg& dev) {
         // The added user is expected in slot 3 of the user table.
         return vz::UserFind(d.User, "night") == 3 && SameBytes(d.User, dev.User);
       },
       vz::kCmdSetUserCfg},
      {"wifi",
       [](vz::TDevCfg& e) {
         e.WiFi.Active = 1;
         e.WiFi.Encryption = 2;
         vz::SetStrField(e.WiFi.StaSsid, "yard");
         vz::SetStrField(e.WiFi.StaKey, "0123456789");
       },
       ApplyWiFi, {vz::kCmdSetWiFiCfg},
       [](const vz::TDevCfg& d, const vz::TDevCfg& dev) {
         return vz::GetStrField(d.WiFi.StaSsid) == "yard" && SameBytes(d.WiFi, dev.WiFi);
       },
       vz::kCmdSetWiFiCfg},
      {"ftp",
       [](vz::TDevCfg& e) {
         vz::SetStrField(e.FTP.Server, "ftp.example.org");
         e.FTP.Port = 2121;
       },
       ApplyFtp, {vz::kCmdSetFTPCfg},
       [](const vz::TDevCfg& d, const vz::TDevCfg& dev) { return d.FTP.Port == 2121 && SameBytes(d.FTP, dev.FTP); },
       vz::kCmdSetFTPCfg},
      {"email",
       [](vz::TDevCfg& e) { vz::SetStrField(e.Email.Recipients, "a@b.cd/e@f.gh"); },
       ApplyEmail, {vz::kCmdSetEmailCfg},
       [](const vz::TDevCfg& d, const vz::TDevCfg& dev) {
         return vz::GetStrField(d.Email.Recipients) == "a@b.cd/e@f.gh" && SameBytes(d.Email, dev.Email);
       },
       vz::kCmdSetEmailCfg},
      {"p2p",
       [](vz::TDevCfg& e) {
         e.P2P.Active = 1;
         e.P2P.StreamIndex = 1;
       },
       ApplyP2P, {vz::kCmdSetP2PCfg},
       [](const vz::TDevCfg& d, const vz::TDevCfg& dev) {
         return d.P2P.Active == 1 && d.P2P.StreamIndex == 1 && SameBytes(d.P2P, dev.P2P);
       },
       vz::kCmdSetP2PCfg},
      {"timed reboot",
       [](vz::TDevCfg& e) {
         e.DevInfo.RebootDays = 12;
         e.DevInfo.RebootInterval = 3;
       },
       ApplyTimedReboot, {vz::kCmdSetDevInfo},
       [](const vz::TDevCfg& d, const vz::TDevCfg& dev) {
         return d.DevInfo.RebootDays == 12 && d.DevInfo.RebootInterval == 3 && SameBytes(d.DevInfo, dev.DevInfo);
       },
       vz::kCmdSetDevInfo},
      {"video",
       [](vz::TDevCfg& e) {
         // 1024 × 1024 = 1048576.
         e.Video.BitRate = 1024 * 1024;
         vz::SetStrField(e.Video.OsdTitle, "Door");
       },
       ApplyVideo, {vz::kCmdSetVideoCfg},
       [](const vz::TDevCfg& d, const vz::TDevCfg& dev) {
         return d.Video.BitRate == 1024 * 1024 && vz::GetStrField(dev.DevInfo.DevName) == "Door";
       },
       vz::kCmdSetVideoCfg},
      {"audio",
       [](vz::TDevCfg& e) {
         e.Audio.SoundAlarm = 1;
         e.Audio.SoundSensitivity = 77;
         // The audio page sends its audio record and then the alarm record holding the sound
         // alarm's actions.
         e.Alm.Actions[kSoundAlarmEntry].Email = 1;
       },
       ApplyAudio, {vz::kCmdSetAudioCfg, vz::kCmdSetAlmCfg},
       [](const vz::TDevCfg& d, const vz::TDevCfg& dev) {
         return d.Audio.SoundSensitivity == 77 && d.Alm.Actions[kSoundAlarmEntry].Email == 1 &&
                SameBytes(d.Alm, dev.Alm);
       },
       vz::kCmdSetAudioCfg},
      {"privacy",
       [](vz::TDevCfg& e) {
         e.HideArea.Active = 1;
         e.HideArea.Right = 320;
         e.HideArea.Bottom = 200;
       },
       ApplyHideArea, {vz::kCmdSetHideAreaCfg},
       [](const vz::TDevCfg& d, const vz::TDevCfg& dev) {
         return d.HideArea.Right == 320 && SameBytes(d.HideArea, dev.HideArea);
       },
       vz::kCmdSetHideAreaCfg},
      {"rs485",
       [](vz::TDevCfg& e) {
         e.Rs485.Baud = 9600;
         e.Rs485.Ptz[0].Addr = 7;
       },
       ApplyRs485, {vz::kCmdSetRs485Cfg},
       [](const vz::TDevCfg& d, const vz::TDevCfg& dev) {
         return d.Rs485.Baud == 9600 && d.Rs485.Ptz[0].Addr == 7 && SameBytes(d.Rs485, dev.Rs485);
       },
       vz::kCmdSetRs485Cfg},
      {"recording",
       [](vz::TDevCfg& e) {
         e.Rec.Mode = 2;
         e.Rec.Schedule[1][2].Enabled = 1;
         e.Rec.Schedule[1][2].StartHour = 8;
       },
       ApplyRec, {vz::kCmdSetRecCfg},
       [](const vz::TDevCfg& d, const vz::TDevCfg&) {
         // Only the three edited fields are compared here, not the whole record.
         return d.Rec.Mode == 2 && d.Rec.Schedule[1][2].Enabled == 1 && d.Rec.Schedule[1][2].StartHour == 8;
       },
       vz::kCmdSetRecCfg},
  };
}

TEST_F(DevSetupApply, EveryPageSendsItsRecordsInOrderAndTheDeviceKeepsThem) {
  for (const PageCase& p : Pages()) {
    SCOPED_TRACE(p.name);
    // The edit goes before the journal is cleared, although only the apply sends anything.
    p.edit(c_.Edit);
    sim_->ClearJournal(0);
    ASSERT_TRUE(p.apply(Play(), c_));
    EXPECT_EQ(Sets(), p.sets);
    // The simulator's stored record is compared with the page's edits and with what the fixture
    // now holds as confirmed.
    EXPECT_TRUE(p.stored(sim_->Config<vz::TDevCfg>(0), c_.Dev));
  }
}

TEST_F(DevSetupApply, ARefusedSetLeavesTheDeviceCopyAndAppliesAgain) {
  for (const PageCase& p : Pages()) {
    SCOPED_TRACE(p.name);
    const vz::TDevCfg before = c_.Dev;
    p.edit(c_.Edit);
    // The simulator answers the page's refused command with a zero result.
    sim_->SetFault(0, vzsim::Fault::ResultZero, 0, p.refuse);
    EXPECT_FALSE(p.apply(Play(), c_));
    // The refused record stays as the device last confirmed it (a page of
    // two records may have had its first one accepted).
    const vz::TDevCfg& dev = c_.Dev;
    switch (p.refuse) {
      case vz::kCmdSetNetCfg: EXPECT_TRUE(SameBytes(dev.Net, before.Net)); break;
      case vz::kCmdSetUserCfg: EXPECT_TRUE(SameBytes(dev.User, before.User)); break;
      case vz::kCmdSetWiFiCfg: EXPECT_TRUE(SameBytes(dev.WiFi, before.WiFi)); break;
      case vz::kCmdSetFTPCfg: EXPECT_TRUE(SameBytes(dev.FTP, before.FTP)); break;
      case vz::kCmdSetEmailCfg: EXPECT_TRUE(SameBytes(dev.Email, before.Email)); break;
      case vz::kCmdSetP2PCfg: EXPECT_TRUE(SameBytes(dev.P2P, before.P2P)); break;
      case vz::kCmdSetDevInfo: EXPECT_TRUE(SameBytes(dev.DevInfo, before.DevInfo)); break;
      case vz::kCmdSetVideoCfg: EXPECT_TRUE(SameBytes(dev.Video, before.Video)); break;
      case vz::kCmdSetAudioCfg:
        EXPECT_TRUE(SameBytes(dev.Audio, before.Audio));
        EXPECT_TRUE(SameBytes(dev.Alm, before.Alm));  // nothing after a refused audio set
        break;
      case vz::kCmdSetHideAreaCfg: EXPECT_TRUE(SameBytes(dev.HideArea, before.HideArea)); break;
      case vz::kCmdSetRs485Cfg: EXPECT_TRUE(SameBytes(dev.Rs485, before.Rs485)); break;
      case vz::kCmdSetRecCfg: EXPECT_TRUE(SameBytes(dev.Rec, before.Rec)); break;
      // A page added with a refused command this switch does not know fails here instead of
      // passing unchecked.
      default: ADD_FAILURE() << "no check for " << p.refuse;
    }
    sim_->SetFault(0, vzsim::Fault::None);
    // With the fault cleared, the same working copy must apply and be stored, so a refusal leaves
    // nothing that blocks a retry.
    EXPECT_TRUE(p.apply(Play(), c_));
    EXPECT_TRUE(p.stored(sim_->Config<vz::TDevCfg>(0), c_.Dev));
  }
}

TEST_F(DevSetupApply, MotionWithRecordOnAlarmSetsRecordingModeFirst) {
  c_.Edit.Rec.Mode = 1;
  c_.Edit.MD.Active = 1;
  // Recording mode 1 with motion active: the apply also sends a recording record that raises the
  // mode to 3, between the motion record and the alarm record.
  ASSERT_TRUE(ApplyMD(Play(), c_, true, false, true, false));
  EXPECT_EQ(Sets(), (std::vector<uint32_t>{vz::kCmdSetMDCfg, vz::kCmdSetRecCfg, vz::kCmdSetAlmCfg}));
  const vz::TDevCfg d = sim_->Config<vz::TDevCfg>(0);
  EXPECT_EQ(d.Rec.Mode, 3);
  EXPECT_EQ(c_.Dev.Rec.Mode, 3);
  const vz::TAlmAction& a = d.Alm.Actions[AlarmEntryOf(d.Alm, vz::Alm_MotionDetection)];
  EXPECT_EQ(a.Record, 1);
  EXPECT_EQ(a.FtpSnapshot, 1);
  EXPECT_EQ(a.PtzPreset, 0);

  // Mode already 3: no recording record; a refused TMDCfg sends nothing else.
  sim_->ClearJournal(0);
  // With the mode already at 3, no recording record is sent.
  ASSERT_TRUE(ApplyMD(Play(), c_, true, false, false, false));
  EXPECT_EQ(Sets(), (std::vector<uint32_t>{vz::kCmdSetMDCfg, vz::kCmdSetAlmCfg}));
  sim_->ClearJournal(0);
  sim_->SetFault(0, vzsim::Fault::ResultZero, 0, vz::kCmdSetMDCfg);
  // After a refused motion record the apply stops; neither the recording record nor the alarm
  // record follows.
  EXPECT_FALSE(ApplyMD(Play(), c_, true, true, true, true));
  EXPECT_EQ(Sets(), (std::vector<uint32_t>{vz::kCmdSetMDCfg}));
}

TEST_F(DevSetupApply, DigitalInputActionsAndTheirRecordingRule) {
  c_.Edit.Rec.Mode = 0;
  c_.Edit.DiDo.DiActiveLevel = 1;
  // Mode 0 likewise brings a recording record between the input record and the alarm record; the 5
  // becomes the input action's PTZ preset.
  ASSERT_TRUE(ApplyDiDo(Play(), c_, true, true, 5, false, true));
  EXPECT_EQ(Sets(), (std::vector<uint32_t>{vz::kCmdSetDiDoCfg, vz::kCmdSetRecCfg, vz::kCmdSetAlmCfg}));
  const vz::TDevCfg d = sim_->Config<vz::TDevCfg>(0);
  EXPECT_EQ(d.DiDo.DiActiveLevel, 1);
  const vz::TAlmAction& a = d.Alm.Actions[AlarmEntryOf(d.Alm, vz::Alm_DigitalInput)];
  EXPECT_EQ(a.PtzPreset, 5);
  EXPECT_EQ(a.AlarmOut, 1);
}

TEST_F(DevSetupApply, TimeOutsideTheDeviceRangeIsNotSent) {
  // These two times are refused by `ApplyTime`, and nothing reaches the device.
  EXPECT_FALSE(ApplyTime(Play(), vz::EncodeDateTime(2037, 1, 1)));
  EXPECT_FALSE(ApplyTime(Play(), vz::EncodeDateTime(1970, 12, 31, 23, 59)));
  EXPECT_TRUE(Sets().empty());
  ASSERT_TRUE(ApplyTime(Play(), vz::EncodeDateTime(2030, 6, 1, 12)));
  // The time goes out on the stream connection with no reply, so the call
  // returns before the device has read it.
  EXPECT_TRUE(vztest::WaitUntil([&] { return !Sets().empty(); }));
  EXPECT_EQ(Sets(), (std::vector<uint32_t>{vz::kCmdSetTime}));
}

TEST_F(DevSetupApply, FirmwareIsCheckedBeforeAnythingIsSent) {
  // Writes a 4-byte little-endian header word followed by 20000 'f' bytes, for a 20004-byte image.
  auto image = [&](const char* name, uint32_t magic) {
    const std::string path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    const uint8_t head[4] = {static_cast<uint8_t>(magic), static_cast<uint8_t>(magic >> 8),
                             static_cast<uint8_t>(magic >> 16), static_cast<uint8_t>(magic >> 24)};
    out.write(reinterpret_cast<const char*>(head), 4);
    out << std::string(20000, 'f');
    return path;
  };
  EXPECT_EQ(UpgradeFirmware(Play(), image("a.bin", 0x56190527u), "8100", {}), TUpgradeResult::ModelRefuses);
  EXPECT_EQ(UpgradeFirmware(Play(), image("b.bin", 0x11223344u), "IPC-C100", {}), TUpgradeResult::UnknownImage);
  EXPECT_EQ(UpgradeFirmware(Play(), (dir_ / "missing.img").string(), "IPC-C100", {}), TUpgradeResult::NoFile);
  // The model refusal, the unknown header and the missing file are all reported before any set
  // command reaches the device.
  EXPECT_TRUE(Sets().empty());
  uint64_t last = 0, total = 0;
  EXPECT_EQ(UpgradeFirmware(Play(), image("c.img", 0x4D475A80u), "IPC-C100",
                            [&](uint64_t at, uint64_t all) {
                              last = at;
                              total = all;
                            }),
            TUpgradeResult::Succeeded);
  // The progress callback reports the full 20004 bytes both as its total and as its last position.
  EXPECT_EQ(total, 20004u);
  EXPECT_EQ(last, 20004u);
  const std::vector<uint8_t> begin = LastPacket(vz::kCmdFirmwareBegin);
  // The packet must reach past byte 28 before byte 24 can be read.
  ASSERT_GT(begin.size(), 28u);
  EXPECT_EQ(begin[24], 8);  // image type
}

TEST_F(DevSetupApply, SensorsAndSurveyUseTheirRawCommands) {
  vz::TRfCfg rf{};
  ASSERT_TRUE(ReadRf(Play(), rf));
  // The read must match the simulator's stored RF record exactly, byte for byte.
  EXPECT_TRUE(SameBytes(rf, sim_->RfConfig<vz::TRfCfg>(0)));
  rf.ArmMode = vz::amHome;
  vz::SetStrField(rf.Sensors[1].Name, "porch");
  ASSERT_TRUE(WriteRf(Play(), rf));
  EXPECT_TRUE(SameBytes(rf, sim_->RfConfig<vz::TRfCfg>(0)));
  EXPECT_TRUE(SwitchRfLight(Play(), 2, true));
  EXPECT_TRUE(RfPanic(Play()));
  const std::string survey = SiteSurvey(Play());
  // The survey comes back as exactly one packet's worth of bytes, `vz::kPktSize`.
  ASSERT_EQ(survey.size(), vz::kPktSize);
}

TEST_F(DevSetupApply, ConfigurationWindowNeedsAnAdministratorAndAnApplication) {
  // This program has no Qt application: the window is refused.
  EXPECT_EQ(vzNet_ShowDeviceConfig(player_.get(), 2, 0), 0);
  // A null handle is refused as well.
  EXPECT_EQ(vzNet_ShowDeviceConfig(nullptr, 2, 0), 0);
  vzNetHandle h = nullptr;
  ASSERT_EQ(vzNet_Init(&h, devNone, 0, 0, 0, 0), 1);
  Player op(h);
  ASSERT_EQ(vzNet_Connect(h, "operator", "operator", "127.0.0.1", "127.0.0.1", sim_->Port(0), 5000), 1);
  // A connected user who is not an administrator is refused too.
  EXPECT_EQ(vzNet_ShowDeviceConfig(h, 2, 0), 0);
}

class DevSetupApplyDvr : public DevSetupApply {
 protected:
  // The DVR model reports four video channels.
  void SetUp() override { Start("dvr"); }
};

TEST_F(DevSetupApplyDvr, PerChannelPagesSendOncePerChannel) {
  ASSERT_EQ(c_.Dev.DevInfo.VideoChannels, 4);
  ASSERT_TRUE(ApplyVideo(Play(), c_));
  ASSERT_TRUE(ApplyRec(Play(), c_));
  int video = 0, rec = 0;
  for (uint32_t s : Sets()) {
    // Each per-channel page sends one record per channel, so four of each are expected.
    video += s == vz::kCmdSetVideoCfg;
    rec += s == vz::kCmdSetRecCfg;
  }
  EXPECT_EQ(video, 4);
  EXPECT_EQ(rec, 4);
  // An OSD position off the picture refuses the page without sending.
  sim_->ClearJournal(0);
  // One pixel beyond the picture's width puts the OSD time item off the picture.
  c_.Edit.Video.OsdTimeItem.X = static_cast<int16_t>(c_.Edit.Video.Width + 1);
  EXPECT_FALSE(ApplyVideo(Play(), c_));
  EXPECT_TRUE(Sets().empty());
}

}  // namespace
