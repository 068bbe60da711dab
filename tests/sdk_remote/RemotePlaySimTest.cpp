// The remote playback engine against the simulator, with a picture path and
// a sound device of the test's own: what it sets up from the device's header,
// what it decodes and plays, and what it sends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QImage>

#include "DevSim.h"
#include "RemoteSimSupport.h"
#include "TestEnv.h"
#include "WaveDevice.h"
#include "class_RemotePlay.h"
#include "vzSDK.h"

namespace {

using remotetest::kFirst;

// Counters and overlay texts shared by the test thread and the fake picture and sound parts, which
// the engine calls from its own threads. The counters are atomics so WaitUntil can poll them
// without taking the mutex.
struct TSeen {
  std::atomic<int> configures{0}, decodes{0}, soundOpens{0}, soundWrites{0};
  std::atomic<int> width{0}, height{0};
  std::mutex lock;
  std::string speedText;  // guarded by lock
  std::string statsText;  // guarded by lock
};

// Picture part that decodes nothing. Configure records the size the engine took from the
// recording's header, and Decode asks the engine's overlay callback for its texts so the test can
// read what the engine would draw.
class TVideo final : public vz::IFileVideo {
 public:
  explicit TVideo(TSeen* s) : s_(s) {}
  bool Configure(int32_t, int32_t width, int32_t height, double, int32_t) override {
    s_->width = width;
    s_->height = height;
    s_->configures++;
    return true;
  }
  void PassAudio(const uint8_t*, uint32_t) override {}
  bool Decode(const uint8_t*, uint32_t, uint64_t, const TOverlayFn& overlays) override {
    // The overlay callback is given the configured size and a fixed rate string. Index 3 is read
    // as the speed item and index 2 as the statistics item; a hidden speed item is stored as "",
    // so an empty speedText means not shown.
    const vz::TFileTexts& t = overlays(s_->width, s_->height, "25 fps ,  100 Kbps");
    {
      std::lock_guard<std::mutex> g(s_->lock);
      s_->speedText = t[3].Visible ? t[3].Text : "";
      s_->statsText = t[2].Text;
    }
    s_->decodes++;
    return true;
  }
  void Redraw() override {}
  bool AddDspInfo(const void*) override { return true; }
  bool DelDspInfo(const void*) override { return true; }
  void SetEqualScaling(bool) override {}
  void SetDrawHook(TDrawHook) override {}
  bool Snapshot(QImage&) override { return false; }

 private:
  TSeen* s_;
};

// Sound device that accepts any format and reports each buffer done as soon as it is written, so
// the engine never waits on playback and keeps writing.
class TSound final : public TWaveOutDevice {
 public:
  explicit TSound(TSeen* s) : s_(s) {}
  bool Open(const TWaveFormat&, TDoneFn done, std::string&) override {
    done_ = std::move(done);
    s_->soundOpens++;
    return true;
  }
  bool Write(int index, const uint8_t*, uint32_t) override {
    s_->soundWrites++;
    // Calling done inside Write hands the buffer index straight back. If Open was never called,
    // done_ is empty and nothing is reported.
    if (done_) done_(index);
    return true;
  }
  void Close() override {}

 private:
  TSeen* s_;
  TDoneFn done_;
};

class RemotePlaySim : public ::testing::Test {
 protected:
  // Each test gets a fresh simulated camera in a temporary folder, with recordings made on channel
  // 0. rec_ is the first of them and is what Make plays.
  void SetUp() override {
    sim_ = remotetest::StartCamera(dir_.str(), "h264:cif:25:256:25");
    ASSERT_TRUE(sim_->MakeRecordings(0, 1, 4, kFirst, 600, false)) << sim_->Error();
    rec_ = sim_->Recordings(0).front();
  }

  // Builds a new engine for rec_ with factories that bind every part it creates to seen_, so all
  // parts report into the same counters. Progress events overwrite lastSize_ and lastPos_ with the
  // latest values.
  std::unique_ptr<vz::TRemotePlay> Make() {
    const vz::TRemoteTarget t = remotetest::TargetOf(*sim_);
    vz::TRemotePlay::TParts parts;
    parts.video = [this] { return std::make_unique<TVideo>(&seen_); };
    parts.sound = [this] { return std::make_unique<TSound>(&seen_); };
    vz::TRemotePlay::TEvents events;
    events.progress = [this](uint32_t size, uint32_t pos) {
      lastSize_ = size;
      lastPos_ = pos;
    };
    return std::make_unique<vz::TRemotePlay>(t, rec_.name, rec_.size, parts, events);
  }

