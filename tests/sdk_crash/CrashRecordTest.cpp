// A process recording four simulated cameras (normal and alarm files) is
// killed with SIGKILL at a random moment, ten times. Every record file it
// leaves must pass reccheck (sound up to its last whole frame) and play to
// its end in the file player. VZ_CRASH_SEED repeats a run's kill moments.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DevSim.h"
#include "RecFileCheck.h"
#include "RecordChild.h"
#include "TestEnv.h"
#include "vzSDK.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 10;
constexpr int kMaxKillDelayMs = 1500;
constexpr std::size_t kPlayersAtOnce = 16;

std::string g_self;  // this program, started again as the recording child

struct Child {
  pid_t pid = -1;
  int out = -1;  // read end of the child's standard output
};

std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Runs a program to its end; its exit code, -1 when it did not exit.
int RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv = Argv(args);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Child SpawnChild(std::vector<std::string> args) {
  Child c;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return c;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  args.insert(args.begin(), g_self);
  std::vector<char*> argv = Argv(args);
  if (posix_spawn(&c.pid, g_self.c_str(), &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  c.out = fds[0];
  return c;
}

// True once the child wrote "ready"; false on its end or at the limit.
bool WaitReady(int fd, Clock::time_point limit) {
  std::string got;
  while (Clock::now() < limit) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<std::size_t>(n));
    if (got.find("ready") != std::string::npos) return true;
  }
  return false;
}

std::vector<fs::path> AvFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".av") out.push_back(it->path());
  }
  return out;
}

struct RecordedFile {
  fs::path path;
  bool alarm = false;
};

// One file played through the vzFile_ exports from its first frame to its
// end, counting the video frames the player hands out.
struct Playback {
  RecordedFile file;
  vz::TRecCheckReport report;
  vzFileHandle h = nullptr;
  std::atomic<uint64_t> video{0};
  std::atomic<uint64_t> keys{0};

  static void OnVideo(const uint8_t*, int32_t, int32_t, int32_t isIFrame, int32_t, void* user) {
    auto* self = static_cast<Playback*>(user);
    self->video.fetch_add(1);
    if ((isIFrame & 0xFF) != 0) self->keys.fetch_add(1);
  }
};

