// AVI export speed. One recording of the simulator (VZ_BENCH_AVI_MB
// megabytes, default 128; the figure to quote is 1024) is exported by
// TAviConvert; in the same iteration ffmpeg remuxes the same streams (our
// AVI as its input) into AVI with "-c copy", and cp copies the source, the
// floor no export can beat. Counters:
//   ours_MBps, ffmpeg_MBps, cp_MBps (source megabytes per second),
//   ratio (ffmpeg time / our time; >= 1: at least as fast as ffmpeg),
//   floor (cp time / our time).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DevSim.h"
#include "class_AviConvert.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int SourceMegabytes() {
  const char* v = std::getenv("VZ_BENCH_AVI_MB");
  const int mb = v != nullptr ? std::atoi(v) : 0;
  return mb > 0 ? mb : 128;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

struct Source {
  fs::path dir;
  std::unique_ptr<vzsim::DevSim> sim;
  std::string file;
  uint64_t bytes = 0;
};

// 720p H.264 at 8 Mbit/s, as long as it takes to reach the size: the
// length comes from a short probe recording.
bool Record(Source& s, const char* name, int seconds) {
  vzsim::SimOptions o;
  o.stateDir = (s.dir / name).string();
  vzsim::SimCamera cam;
  std::string why;
  if (!vzsim::ParseCamera("h264:720p:25:8000:25", &cam, &why)) return false;
  o.cameras.push_back(cam);
  s.sim = std::make_unique<vzsim::DevSim>(o);
  if (!s.sim->Start() || !s.sim->MakeRecordings(0, 1, seconds, 1700000000, 600, false)) return false;
  const auto recs = s.sim->Recordings(0);
  if (recs.empty()) return false;
  s.file = s.sim->FileFolder(0) + recs[0].name;
  s.bytes = fs::file_size(s.file);
  return s.bytes > 0;
}

bool MakeSource(Source& s, int megabytes) {
  s.dir = fs::temp_directory_path() / ("vz_avi_bench_" + std::to_string(::getpid()));
  fs::create_directories(s.dir);
  constexpr int kProbeSeconds = 4;
  if (!Record(s, "probe", kProbeSeconds)) return false;
  const double perSecond = static_cast<double>(s.bytes) / kProbeSeconds;
  const int seconds = static_cast<int>(static_cast<double>(megabytes) * 1e6 / perSecond) + 1;
  return Record(s, "sim", seconds);
}

void BM_AviExport(benchmark::State& state) {
  Source src;
  if (!MakeSource(src, SourceMegabytes())) {
    state.SkipWithError("cannot make the source recording");
    return;
  }
  const std::string ours = (src.dir / "ours.avi").string();
  const std::string theirs = (src.dir / "theirs.avi").string();
  const std::string copy = (src.dir / "copy.av").string();
  double oursS = 0, ffS = 0, cpS = 0;
  for (auto _ : state) {
    std::atomic<bool> cancel{false};
    vz::TAviConvert convert;
    const auto t0 = Clock::now();
    const vz::TConvertResult r = convert.Convert(src.file, ours, cancel);
    const auto t1 = Clock::now();
    if (r != vz::TConvertResult::Ok) {
      state.SkipWithError(convert.Error().c_str());
      break;
    }
    if (!Shell("ffmpeg -v error -y -i '" + ours + "' -map 0 -c copy -f avi '" + theirs + "'")) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    const auto t2 = Clock::now();
    if (!Shell("cp '" + src.file + "' '" + copy + "'")) {
      state.SkipWithError("cp failed");
      break;
    }
    const auto t3 = Clock::now();
    oursS += Seconds(t1 - t0);
    ffS += Seconds(t2 - t1);
    cpS += Seconds(t3 - t2);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  const double mb = static_cast<double>(src.bytes) * static_cast<double>(state.iterations()) / 1e6;
  if (oursS > 0 && ffS > 0 && cpS > 0) {
    state.counters["ours_MBps"] = mb / oursS;
    state.counters["ffmpeg_MBps"] = mb / ffS;
    state.counters["cp_MBps"] = mb / cpS;
    state.counters["ratio"] = ffS / oursS;
    state.counters["floor"] = cpS / oursS;
  }
  src.sim.reset();
  std::error_code ec;
  fs::remove_all(src.dir, ec);
}

BENCHMARK(BM_AviExport)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
