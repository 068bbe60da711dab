// The live player on the tunnel path, with the double of the tunnel libraries.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AVFrameHead.h"
#include "DevSim.h"
#include "P2PDouble.h"
#include "PlayParts.h"
#include "TestEnv.h"
#include "class_AxPlay.h"
#include "class_AxPlayTunnel.h"
#include "class_P2PLib.h"
#include "class_PlayVideo.h"
#include "WaitUntil.h"

namespace {

// Deleter that hands the player back to TAxPlay::Free instead of delete, so every PlayerPtr
// releases its player through the player's own release call.
struct PlayerFree {
  void operator()(TAxPlay* p) const { TAxPlay::Free(p); }
};
using PlayerPtr = std::unique_ptr<TAxPlay, PlayerFree>;

// Seconds read by the player's watchdog through FakeClock. It is atomic because the test thread
// advances it while the reader thread reads it. It starts at a fixed value and moves only when a
// test adds to it.
std::atomic<int64_t> g_seconds{1700000000};
int64_t FakeClock() { return g_seconds.load(); }

// The UID goes into both the device and the server address. The user name "operator" is
// deliberately not "admin", so the first test can see the tunnel connect replace it.
vz::TConnectArgs TunnelArgs(const std::string& uid) {
  vz::TConnectArgs a;
  a.UserName = "operator";
  a.Password = "pw";
  a.DevAddr = uid;
  a.SvrAddr = uid;
  return a;
}

class AxPlayTunnel : public ::testing::Test {
 protected:
  // Every test starts from a reset double that knows device ABCD1234 named "Garden Cam". The
  // ASSERT stops the test when the double libraries cannot be bound, and the error text is printed
  // with it.
  void SetUp() override {
    P2PDouble_Reset();
    P2PDouble_AddDevice("ABCD1234", "Garden Cam");
    lib_ = std::make_unique<vz::TP2PLib>(P2P_DOUBLE_TUNNEL, P2P_DOUBLE_CHANNEL);
    ASSERT_TRUE(lib_->Usable()) << lib_->Error();
    vz::RegisterTunnelPath(lib_.get());
  }
  // The registration is cleared with nullptr first, and only then is the library freed.
  void TearDown() override {
    vz::RegisterPlayTunnel(nullptr);
    lib_.reset();
  }

  // The default UID carries dashes, while the double registers "ABCD1234". A successful connect
  // therefore relies on the dashes being dropped before the tunnel call.
  PlayerPtr TunnelPlayer(const std::string& uid = "AB-CD-1234") {
    PlayerPtr p(TAxPlay::New(0));
    p->SetConnectArgs(TunnelArgs(uid));
    return p;
  }

