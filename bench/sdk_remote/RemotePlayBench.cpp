// Remote playback's pictures per second against `ffmpeg -threads 1
// -benchmark` decoding the very same frames. The simulator records a busy
// 704x576 H.264 scene (VZ_BENCH_SECONDS seconds, default 20, at 25 fps) with
// its own recorder and plays it unpaced (its flood fault), so the remote
// player's reading thread (read, cut into units, decode, render, sound) runs
// as fast as it can; the time from the first to the last picture gives its
// pictures per second. ffmpeg then decodes the recording's video payloads
// written back to back. "ratio" = fps / ffmpeg_fps (goal: 0.9 or more). The
// simulator runs in this process; it only copies the file's bytes to the
// socket. Needs the ffmpeg program on PATH; run on an otherwise idle machine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "DevSim.h"
#include "WaveDevice.h"
#include "class_RemotePlay.h"
#include "vzSDK.h"

namespace {

using Clock = std::chrono::steady_clock;

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  const int n = v != nullptr ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

class TQuietSound final : public TWaveOutDevice {
 public:
  bool Open(const TWaveFormat&, TDoneFn done, std::string&) override {
    done_ = std::move(done);
    return true;
  }
  bool Write(int index, const uint8_t*, uint32_t) override {
    if (done_) done_(index);
    return true;
  }
  void Close() override {}

 private:
  TDoneFn done_;
};

// The video payloads of a record file, back to back (an H.264 elementary
// stream), and how many frames they are.
std::string VideoStream(const std::string& path, int64_t* frames) {
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out;
  *frames = 0;
  for (size_t at = 256; at + 24 <= file.size();) {
    uint32_t marker = 0, len = 0;
    std::memcpy(&marker, file.data() + at, 4);
    std::memcpy(&len, file.data() + at + 4, 4);
    if (len < 16 || at + 8 + len > file.size()) break;
    if (marker == 0xBBBBBBBBu) {
      out.append(file, at + 24, len - 16);
      ++*frames;
    }
    at += 8 + len;
  }
  return out;
}

double FfmpegSeconds(const std::string& stream, std::string* error) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("vzremoteplay-" + std::to_string(::getpid()) + ".h264");
  {
    std::ofstream out(file, std::ios::binary);
    out.write(stream.data(), static_cast<std::streamsize>(stream.size()));
  }
  const std::string cmd = "ffmpeg -hide_banner -nostdin -nostats -threads 1 -benchmark -f h264 -i '" + file.string() +
                          "' -f null - 2>&1";
  std::string text;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    ::pclose(p);
  }
  std::filesystem::remove(file);
  std::smatch m;
  static const std::regex bench(R"(bench: utime=([0-9.]+)s stime=([0-9.]+)s rtime=([0-9.]+)s)");
  if (!std::regex_search(text, m, bench)) {
    *error = "ffmpeg gave no benchmark line (is it installed?)";
    return 0;
  }
  return std::stod(m[3].str());
}

void BM_RemotePlayVsFfmpeg(benchmark::State& state) {
  const int seconds = EnvInt("VZ_BENCH_SECONDS", 20);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vzremoteplay-sim-" + std::to_string(::getpid()));
  vzsim::SimOptions o;
  o.stateDir = dir.string();
  vzsim::SimCamera cam;
  std::string why;
  vzsim::ParseCamera("busy:h264:d1:25:2048:25", &cam, &why);
  o.cameras.push_back(cam);
  vzsim::DevSim sim(o);
  if (!sim.Start() || !sim.MakeRecordings(0, 1, seconds, 1704200645u, 600, false)) {
    state.SkipWithError(sim.Error().c_str());
    return;
  }
  const vzsim::SimRecording rec = sim.Recordings(0).front();
  int64_t frames = 0;
  const std::string stream = VideoStream(sim.FileFolder(0) + rec.name, &frames);
  sim.SetFault(0, vzsim::Fault::StreamFlood);

  for (auto _ : state) {
    vz::TRemoteTarget t;
    t.Host = "127.0.0.1";
    t.DataPort = sim.Port(0);
    t.UserName = "admin";
    t.Password = "admin";
    vz::TRemotePlay::TParts parts;
    parts.sound = [] { return std::make_unique<TQuietSound>(); };
    vz::TRemotePlay play(t, rec.name, rec.size, parts);
    play.Start();
    Clock::time_point first{}, last{};
    uint64_t seen = 0;
    const auto limit = Clock::now() + std::chrono::seconds(120);
    while (static_cast<int64_t>(seen) < frames && Clock::now() < limit) {
      const uint64_t now = play.Pictures();
      if (now != seen) {
        if (seen == 0) first = Clock::now();
        last = Clock::now();
        seen = now;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    play.Stop();
    const double ours_s = std::chrono::duration<double>(last - first).count();
    std::string error;
    const double ref_s = FfmpegSeconds(stream, &error);
    if (ref_s <= 0 || ours_s <= 0 || seen < 2) {
      state.SkipWithError(error.empty() ? "no pictures" : error.c_str());
      break;
    }
    const double fps = static_cast<double>(seen - 1) / ours_s;
    const double ref_fps = static_cast<double>(frames) / ref_s;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["pictures"] = static_cast<double>(seen);
    state.counters["fps"] = fps;
    state.counters["ffmpeg_fps"] = ref_fps;
    state.counters["ratio"] = fps / ref_fps;
  }
  sim.Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_RemotePlayVsFfmpeg)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
