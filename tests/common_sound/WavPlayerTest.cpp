// TWavPlayer through ALSA's file plugin: what reaches the sound output is
// read back from the file the plugin writes.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>

#include "TestEnv.h"
#include "WavBytes.h"
#include "WavPlayer.h"
#include "../common_util/WaitFor.h"

namespace {

using namespace soundtest;

using utiltest::WaitFor;

// Holds the player after each write until the test lets it go on: the null
// device takes samples as fast as they come, so "while a sound plays" is
// made a state the test can see.
class TGate {
 public:
  vz::TWavPlayer::TOptions Options() {
    vz::TWavPlayer::TOptions o;
    o.FramesPerWrite = 800;
    o.AfterWrite = [this] {
      std::unique_lock<std::mutex> hold(lock_);
      ++held_;
      changed_.notify_all();
      changed_.wait(hold, [this] { return open_; });
    };
    return o;
  }
  bool WaitHeld() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(30), [this] { return held_ > 0; });
  }
  void Open() {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int held_ = 0;
  bool open_ = false;
};

class WavPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    vztest::SendSoundToFile(dir_.path());
    short_ = Ramp(1600, 100);    // 0.2 s at 8 kHz
    long_ = Ramp(80000, -5000);  // 10 s
    vztest::WriteFileBytes(dir_ / "short.wav", MonoWav(short_));
    vztest::WriteFileBytes(dir_ / "long.wav", MonoWav(long_));
    vztest::WriteFileBytes(dir_ / "junk.wav", "RIFF....WAVEjunk");
  }
  std::string Played() const { return vztest::ReadFileBytes(dir_ / "played.raw"); }
  std::string File(const char* name) const { return (dir_ / name).string(); }

  vztest::TempDir dir_;
  std::vector<int16_t> short_, long_;
};

TEST_F(WavPlayerTest, PlaysTheSamplesOfTheFile) {
  vz::TWavPlayer player;
  player.Play(File("short.wav"));
  ASSERT_TRUE(WaitFor([&] { return player.Finished() == 1 && !player.Playing(); })) << player.LastError();
  EXPECT_EQ(Played(), SampleBytes(short_));
  EXPECT_EQ(player.Failed(), 0u);
}

TEST_F(WavPlayerTest, NewSoundReplacesThePlayingOne) {
  TGate gate;
  vz::TWavPlayer player(gate.Options());
  player.Play(File("long.wav"));
  ASSERT_TRUE(gate.WaitHeld());
  EXPECT_TRUE(player.Playing());
  player.Play(File("short.wav"));
  gate.Open();
  // The long sound stops where it was and never counts as finished.
  ASSERT_TRUE(WaitFor([&] { return player.Finished() == 1 && !player.Playing(); }));
  EXPECT_EQ(player.Requests(), 2u);
  EXPECT_EQ(Played(), SampleBytes(short_));
}

TEST_F(WavPlayerTest, EmptyNameAndStopEndTheSoundAndPlayNothing) {
  for (bool byStop : {false, true}) {
    SCOPED_TRACE(byStop ? "Stop()" : "empty name");
    TGate gate;
    vz::TWavPlayer player(gate.Options());
    player.Play(File("long.wav"));
    ASSERT_TRUE(gate.WaitHeld());
    if (byStop) {
      player.Stop();
    } else {
      player.Play("");
    }
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return player.Requests() == 2 && !player.Playing(); }));
    EXPECT_EQ(player.Finished(), 0u);
    EXPECT_EQ(player.Failed(), 0u);
    // Less than the long sound reached the output.
    EXPECT_LT(Played().size(), SampleBytes(long_).size());
  }
}

TEST_F(WavPlayerTest, UnplayableFilesAreRefusedAndTheNextSoundStillPlays) {
  vz::TWavPlayer player;
  for (const char* name : {"missing.wav", "junk.wav"}) {
    player.Play(File(name));
    ASSERT_TRUE(WaitFor([&] { return !player.Playing() && player.Failed() >= 1; }));
  }
  ASSERT_TRUE(WaitFor([&] { return player.Failed() == 2 && player.Requests() == 2; }));
  EXPECT_FALSE(player.LastError().empty());
  player.Play(File("short.wav"));
  ASSERT_TRUE(WaitFor([&] { return player.Finished() == 1; }));
  EXPECT_EQ(Played(), SampleBytes(short_));
}

}  // namespace
