// 16 simulated cameras recorded through the client's record events (the
// storage manager's path, start and stop events as the console registers them
// with vzNet_SetRecordEventEx, its disk worker running, index records written
// and completed) against the SDK recording alone into a plain folder, in the
// same run. The same 16 players stay connected throughout; the two ways
// alternate in phases so a change of the shared machine's load falls on both.
// Files are split every 10 s so the per-file events (folder, index append,
// index completion) happen far more often than with the client's usual
// lengths: the figure is an upper bound of what the events cost.
//
// CPU is the whole process's (user + system) between the starts and the
// stops; the recorded seconds are counted back from the files (video frames
// at 25 fps), so a way that loses frames does not look cheaper. Counters:
//   client_cpu_ms_per_rec_s, plain_cpu_ms_per_rec_s, ratio (client / plain;
//   goal at most 1.05), load1 (the machine's one-minute load at the end).
// The simulator runs in a child process and never counts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "BenchUtil.h"
#include "RecFileCheck.h"
#include "RecordEvents.h"
#include "SimChild.h"
#include "StorageRoots.h"
#include "TestEnv.h"
#include "class_DiskMgr.h"
#include "vzSDK.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCameras = 16;
constexpr int kFps = 25;
constexpr int kFileSeconds = 10;

vzbench::TSimChild* g_sim = nullptr;

double Load1() {
  std::ifstream f("/proc/loadavg");
  double l = 0;
  f >> l;
  return l;
}

// Seconds of video in every record file below folder.
double RecordedSeconds(const fs::path& folder) {
  uint64_t frames = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
    if (e.is_regular_file() && e.path().extension() == ".av")
      frames += vz::CheckRecFilePath(e.path().string(), vz::TRecFirstFrame::KeyOnly).VideoFrames;
  }
  return static_cast<double>(frames) / kFps;
}

struct TTotals {
  double cpuS = 0, recS = 0;
};

void BM_Record16(benchmark::State& state) {
  const int phaseS = vzbench::EnvInt("VZ_BENCH_PHASE_S", 20);
  vztest::TempDir dir;
  const std::string root = dir.str() + "/d";
  const std::string plain = dir.str() + "/plain/";
  fs::create_directories(root);
  fs::create_directories(plain);
  if (!TStorageRoots::Mark(root)) {
    state.SkipWithError("no storage root");
    return;
  }
  TStorageRoots roots;
  roots.SetRoot(1, root);
  TDiskMgr::TOptions o;
  o.ProgramFolder = dir.str() + "/prog/";
  o.ShareName = "/vzst_bench_" + std::to_string(::getpid());
  auto mgr = std::make_shared<TDiskMgr>(o);
  mgr->ApplySettings(100, 100, "D", roots);
  auto sink = std::make_shared<TRecordEventSink>();
  sink->DiskMgr = mgr;
  SetRecordEventSink(sink);

  std::vector<vzNetHandle> players;
  for (int i = 0; i < kCameras; ++i) {
    vzNetHandle h = nullptr;
    if (vzNet_Init(&h, devNone, 0, 0, 0, 0) != 1 ||
        vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", g_sim->Port(i), 10000) != 1 ||
        vzNet_Play(h, 1, 0, 0) != 1) {
      state.SkipWithError("a player did not connect");
      if (h != nullptr) vzNet_Free(h);
      break;
    }
    vzNet_SetRecTimeLen(h, kFileSeconds, 0, kFileSeconds);
    players.push_back(h);
  }

  // One phase: every player records for phaseS seconds one way; the CPU
  // between the starts and the stops and the seconds in the files count.
  auto phase = [&](bool client, TTotals& into) {
    const fs::path folder = client ? fs::path(root) / "Rec" : fs::path(plain);
    for (vzNetHandle h : players) {
      if (client) {
        vzNet_SetRecPath(h, "", "", "");
        vzNet_SetRecordEventEx(h, VzRecStartEvent, VzRecStopEvent, VzRecPathExEvent);
      } else {
        vzNet_SetRecordEventEx(h, nullptr, nullptr, nullptr);
        vzNet_SetRecPath(h, plain.c_str(), plain.c_str(), "");
      }
    }
    const double cpu0 = vzbench::CpuSeconds();
    if (client) mgr->StartWorker();
    for (vzNetHandle h : players) vzNet_StartNmlRec(h, 0);
    // The measured window itself, not a wait for anything.
    std::this_thread::sleep_for(std::chrono::seconds(phaseS));
    for (vzNetHandle h : players) vzNet_StopNmlRec(h, 0);
    if (client) mgr->StopWorker();
    into.cpuS += vzbench::CpuSeconds() - cpu0;
    into.recS += RecordedSeconds(folder);
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(plain, ec);
  };

  TTotals client, reference;
  for (auto _ : state) {
    if (players.size() != kCameras) break;
    phase(false, reference);
    phase(true, client);
  }
  for (vzNetHandle h : players) vzNet_Free(h);
  SetRecordEventSink(nullptr);

  if (client.recS <= 0 || reference.recS <= 0) {
    state.SkipWithError("nothing was recorded");
    return;
  }
  const double c = client.cpuS / client.recS * 1e3, p = reference.cpuS / reference.recS * 1e3;
  state.counters["client_cpu_ms_per_rec_s"] = c;
  state.counters["plain_cpu_ms_per_rec_s"] = p;
  state.counters["client_rec_s"] = client.recS;
  state.counters["plain_rec_s"] = reference.recS;
  state.counters["ratio"] = c / p;
  state.counters["load1"] = Load1();
  std::printf("client %.3f ms CPU per recorded second, plain %.3f, ratio %.3f (goal <= 1.05), load %.2f\n", c, p,
              c / p, Load1());
}

BENCHMARK(BM_Record16)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const vzsim::SimCamera cam = vzbench::H264Camera(704, 576, 1000);
  vzbench::TSimChild sim(std::vector<vzbench::TSimDevice>(static_cast<size_t>(kCameras), {cam, vzsim::Fault::None}));
  if (!sim.Start()) {  // forked before any thread of this process starts
    std::fprintf(stderr, "client_record_bench: the simulator did not start\n");
    return 1;
  }
  g_sim = &sim;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
