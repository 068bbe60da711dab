// sdk_soak [--cameras N] [--seconds S] [--warmup S] [--size WxH|cif|d1...] [--kbps K]
//
// N players of this process receive N simulated cameras (a simulator in a
// child process, so its work never counts here), decode every frame and
// record normal files that roll over every minute (finished files are
// deleted from the record-stop event, so a long run needs no disk). Prints
// once a minute and at the end:
//   - video frames the devices sent against frames the players delivered
//     (the data callback); the difference may not exceed what was in flight
//     (one second of video per camera);
//   - resident memory after the warm-up and at the end, and its growth per
//     hour fitted over the samples after the warm-up;
//   - threads and open descriptors before the players, while running, and
//     after every player is freed (they must come back to the first count).
// Exit code 0 when no frame is lost and the counts come back; the memory
// figures are for reading.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"
#include "SimChild.h"
#include "vzSDK.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  int cameras = 16;
  int seconds = 300;
  int warmup = 60;
  std::string size = "cif";
  int kbps = 512;
};

int CountEntries(const char* dir) {
  int n = 0;
  if (DIR* d = ::opendir(dir)) {
    while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
    ::closedir(d);
  }
  return n - (std::strcmp(dir, "/proc/self/fd") == 0 ? 1 : 0);  // the listing's own descriptor
}
int Threads() { return CountEntries("/proc/self/task"); }
int Descriptors() { return CountEntries("/proc/self/fd"); }

// What each open descriptor refers to, for naming the ones left open.
std::vector<std::string> DescriptorTargets() {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
    out.push_back(e.path().filename().string() + " -> " + fs::read_symlink(e.path(), ec).string());
  }
  return out;
}

std::atomic<uint64_t> g_delivered{0};
std::atomic<uint64_t> g_filesDone{0};

void OnVideo(const uint8_t*, int32_t, int32_t, int32_t, int32_t, void*) { g_delivered.fetch_add(1); }

void OnRecStop(const char*, int32_t, int32_t, int32_t, int64_t, double, double, const char* fileName, int32_t) {
  ::unlink(fileName);  // only the count matters here
  g_filesDone.fetch_add(1);
}

uint64_t SentVideo(vzbench::TSimChild& sim) {
  uint64_t n = 0;
  for (const auto& s : sim.Sent()) n += s.Video;
  return n;
}

// Least-squares slope of y over x.
double Slope(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  if (x.size() < 2) return 0;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
  }
  const double d = n * sxx - sx * sx;
  return d != 0 ? (n * sxy - sx * sy) / d : 0;
}