  // Rewrites header fields of the device's recording in place.
  void PatchHeader(size_t offset, int32_t value) {
    // Opening for both input and output lets seekp overwrite in place without truncating the file.
    // The value is written as its four bytes in host byte order.
    std::fstream f(sim_->FileFolder(0) + rec_.name, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(reinterpret_cast<const char*>(&value), sizeof value);
  }

  // Control packets the simulator has received, in arrival order.
  std::vector<vztest::TRemotePlayCtrl> Controls() const { return remotetest::ControlsOf(*sim_); }

  vztest::TempDir dir_;
  std::unique_ptr<vzsim::DevSim> sim_;
  vzsim::SimRecording rec_;
  TSeen seen_;
  // Atomics because the progress callback runs on the engine's thread.
  std::atomic<uint32_t> lastSize_{0}, lastPos_{0};
};

TEST_F(RemotePlaySim, PlaysPictureAndSoundAndSendsItsControls) {
  auto play = Make();
  play->Start();
  // Both paths must be running (ten decodes and two sound writes) before the state is checked.
  ASSERT_TRUE(vztest::WaitUntil([&] { return seen_.decodes.load() >= 10 && seen_.soundWrites.load() >= 2; }));
  EXPECT_EQ(play->Link(), vz::TRemotePlay::TLink::Playing);
  EXPECT_EQ(seen_.configures.load(), 1);
  EXPECT_EQ(seen_.width.load(), 352);
  EXPECT_EQ(seen_.soundOpens.load(), 1);
  EXPECT_EQ(lastSize_.load(), rec_.size);
  EXPECT_GE(lastPos_.load(), 256u);
  {
    std::lock_guard<std::mutex> g(seen_.lock);
    EXPECT_EQ(seen_.speedText, "");  // speed 1: no speed text
    EXPECT_EQ(seen_.statsText, "");  // the statistics item carries no text here
  }
  // Fast forward at speed 4 should make the overlay show the speed item. The wait takes the lock
  // because speedText is a std::string written on the decode thread.
  play->Control(PS_FastForward, 4);
  ASSERT_TRUE(vztest::WaitUntil([&] {
    std::lock_guard<std::mutex> g(seen_.lock);
    return seen_.speedText == "X 4";
  }));
  play->Stop();
  // The device reads the last ones on its own thread.
  ASSERT_TRUE(vztest::WaitUntil([&] {
    const std::vector<vztest::TRemotePlayCtrl> now = Controls();
    return !now.empty() && now.back().State == static_cast<uint32_t>(PS_Stop);
  }));
  const std::vector<vztest::TRemotePlayCtrl> c = Controls();
  // The first control must be play and the last stop, with at least one more between them.
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c.front().State, static_cast<uint32_t>(PS_Play));
  EXPECT_EQ(c.back().State, static_cast<uint32_t>(PS_Stop));
  EXPECT_EQ(c.back().Speed, 4u);  // stop goes with the last speed
}

// Each case corrupts one header field and expects the engine to reject only the part that field
// belongs to, while the other part still plays. A rejected picture part is neither configured nor
// fed, and a rejected sound device is never opened.
TEST_F(RemotePlaySim, HeaderValuesAreCheckedBeforeAnythingIsSetUp) {
  struct Case {
    const char* what;
    size_t offset;
    int32_t value;
    bool video, audio;
  };
  // Offsets are byte positions in the recording file as PatchHeader writes them. video and audio
  // give the expected VideoOk and AudioOk.
  const Case cases[] = {
      {"a width of a million", 68, 1000000, false, true},
      {"a negative height", 72, -288, false, true},
      {"an unknown codec", 76, 9, false, true},
      {"200 sound channels", 196, 200, true, false},
      {"a rate of two million samples", 200, 2000000, true, false},
      {"block alignment of another format", 208, 4096, true, false},
  };
  for (const Case& c : cases) {
    // Running SetUp again replaces the simulator and the recording, so each case patches an
    // untouched file. The counters are reset by hand because seen_ lives on across cases.
    SetUp();
    PatchHeader(c.offset, c.value);
    seen_.configures = 0;
    seen_.decodes = 0;
    seen_.soundOpens = 0;
    seen_.soundWrites = 0;
    auto play = Make();
    play->Start();
    // The stream flows either way: wait until key frames have been reported.
    ASSERT_TRUE(vztest::WaitUntil([&] { return lastPos_.load() > 256 && (seen_.decodes > 5 || !c.video); })) << c.what;
    ASSERT_TRUE(vztest::WaitUntil([&] { return seen_.soundWrites > 1 || !c.audio; })) << c.what;
    const vz::TRemoteMedia m = play->Media();
    EXPECT_EQ(m.VideoOk, c.video) << c.what;
    EXPECT_EQ(m.AudioOk, c.audio) << c.what;
    EXPECT_EQ(seen_.configures.load(), c.video ? 1 : 0) << c.what;
    // A rejected picture must see no decode at all, not merely no configure.
    if (!c.video) {
      EXPECT_EQ(seen_.decodes.load(), 0) << c.what;
    }
    EXPECT_EQ(seen_.soundOpens.load(), c.audio ? 1 : 0) << c.what;
    if (!c.audio) {
      EXPECT_EQ(seen_.soundWrites.load(), 0) << c.what;
    }
    play->Stop();
    // Resetting lastPos_ stops the next case's wait from passing on this case's position.
    lastPos_ = 0;
  }
}

// After a cut stream closes the connection, a Play control is expected to reconnect and decode
// again.
TEST_F(RemotePlaySim, AClosedConnectionPlaysAgainOnPlay) {
  auto play = Make();
  play->Start();
  ASSERT_TRUE(vztest::WaitUntil([&] { return seen_.decodes.load() >= 3; }));
  sim_->SetFault(0, vzsim::Fault::StreamCut);
  play->Control(PS_StepForward, 1);  // the next frame comes cut, then the device closes
  ASSERT_TRUE(vztest::WaitUntil([&] { return play->Link() == vz::TRemotePlay::TLink::Closed; }));
  // The fault is cleared before Play so the reconnect gets a whole stream.
  sim_->SetFault(0, vzsim::Fault::None);
  // Baseline count, so only decodes after the reconnect are counted.
  const int before = seen_.decodes.load();
  play->Control(PS_Play, 1);
  ASSERT_TRUE(vztest::WaitUntil([&] { return seen_.decodes.load() > before + 3; }));
  EXPECT_EQ(play->Link(), vz::TRemotePlay::TLink::Playing);
  play->Stop();
}

}  // namespace