  std::unique_ptr<vz::TP2PLib> lib_;
};

TEST_F(AxPlayTunnel, AConnectedTunnelPlayerCarriesTheFixedConfigurationAndTheAdminLogin) {
  // The device answers the name query only on the fourth try, so the OSD title "Garden Cam" below
  // proves that a late answer still counts.
  P2PDouble_SetNameAnswerTry(4);
  PlayerPtr p = TunnelPlayer();
  ASSERT_TRUE(p->Connect());
  EXPECT_TRUE(p->P2PMode());
  EXPECT_TRUE(p->IsConnect());
  EXPECT_FALSE(p->IsConning());
  // The connect replaced the "operator" set in TunnelArgs.
  EXPECT_EQ(p->ConnectArgs().UserName, "admin");
  EXPECT_GE(p->P2PSid(), 0);
  EXPECT_GE(p->P2PChannel(), 0);
  EXPECT_EQ(p->DevType(), 11);
  EXPECT_EQ(p->Width(), 640);
  EXPECT_EQ(p->Height(), 480);
  const vz::TDevCfg cfg = p->Cfg();
  EXPECT_STREQ(cfg.Video.OsdTitle, "Garden Cam");
  EXPECT_EQ(cfg.Video.Codec, 2);
  EXPECT_FALSE(p->IsPlay());
  EXPECT_TRUE(p->Play());
  EXPECT_TRUE(p->IsPlay());
  // The tunnel streams from its connect on: a connect again plays on.
  ASSERT_TRUE(p->Connect());
  EXPECT_TRUE(p->IsPlay());
  // Disconnecting resets both tunnel handles to -1, while a live link has them at 0 or above.
  EXPECT_TRUE(p->DisConn());
  EXPECT_FALSE(p->IsConnect());
  EXPECT_EQ(p->P2PSid(), -1);
  EXPECT_EQ(p->P2PChannel(), -1);
}

// A 1000-byte payload queued with flag 1 reaches the hook as 1024 bytes: a 24-byte head in front
// of the payload. The head's Len of 1016 is the total minus 8 (1024 - 8).
TEST_F(AxPlayTunnel, ATunnelFrameOf1000BytesReachesTheFrameHookAs1024Bytes) {
  std::vector<uint8_t> payload(1000, 0x5A);
  P2PDouble_QueueFrame(payload.data(), 1000, 1);
  PlayerPtr p = TunnelPlayer();
  std::mutex m;
  std::vector<std::vector<uint8_t>> seen;
  // The hook runs on the reader thread, so every access to seen goes through m.
  p->SetOnAVData([&](TAxPlay&, const uint8_t* frame, int32_t, uint32_t total) {
    std::lock_guard<std::mutex> lock(m);
    seen.emplace_back(frame, frame + total);
  });
  ASSERT_TRUE(p->Connect());
  ASSERT_TRUE(vztest::WaitUntil([&] {
    std::lock_guard<std::mutex> lock(m);
    return !seen.empty();
  }));
  // The link is closed before the frame is inspected; the lock is still taken because the hook may
  // be finishing a call.
  p->DisConn();
  std::lock_guard<std::mutex> lock(m);
  ASSERT_EQ(seen[0].size(), 1024u);
  vz::TAVFrameHead h;
  std::memcpy(&h, seen[0].data(), sizeof h);
  EXPECT_EQ(h.Magic, 0xBBBBBBBBu);
  EXPECT_EQ(h.Len, 1016u);
  EXPECT_EQ(h.Chl, 0);
  EXPECT_EQ(h.IsIFrame, 1);
  EXPECT_EQ(h.StreamType, 1);
  EXPECT_GT(p->LastRecvTime(), 0);
}

TEST_F(AxPlayTunnel, TheWatchdogCutsATunnelSilentForFortyOneSeconds) {
  PlayerPtr p = TunnelPlayer();
  // Automatic reconnect is off, so once the watchdog cuts the link, IsConnect stays false and the
  // test can observe the cut.
  p->SetAutoReConn(false);
  p->SetClock(&FakeClock);
  ASSERT_TRUE(p->Connect());
  ASSERT_TRUE(p->IsConnect());
  // One second at a time, each seen by the reading step's watchdog.
  for (int s = 1; s <= 40; ++s) {
    g_seconds.fetch_add(1);
    // Waiting for the watchdog count to reach s before the next tick means each fake second is
    // seen exactly once. After 40 iterations, 40 silent seconds have been counted.
    ASSERT_TRUE(vztest::WaitUntil([&] { return p->WatchdogCount() >= s; })) << s;
  }
  // Forty silent seconds are tolerated: the link is still up and no channel stop has been issued.
  EXPECT_TRUE(p->IsConnect());
  EXPECT_EQ(P2PDouble_Calls("avClientStop"), 0);
  // The 41st silent second cuts the link. It is stopped exactly once, its session is closed, and
  // the reader thread exits.
  g_seconds.fetch_add(1);
  ASSERT_TRUE(vztest::WaitUntil([&] { return !p->IsConnect(); }));
  EXPECT_EQ(P2PDouble_Calls("avClientStop"), 1);
  EXPECT_EQ(P2PDouble_OpenSessions(), 0);
  EXPECT_TRUE(vztest::WaitUntil([] { return vztest::ThreadsNamed("vzSDK p2p") == 0; }));
}

TEST_F(AxPlayTunnel, FramesKeepTheWatchdogFromCuttingTheTunnel) {
  // SetVideo returns 0 when the double cannot produce H.264 frames, so the test is skipped rather
  // than failed.
  if (P2PDouble_SetVideo(1) == 0) GTEST_SKIP() << "no H.264 encoder in this libavcodec";
  PlayerPtr p = TunnelPlayer();
  p->SetAutoReConn(false);
  p->SetClock(&FakeClock);
  ASSERT_TRUE(p->Connect());
  for (int s = 1; s <= 60; ++s) {
    const int reads = P2PDouble_Calls("avRecvFrameData");
    g_seconds.fetch_add(1);
    // Each fake second waits for more than two further reads, so frames keep arriving throughout
    // all 60 seconds. The watchdog therefore never reaches 40 silent seconds.
    ASSERT_TRUE(vztest::WaitUntil([&] { return P2PDouble_Calls("avRecvFrameData") > reads + 2; }));
  }
  EXPECT_TRUE(p->IsConnect());
  EXPECT_LT(p->WatchdogCount(), 40);
}

TEST_F(AxPlayTunnel, FreeingAStreamingPlayerLeavesNoReaderThread) {
  P2PDouble_SetVideo(1);
  PlayerPtr p = TunnelPlayer();
  ASSERT_TRUE(p->Connect());
  ASSERT_TRUE(vztest::WaitUntil([] { return vztest::ThreadsNamed("vzSDK p2p") == 1; }));
  // The checks right after reset do not wait, so freeing the player must already have stopped its
  // reader and closed the session.
  p.reset();
  EXPECT_EQ(vztest::ThreadsNamed("vzSDK p2p"), 0);
  EXPECT_EQ(P2PDouble_ReadersInside(), 0);
  EXPECT_EQ(P2PDouble_OpenSessions(), 0);
}

// With the real video unit behind the player: the tunnel's own decoder
// reopen at connect takes the decoder lock once, and its pictures arrive.
TEST_F(AxPlayTunnel, TheVideoUnitDecodesTunnelPicturesAfterEachConnect) {
  if (P2PDouble_SetVideo(1) == 0) GTEST_SKIP() << "no H.264 encoder in this libavcodec";
  {
    // The scope frees the player, and with it the video unit, before the test ends.
    PlayerPtr p = TunnelPlayer();
    auto* video = static_cast<vz::TPlayVideo*>(p->Video());
    ASSERT_NE(video, nullptr);
    p->SetShowOSD(false);
    p->SetDecodeStyle(2);
    // Two rounds: the second connect follows a disconnect and must again reopen the decoder and
    // render more than two new pictures.
    for (int round = 0; round < 2; ++round) {
      const uint64_t pictures = video->Render().RenderedCount();
      ASSERT_TRUE(p->Connect()) << round;
      EXPECT_EQ(video->CodecKind(), 2);
      EXPECT_TRUE(vztest::WaitUntil([&] { return video->Render().RenderedCount() > pictures + 2; })) << round;
      EXPECT_EQ(video->PictureWidth(), 640);
      EXPECT_TRUE(p->DisConn());
    }
  }
}

TEST(AxPlayNoTunnelLibraries, TheTunnelAnswersFalseAndTheTcpPathStillConnects) {
  P2PDouble_Reset();
  // Paths that do not exist make the binding unusable without touching the double.
  vz::TP2PLib missing("/nonexistent/libIOTCAPIs.so", "/nonexistent/libAVApis.so");
  vz::RegisterTunnelPath(&missing);
  {
    PlayerPtr tunnel(TAxPlay::New(0));
    tunnel->SetConnectArgs(TunnelArgs("AB-CD-1234"));
    EXPECT_FALSE(tunnel->Connect());
    EXPECT_FALSE(tunnel->IsConnect());
    EXPECT_FALSE(tunnel->IsConning());
    EXPECT_FALSE(tunnel->Play()) << "nothing to start without a link";
    EXPECT_FALSE(tunnel->IsPlay());

    // The simulator keeps its state in a temporary directory. The TCP player connects to the
    // simulator's first port on the loopback address.
    vztest::TempDir state;
    vzsim::SimOptions o;
    o.stateDir = state.str();
    vzsim::DevSim sim(o);
    ASSERT_TRUE(sim.Start()) << sim.Error();
    PlayerPtr tcp(TAxPlay::New(0));
    vz::TConnectArgs a;
    a.UserName = a.Password = "admin";
    a.DevAddr = a.SvrAddr = "127.0.0.1";
    a.DataPort = sim.Port(0);
    tcp->SetConnectArgs(a);
    EXPECT_TRUE(tcp->Connect());
    EXPECT_TRUE(tcp->IsConnect());
    EXPECT_FALSE(tcp->P2PMode());
    EXPECT_TRUE(tcp->DisConn());
  }
  // The tunnel connect that failed earlier never reached the double's connect call.
  EXPECT_EQ(P2PDouble_Calls("IOTC_Connect_ByUID"), 0);
  // This test has no fixture TearDown, and missing is a local, so the registration is cleared
  // here.
  vz::RegisterPlayTunnel(nullptr);
}

}  // namespace
