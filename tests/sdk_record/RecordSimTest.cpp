// Recording a simulated device's stream through the exports: the files
// the recorders leave are checked frame by frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DevSim.h"
#include "RecFileCheck.h"
#include "TestEnv.h"
#include "WaitUntil.h"
#include "vzSDK.h"

namespace {

namespace fs = std::filesystem;

struct PlayerDeleter {
  void operator()(vzNetPlayer_* h) const { vzNet_Free(h); }
};
using Player = std::unique_ptr<vzNetPlayer_, PlayerDeleter>;

std::vector<fs::path> AvFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_regular_file() && it->path().extension() == ".av") out.push_back(it->path());
  }
  return out;
}

// Seconds of stream (frame times) in the one record file below dir; 0
// while there is none.
double StreamSeconds(const fs::path& dir) {
  const auto files = AvFiles(dir);
  if (files.size() != 1) return 0;
  const vz::TRecCheckReport r = vz::CheckRecFilePath(files[0].string(), vz::TRecFirstFrame::KeyOnly);
  if (r.Frames == 0) return 0;
  return static_cast<double>(r.LastTimeStamp - r.FirstTimeStamp) / 1e6;
}
TEST(RecordSim, StreamOfASimulatedDeviceIsRecordedWhole) {
  vztest::TempDir dir;
  vzsim::SimOptions o;
  o.stateDir = (dir / "sim").string();
  vzsim::SimCamera camera;
  camera.keyInterval = 10;  // several key frames inside the pre-alarm time
  o.cameras = {camera};
  vzsim::DevSim sim(o);
  ASSERT_TRUE(sim.Start()) << sim.Error();

  vzNetHandle h = nullptr;
  ASSERT_EQ(vzNet_Init(&h, devNone, 0, 0, 0, 0), 1);
  Player p(h);
  const std::string nml = (dir / "n").string();
  const std::string alm = (dir / "a").string();
  ASSERT_EQ(vzNet_SetRecPath(h, nml.c_str(), alm.c_str(), ""), 1);
  ASSERT_EQ(vzNet_SetRecTimeLen(h, 600, 2, 10), 1);  // 2 s before an alarm
  ASSERT_EQ(vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", sim.Port(0), 5000), 1);
  ASSERT_EQ(vzNet_Play(h, 1, 1, 0), 1);
  ASSERT_EQ(vzNet_StartNmlRec(h, 0), 1);
  EXPECT_EQ(vzNet_StartNmlRec(h, 0), 0);

  // Let the stream fill the pre-alarm cache: the normal file holds three
  // seconds of it, more than the two cached. Then raise an alarm.
  ASSERT_TRUE(vztest::WaitUntil(
      [&] { return StreamSeconds(dir / "n") >= 3.0; }, std::chrono::seconds(60)));
  ASSERT_EQ(vzNet_StartAlmRec(h, 0), 1);
  EXPECT_EQ(vzNet_IsAlmRec(h, 0), 1);
  // The alarm file goes on past the alarm.
  ASSERT_TRUE(vztest::WaitUntil([&] {
    const auto files = AvFiles(dir / "a");
    if (files.size() != 1) return false;
    const vz::TRecCheckReport r = vz::CheckRecFilePath(files[0].string(), vz::TRecFirstFrame::KeyOnly);
    return r.Frames > 0 && r.LastTimeStamp / 1000000 > r.Header.StartTime + 1;
  }));
  // Stopping the stream stops both recordings.
  ASSERT_EQ(vzNet_Stop(h), 1);
  EXPECT_EQ(vzNet_IsNmlRec(h, 0), 0);
  EXPECT_EQ(vzNet_IsAlmRec(h, 0), 0);

  for (const char* kind : {"n", "a"}) {
    const auto files = AvFiles(dir / kind);
    ASSERT_EQ(files.size(), 1u) << kind;
    EXPECT_EQ(files[0].parent_path().filename(), "127.0.0.1_" + std::to_string(sim.Port(0)));
    const vz::TRecCheckReport r = vz::CheckRecFilePath(files[0].string(), vz::TRecFirstFrame::KeyOnly);
    EXPECT_TRUE(r.Ok()) << files[0] << ": " << (r.Errors.empty() ? "" : r.Errors[0]);
    EXPECT_FALSE(r.Unfinished);
    EXPECT_GT(r.KeyFrames, 0u) << kind;
    EXPECT_EQ(r.ChainKeys, r.KeyFrames) << kind;
    const int32_t width = r.Header.Video.Width;
    EXPECT_GT(width, 0) << kind;
    EXPECT_EQ(vz::RecSvrAddr(r.Header), "127.0.0.1");
    if (kind[0] == 'a') {
      // The alarm file begins before the alarm: at least a second of cached frames.
      EXPECT_LT(r.FirstTimeStamp / 1000000, r.Header.StartTime) << "no pre-alarm frames";
    }
  }
}

// Four channels of one DVR, each on its own player, start recording in the
// same second: four files, each named after its channel.
TEST(RecordSim, ChannelsOfADvrRecordFilesOfTheirOwn) {
  vztest::TempDir dir;
  vzsim::SimOptions o;
  o.stateDir = (dir / "sim").string();
  o.model = "dvr";
  vzsim::SimCamera camera;
  camera.keyInterval = 10;
  o.cameras = {camera};
  vzsim::DevSim sim(o);
  ASSERT_TRUE(sim.Start()) << sim.Error();
  const std::string nml = (dir / "n").string();
  std::vector<Player> players;
  for (uint32_t chl = 0; chl < 4; ++chl) {
    vzNetHandle h = nullptr;
    ASSERT_EQ(vzNet_Init(&h, devNone, 0, 0, 0, 0), 1);
    players.emplace_back(h);
    ASSERT_EQ(vzNet_SetRecPath(h, nml.c_str(), nml.c_str(), ""), 1);
    ASSERT_EQ(vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", sim.Port(0), 5000), 1);
    ASSERT_EQ(vzNet_Play(h, 1u << chl, 0, 0), 1);
  }
  for (const Player& p : players) ASSERT_EQ(vzNet_StartNmlRec(p.get(), 0), 1);
  ASSERT_TRUE(vztest::WaitUntil([&] {
    const auto files = AvFiles(dir / "n");
    std::size_t whole = 0;
    std::error_code ec;
    for (const auto& f : files) whole += fs::file_size(f, ec) > vz::kRecHeaderSize ? 1 : 0;
    return whole == 4;
  }, std::chrono::seconds(60)));
  for (const Player& p : players) ASSERT_EQ(vzNet_StopNmlRec(p.get(), 0), 1);
  std::set<std::string> channels;
  for (const auto& f : AvFiles(dir / "n")) {
    const std::string name = f.stem().string();  // yyyymmdd_hhnnss_C[-N]
    channels.insert(name.substr(16, 1));
    EXPECT_TRUE(vz::CheckRecFilePath(f.string(), vz::TRecFirstFrame::KeyOnly).Ok()) << f;
  }
  EXPECT_EQ(channels, (std::set<std::string>{"0", "1", "2", "3"}));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Sound goes to a file of the test, never to a device of the machine.
  vztest::TempDir dir;
  vztest::SendSoundToFile(dir.path());
  setenv("VZ_HOME", dir.str().c_str(), 1);
  return RUN_ALL_TESTS();
}
