// The reading step's dispatch of units, fed without sockets.
#include <gtest/gtest.h>

#include "FakeDevice.h"
#include "PlayerEnv.h"
#include "vz_protocol.h"

namespace playertest {
namespace {

// Hands the whole vector to `DispatchUnit` as one unit. `logged` goes through as its third
// argument and defaults to true.
void Feed(TAxPlay& p, const std::vector<uint8_t>& unit, bool logged = true) {
  p.DispatchUnit(unit.data(), static_cast<uint32_t>(unit.size()), logged);
}

// A time in Unix seconds. The alarm hook reports it as days: 1700000000 / 86400 + 25569 ≈
// 45244.926.
constexpr uint32_t kT = 1700000000;

// One alarm unit and its expected effects. `hookType` is the type the hook should receive, and
// `activeAfter` is what `IsAlarm` should report after the unit.
struct AlarmCase {
  const char* name;
  uint32_t cmd;
  int32_t type;
  int32_t chl;
  bool raised;  // a hook call is expected
  int32_t hookType;
  bool activeAfter;
};

TEST(PlayerDispatch, AlarmPacketsRaiseTheHookAndTrackTheActiveState) {
  // A clear sent with type 5 still reaches the hook as type 0. A negative channel produces neither
  // a hook call nor an active alarm, and a non-alarm code is ignored.
  const AlarmCase cases[] = {
      {"raise", vz::kCmdAlarmRaised, 1, 2, true, 1, true},
      {"clear", vz::kCmdAlarmCleared, 5, 2, true, 0, false},
      {"raise on negative channel", vz::kCmdAlarmRaised, 1, -1, false, 0, false},
      {"clear on negative channel", vz::kCmdAlarmCleared, 1, -1, false, 0, false},
      {"other code", vz::kCmdGetTime, 1, 0, false, 0, false},
  };
  for (const AlarmCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh player, so an alarm left active by one case cannot leak into the
    // next.
    PlayerPtr p = NewPlayer();
    Seen seen;
    seen.Install(*p);
    Feed(*p, AlarmUnit(c.cmd, c.type, kT, c.chl, 77));
    ASSERT_EQ(seen.alarms.size(), c.raised ? 1u : 0u);
    EXPECT_EQ(p->IsAlarm(), c.activeAfter);
    if (c.raised) {
      EXPECT_EQ(seen.alarms[0].Type, c.hookType);
      EXPECT_EQ(seen.alarms[0].Chl, c.chl);
      EXPECT_EQ(seen.alarms[0].Flag, 77);
      EXPECT_DOUBLE_EQ(seen.alarms[0].Time, kT / 86400.0 + 25569.0);
    }
  }
}

// Frame timestamps are in microseconds. A video frame 9 s after the alarm keeps it active, while
// one at exactly 10 s ends it. The audio frame at +30 s in between changes nothing.
TEST(PlayerDispatch, AlarmStaysActiveForTenSecondsOfVideoTime) {
  PlayerPtr p = NewPlayer();
  Feed(*p, AlarmUnit(vz::kCmdAlarmRaised, 1, kT, 0, 0));
  EXPECT_TRUE(p->IsAlarm());
  Feed(*p, FrameUnit(vz::kMarkerVideo, (kT + 9ull) * 1000000, 0, true, 0, 100, 1));
  EXPECT_TRUE(p->IsAlarm());
  Feed(*p, FrameUnit(vz::kMarkerAudio, (kT + 30ull) * 1000000, 0, false, 0, 100, 1));
  EXPECT_TRUE(p->IsAlarm()) << "audio frames do not end it";
  Feed(*p, FrameUnit(vz::kMarkerVideo, (kT + 10ull) * 1000000, 0, false, 0, 100, 1));
  EXPECT_FALSE(p->IsAlarm());
}

TEST(PlayerDispatch, StatusOfChannelZeroFillsTheHistoryNewestLast) {
  PlayerPtr p = NewPlayer();
  Seen seen;
  seen.Install(*p);
  // Sends 61 units on channel 0, with the second body byte set to 1..61. The history keeps the
  // newest 60: the checks expect index 0 to hold 2 and index 59 to hold 61, so the first unit has
  // been dropped.
  for (int i = 1; i <= 61; ++i) Feed(*p, StatusUnit(0, static_cast<uint8_t>(i)));
  Feed(*p, StatusUnit(1, 200));  // other channels change nothing
  uint8_t h[TAxPlay::kStatusHistoryEntries][4];
  p->StatusHistory(h);
  EXPECT_EQ(h[59][1], 61);
  EXPECT_EQ(h[0][1], 2);
  EXPECT_EQ(h[0][0], 0);
  // 61 hook calls, not 62, so the channel 1 unit reached neither the history nor the status hook.
  ASSERT_EQ(seen.statuses.size(), 61u);
  EXPECT_EQ(seen.statuses.back(), (std::vector<uint8_t>{0, 61}));
}

TEST(PlayerDispatch, FramesReachTheHooksInOrderAndShortAudioIsNotPlayed) {
  PlayerPtr p = NewPlayer();
  Seen seen;
  seen.Install(*p);
  // The mask 0b101 plays audio channels 0 and 2 and mutes channel 1.
  p->SetAudioPlayMask(0b101);
  // The sixth argument is the payload size and the seventh is the byte at offset 24 that `Seen`
  // records as `Fill`. A 1000-byte payload gives a `Total` of 1024 (24-byte head + 1000).
  Feed(*p, FrameUnit(vz::kMarkerVideo, 1000000, 0, true, 0, 1000, 1));
  Feed(*p, FrameUnit(vz::kMarkerAudio, 1000000, 0, false, 0, 1023, 2));  // hook only
  Feed(*p, FrameUnit(vz::kMarkerAudio, 1000000, 0, false, 0, 1024, 3));  // played
  Feed(*p, FrameUnit(vz::kMarkerAudio, 1000000, 1, false, 0, 2048, 4));  // channel 1 muted
  Feed(*p, FrameUnit(vz::kMarkerAudio, 1000000, 2, false, 1, 4096, 5));  // channel 2 played
  Feed(*p, FrameUnit(vz::kMarkerVideo, 2000000, 0, false, 1, 0, 6));  // 24 bytes: nothing
  ASSERT_EQ(seen.frames.size(), 5u);
  const uint8_t fills[] = {1, 2, 3, 4, 5};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(seen.frames[i].Fill, fills[i]);
  EXPECT_EQ(seen.frames[0].Total, 1024u);
  EXPECT_EQ(seen.frames[4].Stream, 1);
  EXPECT_EQ(seen.frames[4].Chl, 2);
  // The raw-audio hook receives payload lengths, and only for channels in the mask whose payload
  // is at least 1024 bytes. Here that is 1024 (channel 0) and 4096 (channel 2), while 1023 is too
  // short and 2048 is on a muted channel.
  EXPECT_EQ(seen.audioRaw, (std::vector<uint32_t>{1024, 4096}));
}

TEST(PlayerDispatch, EveryUnitCopiesTheLoginStateAndShortUnitsAreIgnored) {
  PlayerPtr p = NewPlayer();
  Seen seen;
  seen.Install(*p);
  using S = TAxPlay::TLinkState;
  // A logged unit moves the player to Playing, whatever its kind.
  Feed(*p, StatusUnit(3, 1), true);
  EXPECT_EQ(p->LinkState(), S::Playing);
  EXPECT_TRUE(p->IsConnect());
  EXPECT_TRUE(p->IsPlay());
  p->Stop();
  EXPECT_EQ(p->LinkState(), S::Connected);
  EXPECT_TRUE(p->IsConnect());
  EXPECT_FALSE(p->IsPlay());
  Feed(*p, RawUnit(vz::kMarkerOther88, 0, 0, 0), true);
  EXPECT_TRUE(p->IsPlay()) << "the device keeps sending after Stop";
  // A connect in progress owns the state: a unit of the old link leaves it.
  for (const S connecting : {S::Connecting, S::Fetching}) {
    p->SetLinkState(connecting);
    Feed(*p, RawUnit(vz::kMarkerOther88, 0, 0, 0), true);
    Feed(*p, RawUnit(vz::kMarkerOther88, 0, 0, 0), false);
    EXPECT_EQ(p->LinkState(), connecting);
  }
  p->SetLinkState(S::Playing);
  // A head that announces more than the unit holds is not dispatched.
  std::vector<uint8_t> cut = FrameUnit(vz::kMarkerVideo, 1000000, 0, true, 0, 100, 9);
  // Dropping the last byte makes the head announce more than the unit holds.
  cut.resize(cut.size() - 1);
  Feed(*p, cut, false);
  // The cut unit reaches no hook and leaves the link state as it was.
  EXPECT_TRUE(p->IsConnect());
  EXPECT_EQ(seen.FrameCount(), 0u);
  // After an empty null unit and an unlogged `kMarkerOtherDD` unit, the player reports not
  // connected.
  p->DispatchUnit(nullptr, 0, false);
  Feed(*p, RawUnit(vz::kMarkerOtherDD, 0, 0, 0), false);
  EXPECT_FALSE(p->IsConnect());
  // Stop disconnects nothing, so the (unconnected) player stays as it was.
  EXPECT_TRUE(p->DisConn());
}

// With no connection, every operation that needs the device fails, and `GetDevTime` returns 0.0.
TEST(PlayerDispatch, ConfigurationOperationsOfAnUnconnectedPlayerFail) {
  PlayerPtr p = NewPlayer();
  vz::TNetCfg net{};
  vz::TVideoCfg video{};
  EXPECT_FALSE(p->GetNetCfg(&net, false));
  EXPECT_FALSE(p->SetNetCfg(&net));
  EXPECT_FALSE(p->ClearAlarm(0));
  EXPECT_EQ(p->GetDevTime(), 0.0);
  EXPECT_FALSE(p->SetDevTime(45000.0));
  EXPECT_FALSE(p->Reboot());
  EXPECT_FALSE(p->StartNmlRec(0));
  EXPECT_TRUE(p->GetVideoCfg(&video, 0, true)) << "the cached record answers without a connection";
  EXPECT_FALSE(p->Play());
  EXPECT_FALSE(p->IsPlay());
}

}  // namespace
}  // namespace playertest
