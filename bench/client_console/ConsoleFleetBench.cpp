// The operator's console with a whole screen of live cameras, against the
// SDK's players alone showing the same streams in the same run:
//  - "sub64": 64 simulated cameras placed on one 64-pane screen of the
//    console's pane grid, connected by the console's connection engine as
//    LAN records, so the stream rule chooses what is shown: the sub stream
//    (352x288, 25 fps, H.264, busy scene; the device sends its D1 main
//    stream too, as the engine asks for both);
//  - "d1x16": 16 cameras with a D1 main stream only (704x576, 25 fps,
//    2 Mbit/s, busy scene) on a 16-pane screen.
// For each, over the same window: pictures drawn against pictures received
// and pictures skipped (as the players count them: a late picture is
// replaced by the next, never queued), the GUI thread's lateness (a 5 ms timer on it: 99th
// percentile and worst, wall time), the host's steal time and load (read
// from /proc, so a noisy shared host is told apart from our own stalls), and
// the process's processor time per camera. The SDK-only run of the same
// cameras comes first; the console's "cpu_ratio" is its processor time per
// camera over the SDK-only one (goal <= 1.2), "cpu_ratio_per_picture" the
// same per picture drawn (fair when a busy host kept either run from
// drawing every picture). Goals of the console runs:
// every picture drawn and a 99th-percentile lateness under 50 ms ("held").
//
// The simulator runs in a child process forked first (at nice 10, like the
// decoding threads: the cameras stand in for other machines). VZ_BENCH_SECONDS
// (default 20) sets the window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "SimChild.h"
#include "SplitWindowEx.h"
#include "class_ConnectEngine.h"
#include "class_DevLst.h"
#include "vzSDK.h"

namespace {

const int kSeconds = vzbench::EnvInt("VZ_BENCH_SECONDS", 20);
constexpr int kFps = 25;
constexpr int kTickMs = 5;
constexpr double kGoalP99Ms = 50;
constexpr int kSlack = 2;  // pictures in flight at either end of the window
constexpr int kSubCameras = 64;
constexpr int kMainCameras = 16;

struct TCase {
  const char* Name;
  int First;   // first device of the simulator child
  int Count;
  int Stream;  // the stream shown: 1 sub, 0 main
};
const TCase kCases[] = {{"sub64", 0, kSubCameras, 1}, {"d1x16", kSubCameras, kMainCameras, 0}};

vzbench::TSimChild* g_sim = nullptr;
std::filesystem::path g_dir;
// By case, from the SDK-only run: processor seconds per camera-second and per picture drawn.
std::array<double, 2> g_sdkCpuPerCamera{};
std::array<double, 2> g_sdkCpuPerPicture{};

// What one camera's player was handed and drew (its callbacks' user data).
struct TCounts {
  int Stream = 0;
  std::atomic<uint64_t> Received{0};
  std::atomic<uint64_t> Drawn{0};
  vzNetHandle Player = nullptr;  // whose skipped pictures are read
};

void OnVideo(const uint8_t*, int32_t, int32_t, int32_t, int32_t stream, void* user) {
  auto* c = static_cast<TCounts*>(user);
  if (stream == c->Stream) c->Received.fetch_add(1, std::memory_order_relaxed);
}
void OnDraw(void*, int32_t, void* user) { static_cast<TCounts*>(user)->Drawn.fetch_add(1, std::memory_order_relaxed); }

void Pump(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// Whole-machine counters of /proc/stat's first line.
struct THostTicks {
  double Steal = 0, Total = 0;
};
THostTicks ReadHostTicks() {
  std::ifstream stat("/proc/stat");
  std::string cpu;
  THostTicks t;
  stat >> cpu;
  double v = 0;
  // user nice system idle iowait irq softirq steal (guest time is inside user)
  for (int i = 0; i < 8 && stat >> v; ++i) {
    t.Total += v;
    if (i == 7) t.Steal = v;
  }
  return t;
}
double LoadAverage1() {
  std::ifstream f("/proc/loadavg");
  double load = 0;
  f >> load;
  return load;
}

// The measured window: GUI-thread lateness, processor time, host steal.
struct TWindow {
  double Seconds = 0, CpuSeconds = 0, StealPercent = 0, Load = 0, P99LateMs = 0, WorstLateMs = 0;
  std::vector<uint64_t> Received0, Received1, Drawn0, Drawn1;
  std::vector<int64_t> Skipped0, Skipped1;  // vzNet_GetSkippedPictures
  std::vector<vzbench::TSimSent> Sent0, Sent1;
};

TWindow Measure(const std::vector<std::unique_ptr<TCounts>>& counts) {
  TWindow w;
  for (const auto& c : counts) {
    w.Received0.push_back(c->Received.load());
    w.Drawn0.push_back(c->Drawn.load());
    w.Skipped0.push_back(vzNet_GetSkippedPictures(c->Player));
  }
  w.Sent0 = g_sim->Sent();
  const THostTicks host0 = ReadHostTicks();
  const double cpu0 = vzbench::CpuSeconds();
  std::vector<double> late;
  late.reserve(static_cast<size_t>(kSeconds) * 1000 / kTickMs + 16);
  QElapsedTimer sinceTick;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (sinceTick.isValid()) late.push_back(std::max(0.0, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - kTickMs));
    sinceTick.start();
  });
  const auto t0 = std::chrono::steady_clock::now();
  tick.start(kTickMs);
  Pump(kSeconds * 1000);
  tick.stop();
  w.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  w.CpuSeconds = vzbench::CpuSeconds() - cpu0;
  const THostTicks host1 = ReadHostTicks();
  w.Sent1 = g_sim->Sent();
  for (const auto& c : counts) {
    w.Received1.push_back(c->Received.load());
    w.Drawn1.push_back(c->Drawn.load());
    w.Skipped1.push_back(vzNet_GetSkippedPictures(c->Player));
  }
  w.Load = LoadAverage1();
  const double total = host1.Total - host0.Total;
  w.StealPercent = total > 0 ? 100.0 * (host1.Steal - host0.Steal) / total : 0;
  if (!late.empty()) {
    std::sort(late.begin(), late.end());
    w.WorstLateMs = late.back();
    w.P99LateMs = late[std::min(late.size() - 1, static_cast<size_t>(std::ceil(0.99 * static_cast<double>(late.size()))) - 1)];
  }
  return w;
}

