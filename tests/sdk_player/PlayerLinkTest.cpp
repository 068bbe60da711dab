// The player against the simulator: connect with each user level, the
// configuration operations over the short command connection, raw packets.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstring>
#include <memory>
#include <thread>

#include "DevSim.h"
#include "FakeDevice.h"
#include "PlayerEnv.h"
#include "TestEnv.h"
#include "VzMessageEvent.h"
#include "vz_protocol.h"
#include "WaitUntil.h"

namespace playertest {
namespace {

// An alarm-raised unit (type 1, time 1700000000, channel 0, flag 0) that the ClearAlarm test feeds
// straight into the player.
std::vector<uint8_t> FrameUnitForAlarm() { return AlarmUnit(vz::kCmdAlarmRaised, 1, 1700000000, 0, 0); }

class PlayerLink : public ::testing::Test {
 protected:
  // Each test gets a fresh simulator of the "ipc" model, with its state in a temporary directory.
  void SetUp() override {
    vzsim::SimOptions o;
    o.stateDir = dir_.str();
    o.model = "ipc";
    sim_ = std::make_unique<vzsim::DevSim>(o);
    ASSERT_TRUE(sim_->Start()) << sim_->Error();
  }

  PlayerPtr Connected(const std::string& user = "admin") {
    PlayerPtr p = NewPlayer();
    // With auto-reconnect off, a failed connect stays failed instead of being retried in the
    // background. The player is returned even when `Connect` fails, and only the expectation
    // reports it.
    p->SetAutoReConn(false);
    p->SetConnectArgs(LocalArgs(sim_->Port(0), user));
    EXPECT_TRUE(p->Connect());
    return p;
  }

  // Counts entries with this command in device 0's journal.
  size_t Count(uint32_t cmd) const {
    size_t n = 0;
    for (const auto& e : sim_->Journal(0)) n += e.cmd == cmd ? 1 : 0;
    return n;
  }

