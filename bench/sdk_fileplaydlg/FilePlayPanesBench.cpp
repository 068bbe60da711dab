// The file player window playing N copies of a D1 H.264 recording side by
// side (SynchPlay), for N = 1, 4, 9 and 16 panes. The reference is the
// recording's own rate, measured in the same run: rate_ratio is the video
// frames all panes processed per second divided by N x the recorded frames
// per second (1.0: every picture at the recorded rate; the player waits 90 %
// of each recorded interval, so full speed reads about 1.1); max_gui_ms is
// the longest time the GUI thread did not come back to its event loop (a 1 ms
// timer's largest late tick). A pane count passes when rate_ratio >= 0.95
// and max_gui_ms <= 50. Run it under xvfb-run or QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "SimRecording.h"
#include "RecFileCheck.h"
#include "class_FPlayFileDlg.h"
#include "vzSDK.h"

namespace {

namespace fs = std::filesystem;

struct TRecording {
  fs::path dir;
  fs::path file;
  double fps = 0;  // recorded video frames per second
};
TRecording g_rec;

std::atomic<uint64_t> g_frames{0};

void CountFrame(const uint8_t*, int32_t, int32_t, int32_t, int32_t, void*) { g_frames.fetch_add(1); }

bool RecordD1(const fs::path& folder) {
  // Eight seconds of stream: longer than one measured run.
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  g_rec.file = fptest::RecordSimCamera(
      folder, 25, [&](const fs::path&) { return std::chrono::steady_clock::now() - start > std::chrono::seconds(8); },
      &error);
  if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
  if (g_rec.file.empty()) return false;
  const vz::TRecCheckReport r = vz::CheckRecFilePath(g_rec.file.string(), vz::TRecFirstFrame::KeyOnly);
  const double seconds = static_cast<double>(r.LastTimeStamp - r.FirstTimeStamp) / 1e6;
  if (!r.Ok() || seconds <= 1 || r.VideoFrames < 2) {
    std::fprintf(stderr, "recording %s: %s, %.1f s, %llu video frames\n", g_rec.file.c_str(),
                 r.Errors.empty() ? "ok" : r.Errors[0].c_str(), seconds, static_cast<unsigned long long>(r.VideoFrames));
    return false;
  }
  g_rec.fps = static_cast<double>(r.VideoFrames - 1) / seconds;
  return true;
}

void SyncPanes(benchmark::State& state) {
  const int panes = static_cast<int>(state.range(0));
  QStringList names;
  for (int i = 0; i < panes; ++i) {
    const fs::path copy = g_rec.dir / QStringLiteral("p%1.av").arg(i).toStdString();
    std::error_code ec;
    fs::copy_file(g_rec.file, copy, fs::copy_options::overwrite_existing, ec);
    names << QString::fromStdString(copy.string());
  }
  double ratio = 0;
  double maxGui = 0;
  for (auto _ : state) {
    vzsdk::TFPlayFileDlg dlg;
    dlg.resize(1280, 900);
    dlg.show();
    dlg.OpenFiles(names);
    for (int i = 0; i < panes; ++i) {
      vzFile_SetCallBack(dlg.Pane(i).player, CountFrame, nullptr, nullptr, nullptr, 0);
    }
    g_frames.store(0);
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      if (last != 0) worst = std::max(worst, now - last);
      last = now;
    });
    tick.start(1);
    QEventLoop loop;
    constexpr int kRunMs = 5000;
    QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    ratio = static_cast<double>(g_frames.load()) / (seconds * panes * g_rec.fps);
    maxGui = static_cast<double>(worst) / 1e6;
    state.SetIterationTime(seconds);
    dlg.reject();
  }
  state.counters["rate_ratio"] = ratio;
  state.counters["max_gui_ms"] = maxGui;
  state.counters["pass"] = ratio >= 0.95 && maxGui <= 50 ? 1 : 0;
}
BENCHMARK(SyncPanes)->Arg(1)->Arg(4)->Arg(9)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Short: a record file's name, folder included, must fit 63 characters.
  const fs::path dir = fs::temp_directory_path() / QStringLiteral("vzpb%1").arg(::getpid()).toStdString();
  fs::create_directories(dir);
  {
    std::ofstream rc(dir / "asoundrc");
    rc << "pcm.!default { type null }\n";
  }
  setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + (dir / "asoundrc").string()).c_str(), 1);
  setenv("VZ_HOME", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  QApplication app(argc, argv);
  g_rec.dir = dir;
  if (!RecordD1(dir)) {
    std::fprintf(stderr, "no recording of the simulated camera in %s\n", dir.c_str());
    fs::remove_all(dir);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