// Writes the window's figures; true when every picture was drawn, no camera
// was held back and the GUI thread's 99th percentile stayed under the goal.
double Drawn(const TCase& c, const TWindow& w) {
  double drawn = 0;
  for (size_t k = 0; k < static_cast<size_t>(c.Count); ++k) drawn += static_cast<double>(w.Drawn1[k] - w.Drawn0[k]);
  return drawn;
}

bool Report(benchmark::State& state, const TCase& c, const TWindow& w) {
  if (w.Sent0.size() < static_cast<size_t>(c.First + c.Count) || w.Sent1.size() < w.Sent0.size()) {
    state.SkipWithError("the simulator did not answer");
    return false;
  }
  double received = 0, drawn = 0, behind = 0, notDrawn = 0, skipped = 0, heldBack = 0, sent = 0;
  // The device sends both streams when a LAN record has a sub stream.
  const double streamsSent = c.Stream == 1 ? 2 : 1;
  const double expected = kFps * w.Seconds * streamsSent;
  for (size_t k = 0; k < static_cast<size_t>(c.Count); ++k) {
    const double r = static_cast<double>(w.Received1[k] - w.Received0[k]);
    const double d = static_cast<double>(w.Drawn1[k] - w.Drawn0[k]);
    const size_t dev = static_cast<size_t>(c.First) + k;
    const double s = static_cast<double>(w.Sent1[dev].Video - w.Sent0[dev].Video);
    received += r;
    drawn += d;
    sent += s;
    // Both streams run at the same rate: the shown one is its share of what was sent.
    behind += std::max(0.0, s / streamsSent - d - kSlack);
    notDrawn += std::max(0.0, r - d - kSlack);
    skipped += static_cast<double>(w.Skipped1[k] - w.Skipped0[k]);
    heldBack += std::max(0.0, expected - s - kSlack * streamsSent);
  }
  state.counters["pictures_received"] = received;
  state.counters["pictures_drawn"] = drawn;
  state.counters["pictures_not_drawn"] = behind;  // sent but not drawn: skipped, or not yet read
  state.counters["pictures_received_not_drawn"] = notDrawn;
  state.counters["pictures_skipped"] = skipped;  // replaced before they were drawn, as the players count
  state.counters["frames_held_back"] = heldBack;
  state.counters["sent_fps_per_camera"] = sent / w.Seconds / c.Count;
  state.counters["drawn_fps_per_camera"] = drawn / w.Seconds / c.Count;
  state.counters["gui_late_p99_ms"] = w.P99LateMs;
  state.counters["gui_late_worst_ms"] = w.WorstLateMs;
  state.counters["cpu_ms_per_camera_s"] = 1000 * w.CpuSeconds / w.Seconds / c.Count;
  state.counters["host_steal_pct"] = w.StealPercent;
  state.counters["host_load1"] = w.Load;
  const bool held = behind == 0 && heldBack == 0 && w.P99LateMs < kGoalP99Ms;
  state.counters["held"] = held ? 1 : 0;
  return held;
}