// What the SDK sets up once per process (its log file, decoder tables)
// exists before the counts are taken: one player receives a few frames and
// is freed.
bool PrimeOnce(uint16_t port, const fs::path& dir) {
  vzNetHandle h = nullptr;
  vzNet_Init(&h, devNone, 0, 0, 0, 0);
  vzNet_SetCallBack(h, OnVideo, nullptr, nullptr, nullptr, nullptr);
  vzNet_SetRecPath(h, dir.c_str(), dir.c_str(), dir.c_str());
  vzNet_SetDecodeStyle(h, Decode_All);
  bool ok = vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", port, 5000) == 1 && vzNet_Play(h, 1, 1, 0) == 1;
  const auto limit = Clock::now() + std::chrono::seconds(10);
  while (ok && g_delivered.load() < 30 && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ok = ok && g_delivered.load() >= 30;
  vzNet_Free(h);
  return ok;
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "--cameras") o.cameras = std::atoi(argv[i + 1]);
    else if (k == "--seconds") o.seconds = std::atoi(argv[i + 1]);
    else if (k == "--warmup") o.warmup = std::atoi(argv[i + 1]);
    else if (k == "--size") o.size = argv[i + 1];
    else if (k == "--kbps") o.kbps = std::atoi(argv[i + 1]);
    else return false;
  }
  return argc % 2 == 1 && o.cameras > 0 && o.seconds > o.warmup && o.warmup >= 0 && o.kbps > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: sdk_soak [--cameras N] [--seconds S] [--warmup S] [--size WxH|cif|d1|720p] [--kbps K]\n"
                 "  (seconds > warmup; defaults 16 cameras, 300 s, 60 s, cif, 512)\n");
    return 2;
  }
  vzsim::SimCamera camera;
  std::string error;
  if (!vzsim::ParseCamera("h264:" + o.size + ":25:" + std::to_string(o.kbps) + ":25", &camera, &error)) {
    std::fprintf(stderr, "sdk_soak: %s\n", error.c_str());
    return 2;
  }
  // The simulator is forked before this process has any other thread.
  vzbench::TSimChild sim(std::vector<vzbench::TSimDevice>(static_cast<size_t>(o.cameras), {camera}));
  if (!sim.Start(5)) {
    std::fprintf(stderr, "sdk_soak: the simulator did not start\n");
    return 1;
  }
  // Short record paths (names must fit 63 characters); the SDK's own files
  // (its log) go there too.
  const fs::path dir = fs::path("/tmp") / ("vzsoak" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ::setenv("VZ_HOME", dir.c_str(), 1);
  if (!PrimeOnce(sim.Port(0), dir)) {
    std::fprintf(stderr, "sdk_soak: the first camera sends nothing\n");
    return 1;
  }
  const int threads0 = Threads();
  const int fds0 = Descriptors();
  const std::vector<std::string> targets0 = DescriptorTargets();
  // Counted from before the first player, so no frame is in flight yet.
  const uint64_t sent0 = SentVideo(sim);
  const uint64_t delivered0 = g_delivered.load();

  std::vector<vzNetHandle> players;
  for (int i = 0; i < o.cameras; ++i) {
    vzNetHandle h = nullptr;
    vzNet_Init(&h, devNone, 0, 0, 0, 0);
    vzNet_SetCallBack(h, OnVideo, nullptr, nullptr, nullptr, nullptr);
    vzNet_SetRecordEvent(h, nullptr, OnRecStop, nullptr);
    vzNet_SetRecPath(h, dir.c_str(), dir.c_str(), dir.c_str());
    vzNet_SetRecTimeLen(h, 60, 0, 60);
    vzNet_SetDecodeStyle(h, Decode_All);
    if (vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", sim.Port(i), 5000) != 1 ||
        vzNet_Play(h, 1, 1, 0) != 1 || vzNet_StartNmlRec(h, 0) != 1) {
      std::fprintf(stderr, "sdk_soak: camera %d did not start\n", i);
      return 1;
    }
    players.push_back(h);
  }
  std::printf("%d cameras h264 %s %d kbit/s 25 fps, %d s (warm-up %d s)\n", o.cameras, o.size.c_str(), o.kbps,
              o.seconds, o.warmup);
  std::printf("before the players: %d threads, %d descriptors\n", threads0, fds0);
  std::printf("%6s %10s %10s %8s %8s %8s %5s\n", "s", "sent", "delivered", "RSS MiB", "threads", "fds", "files");

  const auto start = Clock::now();
  std::vector<double> ts, rss;
  double rssWarm = 0;
  for (int s = 1; s <= o.seconds; ++s) {
    std::this_thread::sleep_until(start + std::chrono::seconds(s));
    const double r = vzbench::RssMiB();
    if (s == o.warmup) rssWarm = r;
    if (s >= o.warmup && s % 5 == 0) {
      ts.push_back(s);
      rss.push_back(r);
    }
    if (s % 60 == 0 || s == o.seconds || s == o.warmup) {
      std::printf("%6d %10llu %10llu %8.1f %8d %8d %5llu\n", s,
                  static_cast<unsigned long long>(SentVideo(sim) - sent0),
                  static_cast<unsigned long long>(g_delivered.load() - delivered0), r, Threads(), Descriptors(),
                  static_cast<unsigned long long>(g_filesDone.load()));
      std::fflush(stdout);
    }
  }
  const double rssEnd = vzbench::RssMiB();
  const double perHour = Slope(ts, rss) * 3600;
  // Frames sent before this moment that have not arrived yet are in
  // flight; the players are taken down right after.
  // Delivered first: every frame counted then was sent before the count of
  // sent frames is read, so more delivered than sent means a frame twice.
  const uint64_t delivered = g_delivered.load() - delivered0;
  const uint64_t sent = SentVideo(sim) - sent0;
  const int threadsRunning = Threads();
  const int fdsRunning = Descriptors();
  for (vzNetHandle h : players) vzNet_Free(h);
  players.clear();
  // Threads end asynchronously after their join; wait for the count with a
  // time-out.
  const auto limit = Clock::now() + std::chrono::seconds(10);
  while ((Threads() != threads0 || Descriptors() != fds0) && Clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const int threads1 = Threads();
  const int fds1 = Descriptors();
  if (fds1 != fds0) {
    for (const std::string& t : DescriptorTargets()) {
      if (std::find(targets0.begin(), targets0.end(), t) == targets0.end()) {
        std::printf("still open: %s\n", t.c_str());
      }
    }
  }
  fs::remove_all(dir);

  const uint64_t inFlight = static_cast<uint64_t>(o.cameras) * 25;
  const uint64_t missing = sent > delivered ? sent - delivered : 0;
  const bool framesOk = missing <= inFlight && delivered <= sent;
  const bool countsOk = threads1 == threads0 && fds1 == fds0;
  std::printf("frames: sent %llu, delivered %llu, missing %llu (in flight allowed %llu): %s\n",
              static_cast<unsigned long long>(sent), static_cast<unsigned long long>(delivered),
              static_cast<unsigned long long>(missing), static_cast<unsigned long long>(inFlight),
              framesOk ? "ok" : "LOST");
  std::printf("memory: RSS %.1f MiB after warm-up, %.1f MiB at the end (%+.1f MiB), fitted %+.1f MiB/hour\n",
              rssWarm, rssEnd, rssEnd - rssWarm, perHour);
  std::printf("threads: %d before, %d running, %d after freeing; descriptors: %d, %d, %d: %s\n", threads0,
              threadsRunning, threads1, fds0, fdsRunning, fds1, countsOk ? "ok" : "NOT BACK");
  return framesOk && countsOk ? 0 : 1;
}
