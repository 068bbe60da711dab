// Search of the operation log against a plain sequential read of the same
// files. 30 day files of 20,000 records (67 MB, in the page cache after the
// first pass). The search that must read everything asks for a kind that
// only a few records carry, so every file is read whole; the reference reads
// the same files front to back into the same size of buffer and touches
// every record. The ratio search / plain read is printed at the end (goal:
// at most 1.5). The newest-100 search of all kinds, which stops after the
// newest day, is shown for scale.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../support/BenchTiming.h"
#include "TestEnv.h"
#include "class_Dbf.h"

namespace {

constexpr int kDays = 30;
constexpr int kPerDay = 20000;
constexpr size_t kChunk = 4096 * sizeof(TLogRecord);

struct LogFolder {
  vztest::TempDir dir;
  std::vector<std::string> files;
  std::unique_ptr<TDbf> dbf;
  double first = 0, last = 0;

  LogFolder() {
    const std::string logs = dir.str() + "/vzLog/";
    dbf = std::make_unique<TDbf>(dir.str(), logs, [] { return 0.0; });
    std::vector<TLogRecord> day(kPerDay);
    for (int d = 1; d <= kDays; ++d) {
      const double start = vz::EncodeLocalDateTime(2026, 6, d);
      for (int i = 0; i < kPerDay; ++i) {
        TLogRecord& r = day[static_cast<size_t>(i)];
        r = TLogRecord{};
        r.Kind = i % 10000 == 9999 ? 2 : 1;  // two alarms a day
        r.Time = start + (i * 4.0) / 86400.0;
        r.SetUserName("operator");
        r.SetText("Device setup 192.168.1.10:5000 channel 1");
      }
      const std::string path = logs + vz::LogDayFileName(start);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::write(fd, day.data(), day.size() * sizeof(TLogRecord)) !=
                        static_cast<ssize_t>(day.size() * sizeof(TLogRecord))) {
        std::abort();
      }
      ::close(fd);
      files.push_back(path);
      if (d == 1) first = start;
      last = start + 1;
    }
  }
};

LogFolder& Folder() {
  static LogFolder folder;
  return folder;
}

using vzbench::PerIteration;
using vzbench::TimeLoop;
PerIteration g_search, g_plain;
constexpr int64_t kBytesPerIteration = int64_t{1} * kDays * kPerDay * static_cast<int64_t>(sizeof(TLogRecord));

void BM_SearchEveryFileWhole(benchmark::State& state) {
  LogFolder& f = Folder();
  TLogLst result;
  g_search = TimeLoop(state, kBytesPerIteration, [&] {
    f.dbf->SearchLog(result, 2, f.last, f.first);
    if (result.Count() != kDays * kPerDay / 10000) std::abort();
  });
}

void BM_PlainSequentialRead(benchmark::State& state) {
  LogFolder& f = Folder();
  std::vector<char> buffer(kChunk);
  g_plain = TimeLoop(state, kBytesPerIteration, [&] {
    uint64_t sum = 0;
    for (const std::string& path : f.files) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ssize_t n;
      while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(TLogRecord)) <= n; at += sizeof(TLogRecord)) {
          sum += static_cast<uint8_t>(buffer[static_cast<size_t>(at)]);
        }
      }
      ::close(fd);
    }
    benchmark::DoNotOptimize(sum);
  });
}

void BM_SearchNewestHundred(benchmark::State& state) {
  LogFolder& f = Folder();
  TLogLst result;
  for (auto _ : state) {
    f.dbf->SearchLog(result, 0, f.last, f.first);
    if (result.Count() != 100) std::abort();
  }
}

BENCHMARK(BM_SearchEveryFileWhole)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainSequentialRead)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SearchNewestHundred)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Folder();  // written before any timing, then read once to warm the cache
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_search.wallS > 0 && g_plain.wallS > 0 && g_plain.cpuS > 0) {
    std::printf("search of every file: %.2f ms (CPU %.2f ms); plain sequential read: %.2f ms (CPU %.2f ms); "
                "ratio %.2f, CPU ratio %.2f (goal <= 1.5)\n",
                g_search.wallS * 1e3, g_search.cpuS * 1e3, g_plain.wallS * 1e3, g_plain.cpuS * 1e3,
                g_search.wallS / g_plain.wallS, g_search.cpuS / g_plain.cpuS);
  }
  return 0;
}