bool WaitAll(const std::function<bool()>& done, int timeout_ms) {
  for (int waited = 0; !done(); waited += 100) {
    if (waited >= timeout_ms) return false;
    Pump(100);
  }
  return true;
}

bool AllDrawing(const std::vector<std::unique_ptr<TCounts>>& counts) {
  return std::all_of(counts.begin(), counts.end(), [](const auto& c) { return c->Drawn.load() >= kFps; });
}

// The SDK's players alone: one native pane each in a plain grid, the same
// calls the engine makes for a LAN record (both streams asked for, the
// chosen one shown), nothing else.
void BM_SdkOnly(benchmark::State& state) {
  const TCase& c = kCases[state.range(0)];
  for (auto _ : state) {
    QWidget window;
    window.resize(1280, 800);
    auto* grid = new QGridLayout(&window);
    grid->setSpacing(2);
    grid->setContentsMargins(0, 0, 0, 0);
    const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(c.Count))));
    std::vector<QWidget*> panes;
    for (int k = 0; k < c.Count; ++k) {
      auto* pane = new QWidget(&window);
      pane->setAttribute(Qt::WA_NativeWindow);
      grid->addWidget(pane, k / cols, k % cols);
      panes.push_back(pane);
    }
    window.show();
    Pump(200);
    std::vector<std::unique_ptr<TCounts>> counts;
    std::vector<vzNetHandle> players;
    std::vector<std::unique_ptr<vzDspInfo>> targets;
    bool ok = true;
    for (int k = 0; k < c.Count && ok; ++k) {
      counts.push_back(std::make_unique<TCounts>());
      counts.back()->Stream = c.Stream;
      vzNetHandle h = nullptr;
      vzNet_Init(&h, devX1, 0, 0, 0, 0);
      if (h == nullptr) break;
      counts.back()->Player = h;
      players.push_back(h);
      vzNet_SetCallBack(h, OnVideo, nullptr, nullptr, OnDraw, counts.back().get());
      vzNet_ShowOSDState(h, 0);
      vzNet_DisplayStreamType(h, c.Stream);
      auto dsp = std::make_unique<vzDspInfo>();
      QWidget* pane = panes[static_cast<size_t>(k)];
      dsp->DspHandle = static_cast<uint64_t>(pane->winId());
      dsp->DspRect = {0, 0, pane->width(), pane->height()};
      ok = vzNet_AddDspInfo(h, dsp.get()) != 0 &&
           vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", g_sim->Port(c.First + k), 10000) != 0 &&
           vzNet_Play(h, 1, 0, 1) != 0;
      targets.push_back(std::move(dsp));
    }
    if (ok && static_cast<int>(players.size()) == c.Count && WaitAll([&] { return AllDrawing(counts); }, 120000)) {
      Pump(2000);
      const TWindow w = Measure(counts);
      Report(state, c, w);
      g_sdkCpuPerCamera[static_cast<size_t>(state.range(0))] = w.CpuSeconds / w.Seconds / c.Count;
      g_sdkCpuPerPicture[static_cast<size_t>(state.range(0))] = w.CpuSeconds / std::max(1.0, Drawn(c, w));
    } else {
      state.SkipWithError("not every pane shows pictures");
    }
    for (vzNetHandle h : players) vzNet_Free(h);
  }
}