bool WaitPlayState(vzFileHandle h, int32_t state, Clock::time_point limit) {
  while (vzFile_GetPlayState(h) != state) {
    if (Clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void PlayToEnd(std::vector<std::unique_ptr<Playback>>& batch) {
  const auto limit = Clock::now() + std::chrono::seconds(90);
  for (auto& p : batch) {
    ASSERT_EQ(vzFile_Open(p->file.path.c_str(), &p->h), 1) << p->file.path;
    vzFile_AudioMute(p->h, 1);
    // Back to the first frame before the callback is set, so the count
    // covers one whole pass.
    vzFile_PlayCtrl(p->h, PS_Stop, 0, 0);
  }
  for (auto& p : batch) {
    ASSERT_TRUE(WaitPlayState(p->h, PS_Pause, limit)) << p->file.path;
    vzFile_SetCallBack(p->h, &Playback::OnVideo, nullptr, nullptr, p.get(), 0);
    vzFile_PlayCtrl(p->h, PS_Play, 0, 0);
  }
  for (auto& p : batch) {
    // At the end of the file the player stops and pauses on its own.
    EXPECT_TRUE(WaitPlayState(p->h, PS_Pause, limit)) << p->file.path << " did not play to its end";
    EXPECT_EQ(vzFile_Close(p->h), 1);
    p->h = nullptr;
    const auto& r = p->report;
    // Frames in front of an alarm file's first key frame are skipped on the
    // first pass only; every key frame is handed out.
    EXPECT_EQ(p->keys.load(), r.KeyFrames) << p->file.path;
    EXPECT_LE(p->video.load(), r.VideoFrames) << p->file.path;
    EXPECT_GE(p->video.load() + r.LeadFrames, r.VideoFrames) << p->file.path;
  }
}

TEST(CrashRecord, FilesOfAKilledRecorderCheckAndPlayToTheirEnd) {
  vztest::TempDir dir;
  vzsim::SimOptions o;
  o.stateDir = (dir / "sim").string();
  // Key frames every 10 frames, so every file soon has one; four codecs
  // and sizes as on a real site.
  for (const char* spec : {"h264:cif:25:512:10", "mpeg4:cif:25:512:10", "mjpeg:qcif:25:512:10", "h264:qcif:25:256:10"}) {
    vzsim::SimCamera camera;
    std::string error;
    ASSERT_TRUE(vzsim::ParseCamera(spec, &camera, &error)) << error;
    o.cameras.push_back(camera);
  }
  o.devices = static_cast<int>(o.cameras.size());
  vzsim::DevSim sim(o);
  ASSERT_TRUE(sim.Start()) << sim.Error();

  const char* seedText = std::getenv("VZ_CRASH_SEED");
  const uint32_t seed = seedText != nullptr ? static_cast<uint32_t>(std::strtoul(seedText, nullptr, 10))
                                            : std::random_device{}();
  std::printf("VZ_CRASH_SEED=%" PRIu32 "\n", seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> killDelayMs(0, kMaxKillDelayMs);

  std::vector<RecordedFile> files;
  for (int run = 0; run < kRuns; ++run) {
    const fs::path runDir = dir.path() / "r" / std::to_string(run);
    const fs::path normal = runDir / "n";
    const fs::path alarm = runDir / "a";
    std::vector<std::string> args = {crashtest::kChildFlag, normal.string(), alarm.string()};
    for (int d = 0; d < o.devices; ++d) args.push_back(std::to_string(sim.Port(d)));
    Child child = SpawnChild(args);
    ASSERT_GT(child.pid, 0);
    const auto limit = Clock::now() + std::chrono::seconds(60);
    const bool ready = WaitReady(child.out, limit);
    // The random moment: before a file's first key frame, while it is
    // being made, or in the middle of writing frames.
    const int delay = killDelayMs(random);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    ::kill(child.pid, SIGKILL);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.out);
    ASSERT_TRUE(ready) << "run " << run << ": the child did not start recording";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "run " << run << " ended by itself";
    const auto n = AvFiles(normal);
    const auto a = AvFiles(alarm);
    // At most one file of each kind per camera, each with its first key frame.
    EXPECT_LE(n.size(), o.cameras.size()) << "run " << run;
    EXPECT_LE(a.size(), o.cameras.size()) << "run " << run;
    for (const auto& f : n) files.push_back({f, false});
    for (const auto& f : a) files.push_back({f, true});
    std::printf("run %d: killed %d ms after recording began, %zu files\n", run, delay, n.size() + a.size());
  }

  EXPECT_FALSE(files.empty()) << "no run lived to a key frame";
  std::vector<std::unique_ptr<Playback>> playbacks;
  for (const auto& f : files) {
    std::vector<std::string> check = {RECCHECK_PATH, "-q"};
    if (f.alarm) check.emplace_back("--alarm");
    check.push_back(f.path.string());
    EXPECT_EQ(RunProgram(check), 0) << "reccheck refuses " << f.path;
    auto p = std::make_unique<Playback>();
    p->file = f;
    p->report = vz::CheckRecFilePath(f.path.string(), f.alarm ? vz::TRecFirstFrame::AlarmLeadAllowed
                                                              : vz::TRecFirstFrame::KeyOnly);
    EXPECT_TRUE(p->report.Ok()) << f.path;
    EXPECT_GT(p->report.KeyFrames, 0u) << f.path;
    playbacks.push_back(std::move(p));
  }
  for (std::size_t at = 0; at < playbacks.size(); at += kPlayersAtOnce) {
    std::vector<std::unique_ptr<Playback>> batch;
    for (std::size_t i = at; i < std::min(playbacks.size(), at + kPlayersAtOnce); ++i) {
      batch.push_back(std::move(playbacks[i]));
    }
    PlayToEnd(batch);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == crashtest::kChildFlag) {
    return crashtest::RunRecordChild(argc - 2, argv + 2);
  }
  g_self = fs::read_symlink("/proc/self/exe").string();
  testing::InitGoogleTest(&argc, argv);
  // The SDK's own files (its log), of this process and the children, stay
  // in the test's folder.
  vztest::TempDir home;
  setenv("VZ_HOME", home.str().c_str(), 1);
  return RUN_ALL_TESTS();
}
