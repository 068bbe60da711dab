// Two measurements of the console's GUI thread. First, its longest event while 16 connected devices raise alarms
// five times a second each (log entries, alarm sounds through the WAV player
// into ALSA's null device, the alarm-state message and pane repaint), against
// the same 16 devices without alarms, in one run. Printed: the longest event
// of each phase and their ratio (goal: storm under 50 ms, ratio at most 1.5).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "DevControlPanel.h"
#include "DevSim.h"
#include "DspItem.h"
#include "LogWriter.h"
#include "SplitWindowEx.h"
#include "TestEnv.h"
#include "WavPlayer.h"
#include "class_ConnectEngine.h"
#include "class_DevLst.h"
#include "vzSDK.h"

namespace {

// Number of simulated devices; it sizes the simulator, the registry loop, the 16-pane grid and
// both alarm-schedule loops, so they must change together.
constexpr int kDevices = 16;

// Times every event the GUI thread delivers.
class TTimedApp : public QApplication {
 public:
  using QApplication::QApplication;
  // Largest single event delivery in microseconds since the last reset; each phase sets it to 0
  // first and reads it at the end.
  std::atomic<int64_t> longest_us{0};
  // Every event the application delivers passes through here, so nested deliveries are counted
  // twice: an inner event's time is also part of the outer event's time.
  bool notify(QObject* receiver, QEvent* event) override {
    QElapsedTimer t;
    t.start();
    const bool r = QApplication::notify(receiver, event);
    // Integer division truncates, so a delivery under 1000 ns counts as 0 µs.
    const int64_t us = t.nsecsElapsed() / 1000;
    if (us > longest_us.load()) longest_us = us;
    return r;
  }
};

// Set in main before any benchmark runs; both benchmarks dereference it without a null check.
TTimedApp* gApp = nullptr;

// Keeps the event loop running until at least ms milliseconds have passed, so a phase can overrun
// by up to one processEvents call.
void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_AlarmStorm(benchmark::State& state) {
  vztest::TempDir dir;
  vztest::SendSoundToFile(dir.path());
  // The alarm sound is copied into the temporary directory; config.MotionSound later points at
  // this copy.
  vztest::WriteFileBytes(dir / "md.wav", vztest::ReadFileBytes(VZ_SOUND_DIR "/Alm_MD.wav"));
  vzsim::SimOptions o;
  o.stateDir = (dir / "sim").string();
  o.devices = kDevices;
  for (int i = 0; i < kDevices; ++i) {
    vzsim::SimCamera cam;
    std::string error;
    vzsim::ParseCamera("h264:qcif:5", &cam, &error);
    o.cameras.push_back(cam);
  }
  vzsim::DevSim sim(o);
  if (!sim.Start()) {
    state.SkipWithError(sim.Error().c_str());
    return;
  }
  TDevLst lst((dir / "reg").string());
  for (int i = 0; i < kDevices; ++i) {
    auto r = TDevLst::NewRecord();
    vz::SetField(r->SvrIP, "127.0.0.1");
    vz::SetField(r->DevIP, "127.0.0.1");
    vz::SetField(r->UserName, "admin");
    vz::SetField(r->Password, "admin");
    // Record i gets device i's port, so each record reaches its own simulated device.
    r->DataPort = sim.Port(i);
    r->DevType = vz::kOwnDevType;
    r->PlayGroup = 1;
    // PlayIndex 1 to 16 in play group 1 puts each record in its own pane of the 16-pane grid.
    r->PlayIndex = static_cast<uint16_t>(i + 1);
    lst.AddOrReplace(std::move(r));
  }
  TSplitWindowEx grid;
  grid.SetSplitNum(16);
  grid.resize(1280, 960);
  grid.show();
  grid.ComputeLayout();
  vz::TConsoleSettings settings;
  settings.SnapshotPath = (dir / "snap").string() + "/";
  // Declared before engine, so it outlives the engine whose Log callback holds a reference to it.
  std::atomic<int> logged{0};
  settings.AlarmPorts.Log = [&logged](uint8_t, const std::string&, const std::string& text) {
    vz::WriteLog(text);
    ++logged;
  };
  auto player = std::make_shared<vz::TWavPlayer>();
  // The lambda holds its own shared_ptr, so the player lives as long as any copy of this callback.
  settings.AlarmPorts.PlaySound = [player](const std::string& f) { player->Play(f); };
  vz::TConnectEngine engine(lst, settings);
  vz::TAlarmConfig config;
  config.MotionSound = (dir / "md.wav").string();
  engine.Alarms()->SetConfig(config);
  // Only screen 1 has a grid, and CurrentScreen always reports 1, so every record is shown in this
  // grid.
  engine.GridOf = [&grid](int screen) { return screen == 1 ? &grid : nullptr; };
  engine.CurrentScreen = [] { return 1; };
  for (int i = 0; i < lst.Count(); ++i) engine.StartConnect(lst.Get(i)->Id);
  QElapsedTimer wait;
  wait.start();
  // A device counts as up only when it has a player, its connect worker has finished and the SDK
  // reports the connection.
  const auto all = [&] {
    for (int i = 0; i < lst.Count(); ++i) {
      const TDevRecord* r = lst.Get(i);
      if (r->Player == nullptr || engine.WorkerRunning(r->Id) || !vzNet_IsConnect(static_cast<vzNetHandle>(r->Player)))
        return false;
    }
    return true;
  };
  while (!all() && wait.elapsed() < 60000) Pump(50);
  if (!all()) {
    state.SkipWithError("devices did not connect");
    return;
  }
  const int phase_ms = 4000;
  double quiet_ms = 0, storm_ms = 0;
  for (auto _ : state) {
    // The first second is not measured, so events left over from connecting are not counted in the
    // quiet phase.
    Pump(1000);  // settle
    gApp->longest_us = 0;
    Pump(phase_ms);
    quiet_ms = static_cast<double>(gApp->longest_us.load()) / 1000.0;
    for (int i = 0; i < kDevices; ++i) sim.SetAlarmSchedule(i, 200, 100, 0, 1);
    // Half a second lets the alarms start before the maximum is reset, so the storm phase measures
    // steady alarm traffic.
    Pump(500);
    gApp->longest_us = 0;
    Pump(phase_ms);
    storm_ms = static_cast<double>(gApp->longest_us.load()) / 1000.0;
    for (int i = 0; i < kDevices; ++i) sim.SetAlarmSchedule(i, 0, 0);
  }
  state.counters["longest_quiet_ms"] = quiet_ms;
  state.counters["longest_storm_ms"] = storm_ms;
  // Example: 20 ms quiet and 28 ms storm give 1.4. A quiet maximum of 0 reports 0 instead of
  // dividing by zero.
  state.counters["ratio"] = quiet_ms > 0 ? storm_ms / quiet_ms : 0;
  state.counters["alarm_log_entries"] = logged.load();
  std::printf("GUI thread longest event: quiet %.2f ms, alarm storm %.2f ms, ratio %.2f (goal: storm < 50 ms, ratio <= 1.5); %d alarm entries\n",
              quiet_ms, storm_ms, quiet_ms > 0 ? storm_ms / quiet_ms : 0.0, logged.load());
}
// One iteration only: the phases run on fixed wall-clock time, and the counters come from that
// single run.
BENCHMARK(BM_AlarmStorm)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// PTZ presses (press and release every 50 ms) through the console's panel
// against a device whose command logins stall for 2 s, against the same
// presses on a healthy device: the GUI thread's longest event of each.
void BM_PtzStalledDevice(benchmark::State& state) {
  vztest::TempDir dir;
  vzsim::SimOptions o;
  o.stateDir = (dir / "sim").string();
  vzsim::DevSim sim(o);
  if (!sim.Start()) {
    state.SkipWithError(sim.Error().c_str());
    return;
  }
  TDevLst lst((dir / "reg").string());
  auto rec = TDevLst::NewRecord();
  vz::SetField(rec->SvrIP, "127.0.0.1");
  vz::SetField(rec->DevIP, "127.0.0.1");
  vz::SetField(rec->UserName, "admin");
  vz::SetField(rec->Password, "admin");
  rec->DataPort = sim.Port(0);
  rec->DevType = vz::kOwnDevType;
  rec->PlayGroup = 1;
  rec->PlayIndex = 1;
  lst.AddOrReplace(std::move(rec));
  TSplitWindowEx grid;
  grid.SetSplitNum(4);
  grid.resize(800, 600);
  grid.show();
  grid.ComputeLayout();
  vz::TConsoleSettings settings;
  vz::TConnectEngine engine(lst, settings);
  engine.GridOf = [&grid](int screen) { return screen == 1 ? &grid : nullptr; };
  engine.CurrentScreen = [] { return 1; };
  TDevRecord* r = lst.Get(0);
  engine.StartConnect(r->Id);
  QElapsedTimer wait;
  wait.start();
  const auto up = [&] {
    // This uses the same three checks as the storm benchmark's all(), applied to the single
    // record.
    return r->Player != nullptr && !engine.WorkerRunning(r->Id) && vzNet_IsConnect(static_cast<vzNetHandle>(r->Player));
  };
  while (!up() && wait.elapsed() < 30000) Pump(50);
  if (!up()) {
    state.SkipWithError("device did not connect");
    return;
  }
  TDevControlPanel panel(engine.Commands());
  // Captures a pointer into lst, which stays valid while lst holds the record for the rest of this
  // function.
  panel.Selected = [r] {
    TDevControlTarget t;
    t.Id = r->Id;
    t.Player = r->Player;
    t.DevIP = "127.0.0.1";
    t.Connected = true;
    return t;
  };
  // The timer fires every 50 ms and sends press then release, so a 3000 ms window gives about 60
  // presses.
  const auto presses = [&](int ms) {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      emit panel.BtnPTZLeft->pressed();
      emit panel.BtnPTZLeft->released();
    });
    timer.start(50);
    // The maximum is reset after the timer starts, so only events inside this window count.
    gApp->longest_us = 0;
    Pump(ms);
    timer.stop();
    return static_cast<double>(gApp->longest_us.load()) / 1000.0;
  };
  double quiet_ms = 0, stalled_ms = 0;
  for (auto _ : state) {
    quiet_ms = presses(3000);
    sim.SetFault(0, vzsim::Fault::Stall, 2000, 1);
    stalled_ms = presses(3000);
    // The fault is cleared so that a later iteration starts against a healthy device.
    sim.SetFault(0, vzsim::Fault::None);
  }
  state.counters["longest_quiet_ms"] = quiet_ms;
  state.counters["longest_stalled_ms"] = stalled_ms;
  state.counters["ratio"] = quiet_ms > 0 ? stalled_ms / quiet_ms : 0;
  std::printf("GUI thread longest event during PTZ presses: healthy device %.2f ms, stalled device %.2f ms, ratio %.2f\n",
              quiet_ms, stalled_ms, quiet_ms > 0 ? stalled_ms / quiet_ms : 0.0);
  // The queued presses of the stalled device are dropped with its player.
}
BENCHMARK(BM_PtzStalledDevice)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is the default unless one is already set; it must be chosen before
  // QApplication is constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TTimedApp app(argc, argv);
  // gApp is set before the benchmarks run, since their phases read and reset gApp->longest_us.
  gApp = &app;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
