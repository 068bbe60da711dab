// The index search against a plain sequential read of the same files: 365
// day files, 64 channels recording one file an hour (1,536 records, 233 KB a
// day; 85 MB in all, in the page cache after the first pass). The search
// that must read everything asks for a device no record names, over the whole
// year, so every file is read whole and no file is looked at; the reference
// reads the same files front to back into a buffer and touches every record.
// What the search does beyond that read is its own work: the listing and its
// sort, a shared lock and a size per file, the tests on every record.
// The ratios search / plain read, wall and CPU, are printed at the end (goal:
// at most 1.5).
// A channel's newest 100 over the year (five days' files read, every found
// recording looked at on disk) is shown for scale.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/BenchTiming.h"
#include "RecIdx.h"
#include "RecIdxSearch.h"
#include "TestEnv.h"

namespace {

constexpr int kDays = 365;
constexpr int kChannels = 64;
constexpr int kPerDay = kChannels * 24;
constexpr const char* kAskedIP = "10.0.3.5";
constexpr uint8_t kAskedChl = 2;
constexpr int kAskedDays = 5;

struct IndexFolder {
  vztest::TempDir dir;
  std::string folder;
  std::vector<std::string> files;
  double first = 0, last = 0;

  IndexFolder() {
    folder = dir.str() + "/vzRecIdx/";
    std::filesystem::create_directories(folder);
    first = DateTimeOfLocal(1767225600);  // 2026-01-01 local
    std::vector<uint8_t> day(static_cast<size_t>(kPerDay) * kRecIdxSize);
    for (int d = 0; d < kDays; ++d) {
      const double start = first + d;
      for (int i = 0; i < kPerDay; ++i) {
        const int chl = i % kChannels, hour = i / kChannels;
        TRecIdx r;
        r.DevIP = "10.0." + std::to_string(chl / 4) + ".5";
        r.Port = 7000;
        r.Chl = static_cast<uint8_t>(chl % 4);
        r.Kind = 1;
        r.Start = start + hour / 24.0;
        r.End = r.Start + 599.0 / 86400.0;
        r.Size = 50000000;
        char name[64];
        std::snprintf(name, sizeof name, "D:/Rec/%s_7000/%03d_%02d_%d.av", r.DevIP.c_str(), d, hour, r.Chl);
        r.Path = name;
        PackRecIdx(r, day.data() + static_cast<size_t>(i) * kRecIdxSize);
        // The asked channel's recordings of the last days exist (empty: the
        // index has their sizes), enough for its newest 100.
        if (r.DevIP == kAskedIP && r.Chl == kAskedChl && d >= kDays - kAskedDays) {
          const std::string file = dir.str() + (name + 2);  // "D:" is the root
          std::filesystem::create_directories(std::filesystem::path(file).parent_path());
          const int rfd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          if (rfd < 0) std::abort();
          ::close(rfd);
        }
      }
      const std::string path = folder + RecIdxDayName(start);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::write(fd, day.data(), day.size()) != static_cast<ssize_t>(day.size())) std::abort();
      ::close(fd);
      files.push_back(path);
    }
    last = first + kDays;
  }
};

IndexFolder& Folder() {
  static IndexFolder folder;
  return folder;
}

using vzbench::PerIteration;
using vzbench::TimeLoop;
PerIteration g_search, g_plain;
constexpr int64_t kBytesPerIteration = int64_t{1} * kDays * kPerDay * static_cast<int64_t>(kRecIdxSize);

std::string NoFile(const std::string&) { return {}; }

void BM_SearchEveryFileWhole(benchmark::State& state) {
  IndexFolder& f = Folder();
  TRecSearchQuery q;
  q.DevIP = "10.9.9.9";  // no record names it
  q.From = f.first;
  q.To = f.last;
  g_search = TimeLoop(state, kBytesPerIteration, [&] {
    if (!SearchRecIdx(f.folder, "", q, NoFile, f.last).empty()) std::abort();
  });
}

void BM_PlainSequentialRead(benchmark::State& state) {
  IndexFolder& f = Folder();
  std::vector<char> buffer(static_cast<size_t>(kPerDay) * kRecIdxSize);
  g_plain = TimeLoop(state, kBytesPerIteration, [&] {
    uint64_t sum = 0;
    for (const std::string& path : f.files) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ssize_t n;
      while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at + static_cast<ssize_t>(kRecIdxSize) <= n; at += kRecIdxSize)
          sum += static_cast<uint8_t>(buffer[static_cast<size_t>(at) + 149]);
      }
      ::close(fd);
    }
    benchmark::DoNotOptimize(sum);
  });
}

void BM_SearchChannelNewestHundred(benchmark::State& state) {
  IndexFolder& f = Folder();
  TRecSearchQuery q;
  q.DevIP = kAskedIP;
  q.Chl = kAskedChl;
  q.From = f.first;
  q.To = f.last;
  const std::string root = f.dir.str();
  const auto resolve = [&](const std::string& stored) { return root + stored.substr(2); };
  for (auto _ : state) {
    if (SearchRecIdx(f.folder, "", q, resolve, f.last).size() != 100) std::abort();
  }
}

BENCHMARK(BM_SearchEveryFileWhole)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainSequentialRead)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SearchChannelNewestHundred)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Folder();  // written before any timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_search.wallS > 0 && g_plain.wallS > 0 && g_plain.cpuS > 0) {
    std::printf("index search of every file: %.2f ms (CPU %.2f ms); plain sequential read: %.2f ms (CPU %.2f ms); "
                "ratio %.2f, CPU ratio %.2f (goal <= 1.5)\n",
                g_search.wallS * 1e3, g_search.cpuS * 1e3, g_plain.wallS * 1e3, g_plain.cpuS * 1e3,
                g_search.wallS / g_plain.wallS, g_search.cpuS / g_plain.cpuS);
  }
  return 0;
}