// The console: records placed on one screen of the console's pane grid,
// connected, shown and supervised by its connection engine.
void BM_Console(benchmark::State& state) {
  const TCase& c = kCases[state.range(0)];
  for (auto _ : state) {
    TDevLst devLst((g_dir / c.Name).string());
    std::vector<uint32_t> ids;
    for (int k = 0; k < c.Count; ++k) {
      auto r = TDevLst::NewRecord();
      vz::SetField(r->DevName, ("Cam " + std::to_string(k + 1)).c_str());
      vz::SetField(r->SvrIP, "127.0.0.1");
      vz::SetField(r->DevIP, "127.0.0.1");
      vz::SetField(r->UserName, "admin");
      vz::SetField(r->Password, "admin");
      r->DataPort = g_sim->Port(c.First + k);
      r->DevType = vz::kOwnDevType;
      r->PlayGroup = 1;
      r->PlayIndex = k + 1;
      devLst.AddOrReplace(std::move(r));
      ids.push_back(devLst.Get(k)->Id);
    }
    TSplitWindowEx screen;
    screen.SetSplitNum(c.Count);
    screen.resize(1280, 800);
    screen.show();
    screen.ComputeLayout();
    Pump(200);
    vz::TConsoleSettings settings;
    settings.SnapshotPath = (g_dir / "snap").string() + "/";
    // The cameras count as the LAN's (the simulator listens on loopback),
    // so the stream rule decides what is shown.
    settings.Resolve = [](const std::string&) { return std::string("192.168.77.5"); };
    auto engine = std::make_unique<vz::TConnectEngine>(devLst, settings);
    engine->GridOf = [&](int s) { return s == 1 ? &screen : nullptr; };
    engine->CurrentScreen = [] { return 1; };
    QTimer status;  // the console's status timer
    QObject::connect(&status, &QTimer::timeout, [&] { engine->StatusTick(false); });
    status.start(1000);
    for (uint32_t id : ids) engine->StartConnect(id);
    const auto connected = [&] {
      return std::all_of(ids.begin(), ids.end(), [&](uint32_t id) {
        const TDevRecord* r = devLst.FindById(id);
        return r != nullptr && r->Player != nullptr && !engine->WorkerRunning(id) &&
               vzNet_IsConnect(static_cast<vzNetHandle>(r->Player)) != 0;
      });
    };
    std::vector<std::unique_ptr<TCounts>> counts;
    if (WaitAll(connected, 120000)) {
      for (uint32_t id : ids) {
        counts.push_back(std::make_unique<TCounts>());
        counts.back()->Stream = c.Stream;
        counts.back()->Player = static_cast<vzNetHandle>(devLst.FindById(id)->Player);
        vzNet_SetCallBack(counts.back()->Player, OnVideo, nullptr, nullptr, OnDraw, counts.back().get());
      }
    }
    const bool rule = std::all_of(ids.begin(), ids.end(), [&](uint32_t id) {
      const TDevRecord* r = devLst.FindById(id);
      return r != nullptr && r->IsLan == 1 && r->DspStream == 1;
    });
    if (!rule) {
      state.SkipWithError("the stream rule did not choose the sub stream for every LAN record");
    } else if (!counts.empty() && WaitAll([&] { return AllDrawing(counts); }, 120000)) {
      Pump(2000);
      const TWindow w = Measure(counts);
      Report(state, c, w);
      const double sdk = g_sdkCpuPerCamera[static_cast<size_t>(state.range(0))];
      if (sdk > 0) state.counters["cpu_ratio"] = w.CpuSeconds / w.Seconds / c.Count / sdk;
      // The same per picture drawn: on a host so busy that either run could
      // not draw every picture, this is the fair comparison.
      const double sdkPicture = g_sdkCpuPerPicture[static_cast<size_t>(state.range(0))];
      if (sdkPicture > 0) state.counters["cpu_ratio_per_picture"] = w.CpuSeconds / std::max(1.0, Drawn(c, w)) / sdkPicture;
    } else {
      state.SkipWithError("not every pane shows pictures");
    }
    status.stop();
    engine.reset();  // frees the players before the registry goes
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<vzbench::TSimDevice> devices;
  vzsim::SimCamera d1 = vzbench::H264Camera(704, 576, 2048);
  d1.busy = true;
  for (int k = 0; k < kSubCameras; ++k) devices.push_back({d1, vzsim::Fault::None, 5, 512});  // 5: 352x288
  for (int k = 0; k < kMainCameras; ++k) devices.push_back({d1, vzsim::Fault::None, 0, 0});  // main stream only
  vzbench::TSimChild sim(devices);
  if (!sim.Start(10)) {  // forked before any thread of this process starts
    std::fprintf(stderr, "client_console_bench: the simulator did not start\n");
    return 1;
  }
  g_sim = &sim;
  char dir[] = "/tmp/vzconsolebenchXXXXXX";
  if (::mkdtemp(dir) == nullptr) return 1;
  g_dir = dir;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  for (int64_t k = 0; k < 2; ++k) {
    const std::string name = kCases[k].Name;
    benchmark::RegisterBenchmark(("BM_SdkOnly/" + name).c_str(), BM_SdkOnly)
        ->Arg(k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
    benchmark::RegisterBenchmark(("BM_Console/" + name).c_str(), BM_Console)
        ->Arg(k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(g_dir, ignored);
  return 0;
}