  vztest::TempDir dir_;
  std::unique_ptr<vzsim::DevSim> sim_;
};

TEST_F(PlayerLink, ConnectsWithEachUserLevelAndTakesTheDeviceConfiguration) {
  const struct {
    const char* user;
    int32_t level;
  } cases[] = {{"admin", 3}, {"operator", 2}, {"guest", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    PlayerPtr p = Connected(c.user);
    EXPECT_TRUE(p->IsConnect());
    EXPECT_FALSE(p->IsConning());
    EXPECT_FALSE(p->P2PMode());
    EXPECT_EQ(p->UserLevel(), c.level);
    EXPECT_EQ(p->Width(), 1280);
    EXPECT_EQ(p->Height(), 720);
    EXPECT_EQ(p->SubWidth(), 352);
    EXPECT_EQ(p->SubHeight(), 288);
    EXPECT_EQ(p->DevModel(), "IPC-C100");
    EXPECT_EQ(p->DevType(), 1);
    p->SetStreamMasks(1, 1, 0);
    EXPECT_TRUE(p->Play());
    EXPECT_TRUE(p->IsPlay());
    // The masks reach the simulator on the stream connection after `Play` returns, so the test
    // polls for them.
    EXPECT_TRUE(vztest::WaitUntil([&] { return sim_->StreamMasks(0) == std::vector<uint32_t>{1, 1, 0}; }));
    EXPECT_TRUE(p->DisConn());
    EXPECT_FALSE(p->IsConnect());
    EXPECT_FALSE(p->IsPlay());
  }
}

// Records the SDK's messages that reach the application object.
class MessageLog : public QObject {
 public:
  // Only SDK message events are recorded. Every event is still passed on to the base filter.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == vz::TVzMessageEvent::Type()) {
      const auto* m = static_cast<vz::TVzMessageEvent*>(e);
      msgs.push_back(m->Msg());
      wparams.push_back(m->WParam());
    }
    return QObject::eventFilter(watched, e);
  }
  std::vector<uint32_t> msgs;
  std::vector<uintptr_t> wparams;
};

TEST_F(PlayerLink, ConnectTellsTheApplicationAndWithoutOneTheMessagesAreDropped) {
  {
    PlayerPtr p = Connected();  // no application object yet: nothing to post to
    // Before a `QCoreApplication` exists, posting an application message fails.
    EXPECT_FALSE(vz::PostAppMessage(vz::kMsgConnected, 0, 0));
  }
  int argc = 1;
  char name[] = "sdk_player_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  MessageLog log;
  app.installEventFilter(&log);
  PlayerPtr p = Connected();
  // Delivers the queued events now, so the filter has seen both messages before the checks.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(log.msgs, (std::vector<uint32_t>{1282, 1284}));
  // Both messages carry the posting player as their wparam.
  EXPECT_EQ(log.wparams, (std::vector<uintptr_t>(2, reinterpret_cast<uintptr_t>(p.get()))));
}

TEST_F(PlayerLink, FailedLoginsLeaveThePlayerDisconnected) {
  PlayerPtr p = NewPlayer();
  p->SetAutoReConn(false);
  vz::TConnectArgs a = LocalArgs(sim_->Port(0));
  a.Password = "wrong";
  p->SetConnectArgs(a);
  EXPECT_FALSE(p->Connect());
  EXPECT_FALSE(p->IsConnect());
  EXPECT_FALSE(p->IsConning());

  // A second failure path: correct credentials, but the simulator refuses the login.
  sim_->SetFault(0, vzsim::Fault::RefuseLogin);
  p->SetConnectArgs(LocalArgs(sim_->Port(0)));
  EXPECT_FALSE(p->Connect());
  EXPECT_FALSE(p->IsConnect());
}

// What IsConnect, IsConning and IsPlay say in each link state.
void ExpectState(const TAxPlay& p, TAxPlay::TLinkState state) {
  using S = TAxPlay::TLinkState;
  const struct {
    S state;
    bool connect, conning, play;
  } rows[] = {{S::Idle, false, false, false},
              {S::Connecting, false, true, false},
              {S::Fetching, true, true, false},
              {S::Connected, true, false, false},
              {S::Playing, true, false, true}};
  // Only the row matching `state` is checked. Its flags spell out the rule: Fetching already
  // counts as connected and still as connecting.
  for (const auto& r : rows) {
    if (r.state != state) continue;
    EXPECT_EQ(p.LinkState(), state);
    EXPECT_EQ(p.IsConnect(), r.connect);
    EXPECT_EQ(p.IsConning(), r.conning);
    EXPECT_EQ(p.IsPlay(), r.play);
  }
}

TEST_F(PlayerLink, TheLinkStateWalksThroughLoginFetchPlayAndDisconnect) {
  using S = TAxPlay::TLinkState;
  PlayerPtr p = NewPlayer();
  p->SetAutoReConn(false);
  p->SetConnectArgs(LocalArgs(sim_->Port(0)));
  ExpectState(*p, S::Idle);
  EXPECT_FALSE(p->Play()) << "nothing to start without a link";
  ExpectState(*p, S::Idle);
  // Each held reply keeps the connect in one state long enough to be seen.
  const struct {
    uint32_t cmd;
    S state;
  } holds[] = {{vz::kCmdLogin, S::Connecting}, {vz::kCmdGetAllCfg, S::Fetching}};
  for (const auto& h : holds) {
    SCOPED_TRACE(h.cmd);
    // The simulator holds its reply to `h.cmd` for 1500 ms, keeping `Connect`, which runs on its
    // own thread, in that state long enough for the main thread to observe it.
    sim_->SetFault(0, vzsim::Fault::Stall, 1500, h.cmd);
    bool ok = false;
    std::thread connect([&] { ok = p->Connect(); });
    EXPECT_TRUE(vztest::WaitUntil([&] { return p->LinkState() == h.state; }));
    ExpectState(*p, h.state);
    connect.join();
    // The fault is cleared only after the join, so the second round stalls on a different command.
    sim_->SetFault(0, vzsim::Fault::None);
    EXPECT_TRUE(ok);
    ExpectState(*p, S::Connected);
  }
  // Stop (Playing -> Connected) is seen without a device (PlayerDispatch):
  // this one keeps streaming, and its next unit makes the player Playing.
  EXPECT_TRUE(p->Play());
  ExpectState(*p, S::Playing);
  EXPECT_TRUE(p->DisConn());
  ExpectState(*p, S::Idle);
  // `Stop` on an idle player succeeds and leaves it Idle.
  EXPECT_TRUE(p->Stop());
  ExpectState(*p, S::Idle);
}

TEST_F(PlayerLink, StopThenPlaySendsASecondStartStream) {
  PlayerPtr p = Connected();
  EXPECT_TRUE(p->Play());
  EXPECT_TRUE(p->Stop());
  EXPECT_FALSE(p->IsPlay());
  EXPECT_TRUE(p->Play());
  // The second `Play` sends a second start-stream, which the journal records asynchronously.
  EXPECT_TRUE(vztest::WaitUntil([&] { return Count(vz::kCmdStartStream) == 2; }));
  EXPECT_EQ(sim_->OpenConnections(0), 1) << "one stream connection carries both";
}

TEST_F(PlayerLink, ConfigurationOperationsRefreshThePlayersCopy) {
  PlayerPtr p = Connected();
  vz::TVideoCfg v{};
  ASSERT_TRUE(p->GetVideoCfg(&v, 0, false));
  std::strcpy(v.OsdTitle, "Gate");
  ASSERT_TRUE(p->SetVideoCfg(&v, 0));
  EXPECT_STREQ(p->Cfg().Video.OsdTitle, "Gate");
  EXPECT_STREQ(sim_->Config<vz::TDevCfg>(0).Video.OsdTitle, "Gate");

  vz::TNetCfg n{};
  ASSERT_TRUE(p->GetNetCfg(&n, false));
  n.WebPort = 8181;
  ASSERT_TRUE(p->SetNetCfg(&n));
  EXPECT_EQ(p->Cfg().Net.WebPort, 8181);
  vz::TNetCfg cached{};
  ASSERT_TRUE(p->GetNetCfg(&cached, true));
  EXPECT_EQ(cached.WebPort, 8181);

  ASSERT_TRUE(p->SetColors(0, 128, 128, 128, 128, 128));
  const vz::TDevCfg dev = sim_->Config<vz::TDevCfg>(0);
  EXPECT_EQ(dev.Video.Brightness, 128);
  EXPECT_EQ(dev.Video.Sharpness, 128);
  uint8_t b = 0, c = 0, h = 0, s = 0, sh = 0;
  // Although asked for channel 3, `GetColors` still reports the sharpness of 128 set on channel 0.
  EXPECT_TRUE(p->GetColors(3, &b, &c, &h, &s, &sh));
  EXPECT_EQ(sh, 128);

  // Every operation ran on a connection of its own, closed again.
  EXPECT_TRUE(vztest::WaitUntil([&] { return sim_->OpenConnections(0) == 1; }));

  p->DisConn();
  vz::TVideoCfg fromCache{};
  // After `DisConn`, reads with the cache flag are answered from the player's copy. Uncached reads
  // and writes fail without sending anything.
  EXPECT_TRUE(p->GetVideoCfg(&fromCache, 0, true));
  EXPECT_STREQ(fromCache.OsdTitle, "Gate");
  const size_t before = sim_->Journal(0).size();
  EXPECT_FALSE(p->GetNetCfg(&n, false));
  EXPECT_FALSE(p->SetVideoCfg(&v, 0));
  EXPECT_EQ(sim_->Journal(0).size(), before) << "no traffic while disconnected";
}

TEST_F(PlayerLink, GuestsAreRefusedConfigurationWritesButReadRecords) {
  PlayerPtr p = Connected("guest");
  vz::TNetCfg n{};
  // A guest can read records, but a write and an alarm clear are refused.
  EXPECT_TRUE(p->GetNetCfg(&n, false));
  EXPECT_FALSE(p->SetNetCfg(&n));
  EXPECT_FALSE(p->ClearAlarm(0));
}

TEST_F(PlayerLink, ClearAlarmEndsTheActiveAlarmAndTimeGoesOnTheStreamConnection) {
  PlayerPtr p = Connected();
  const auto unit = FrameUnitForAlarm();
  // The alarm is fed straight into dispatch, since the simulator raises none here.
  p->DispatchUnit(unit.data(), static_cast<uint32_t>(unit.size()), true);
  ASSERT_TRUE(p->IsAlarm());
  EXPECT_TRUE(p->ClearAlarm(0));
  EXPECT_FALSE(p->IsAlarm());

  // 1700000000 s as days: ≈ 45244.926.
  const double dt = 1700000000 / 86400.0 + 25569.0;
  EXPECT_TRUE(p->SetDevTime(dt));
  EXPECT_TRUE(vztest::WaitUntil([&] { return Count(vz::kCmdSetTime) == 1; }));
  uint64_t streamConn = 0;
  uint64_t timeConn = 0;
  for (const auto& e : sim_->Journal(0)) {
    if (e.cmd == vz::kCmdGetAllCfg) streamConn = e.connection;
    if (e.cmd == vz::kCmdSetTime) timeConn = e.connection;
  }
  // The journal shows the set-time request on the connection that fetched the configuration.
  EXPECT_EQ(timeConn, streamConn);
  EXPECT_NEAR(static_cast<double>(sim_->DeviceTime(0)), 1700000000.0, 5.0);
  EXPECT_GT(p->GetDevTime(), 0.0);
}

TEST_F(PlayerLink, RawPacketsGoOutAndRequestsReadTheirReply) {
  PlayerPtr p = Connected();
  vz::TCmdPkt req = vz::NewPkt(vz::kCmdGetDevInfo);
  vz::StampPkt(req, 0);
  vz::TCmdPkt reply{};
  ASSERT_TRUE(p->RequestRaw(&req, sizeof(req), 3000, sizeof(reply), &reply));
  EXPECT_EQ(reply.Head.Cmd, vz::kCmdGetDevInfo);
  // A 3-byte buffer is refused because it is not a whole command packet.
  EXPECT_FALSE(p->RequestRaw("xyz", 3, 3000, sizeof(reply), &reply)) << "command packets only";

  vz::TCmdPkt ptz{};
  vz::BuildPtz(3, 1, 5, 0, 0, ptz);
  vz::StampPkt(ptz, 0);
  EXPECT_TRUE(p->SendRaw(&ptz, sizeof(ptz)));
  EXPECT_TRUE(vztest::WaitUntil([&] { return Count(vz::kCmdPtz) == 1; }));
  // `SendRaw`, `SerialSend` and `PTZControl` each add one PTZ entry to the journal.
  EXPECT_TRUE(p->SerialSend("\x01\x02", 2));
  EXPECT_TRUE(vztest::WaitUntil([&] { return Count(vz::kCmdPtz) == 2; }));
  EXPECT_TRUE(p->PTZControl(3, 0, 5, 0, 0));
  EXPECT_TRUE(vztest::WaitUntil([&] { return Count(vz::kCmdPtz) == 3; }));
}

TEST_F(PlayerLink, AddressesThatAreNeitherIPv4NorHostNamesTakeTheTunnelPath) {
  // None of these addresses is a dotted IPv4 address or a host name. Each one switches the player
  // to `P2PMode`, and its connect fails.
  for (const char* addr : {"ABCD-123456-XYZWV", "cam.local", "user@a.b.c"}) {
    SCOPED_TRACE(addr);
    PlayerPtr p = NewPlayer();
    p->SetAutoReConn(false);
    vz::TConnectArgs a = LocalArgs(sim_->Port(0));
    a.DevAddr = addr;
    p->SetConnectArgs(a);
    EXPECT_FALSE(p->Connect()) << "no tunnel unit is plugged in";
    EXPECT_TRUE(p->P2PMode());
    EXPECT_FALSE(p->IsConnect());
  }
  // No login reached the simulator in any of the three cases.
  EXPECT_EQ(Count(vz::kCmdLogin), 0u);
}

}  // namespace
}  // namespace playertest
