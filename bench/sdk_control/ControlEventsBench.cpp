// Frames delivered to a host through the embeddable control's OnNet_VideoData
// (16 controls in a 4 x 4 host window, each showing its camera in its pane,
// the host's receiver connected directly and keeping the copy it is handed)
// against 16 players with the plain C data callback, the same cameras, in
// the same run. "ratio" = control frames per second / plain frames per
// second; goal: at least 0.95 (the event loses no frame and its copy does not
// slow the reading threads down).
//
// The 16 simulated cameras (CIF, 25 frames per second each) run in a child
// process. VZ_BENCH_SECONDS (default 8) sets each side's measured time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchUtil.h"
#include "SimChild.h"
#include "class_IAxPlay.h"
#include "vzSDK.h"

namespace {

constexpr int kPanes = 16;
const int kSeconds = vzbench::EnvInt("VZ_BENCH_SECONDS", 8);
vzbench::TSimChild* g_sim = nullptr;

// Pumps events until done() or the limit; true when done() held.
template <typename F>
bool Pump(F done, int limit_ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limit_ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Frames per second over the measured time, once every camera delivers.
double Measure(const std::vector<std::unique_ptr<std::atomic<int64_t>>>& counts) {
  auto all = [&] {
    for (const auto& c : counts) {
      if (c->load() == 0) return false;
    }
    return true;
  };
  if (!Pump(all, 60000)) return 0;
  int64_t start = 0;
  for (const auto& c : counts) start += c->load();
  QElapsedTimer t;
  t.start();
  Pump([&] { return t.elapsed() >= kSeconds * 1000; }, kSeconds * 1000 + 1000);
  int64_t end = 0;
  for (const auto& c : counts) end += c->load();
  return static_cast<double>(end - start) * 1000.0 / static_cast<double>(t.elapsed());
}

void CountFrame(const uint8_t*, int32_t, int32_t, int32_t, int32_t, void* user) {
  static_cast<std::atomic<int64_t>*>(user)->fetch_add(1, std::memory_order_relaxed);
}

double PlainCallbacks() {
  std::vector<std::unique_ptr<std::atomic<int64_t>>> counts;
  std::vector<vzNetHandle> players;
  for (int i = 0; i < kPanes; ++i) {
    counts.push_back(std::make_unique<std::atomic<int64_t>>(0));
    vzNetHandle h = nullptr;
    vzNet_Init(&h, devNone, 0, 0, 0, 0);
    vzNet_SetDecodeStyle(h, Decode_All);  // as the control's panes decode
    vzNet_SetCallBack(h, &CountFrame, nullptr, nullptr, nullptr, counts.back().get());
    vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", g_sim->Port(i), 10000);
    vzNet_Play(h, 1, 0, 0);
    players.push_back(h);
  }
  const double fps = Measure(counts);
  for (vzNetHandle h : players) {
    vzNet_DisConn(h);
    vzNet_Free(h);
  }
  return fps;
}

double ControlEvents() {
  std::vector<std::unique_ptr<std::atomic<int64_t>>> counts;
  QWidget host;
  auto* grid = new QGridLayout(&host);
  host.resize(1280, 960);
  std::vector<vzsdk::TIAxPlay*> controls;
  for (int i = 0; i < kPanes; ++i) {
    counts.push_back(std::make_unique<std::atomic<int64_t>>(0));
    auto* c = new vzsdk::TIAxPlay(&host);
    grid->addWidget(c, i / 4, i % 4);
    std::atomic<int64_t>* n = counts.back().get();
    QByteArray* kept = new QByteArray;
    QObject::connect(
        c, &vzsdk::TIAxPlay::OnNet_VideoData, c,
        [n, kept](const QByteArray& buf, int, int, int, int) {
          *kept = buf;  // the host keeps the frame it was handed
          n->fetch_add(1, std::memory_order_relaxed);
        },
        Qt::DirectConnection);
    QObject::connect(c, &QObject::destroyed, [kept] { delete kept; });
    controls.push_back(c);
  }
  host.show();
  for (int i = 0; i < kPanes; ++i) {
    vzsdk::TIAxPlay* c = controls[static_cast<std::size_t>(i)];
    c->SetSvrIP(QStringLiteral("127.0.0.1"));
    c->SetDevIP(QStringLiteral("127.0.0.1"));
    c->SetDataPort(g_sim->Port(i));
    c->SetUserName(QStringLiteral("admin"));
    c->SetPassword(QStringLiteral("admin"));
    c->AxNet_Connect();
    c->AxNet_Play(1, 0);
  }
  const double fps = Measure(counts);
  for (vzsdk::TIAxPlay* c : controls) c->AxNet_Disconn();
  return fps;
}

void BM_ControlEventsAgainstPlainCallback(benchmark::State& state) {
  double plain = 0;
  double control = 0;
  for (auto _ : state) {
    plain = PlainCallbacks();
    control = ControlEvents();
  }
  state.counters["plain_fps"] = plain;
  state.counters["control_fps"] = control;
  state.counters["ratio"] = plain > 0 ? control / plain : 0;
}
BENCHMARK(BM_ControlEventsAgainstPlainCallback)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::vector<vzbench::TSimDevice> devices;
  vzsim::SimCamera cam;
  std::string error;
  vzsim::ParseCamera("h264:cif:25:256:25", &cam, &error);
  for (int i = 0; i < kPanes; ++i) devices.push_back({cam, vzsim::Fault::None});
  vzbench::TSimChild sim(devices);
  if (!sim.Start(10)) {  // forked before any thread of this process starts
    std::fprintf(stderr, "sdk_control_bench: the simulator did not start\n");
    return 1;
  }
  g_sim = &sim;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
