// A fleet of live players, each connected to its own simulated camera
// streaming 704x576 H.264 at 25 fps and 1 Mbit/s with sound, against the
// same number of plain socket readers that log in, start the stream and
// read whole units without looking at them.
//
// The simulator runs in a child process forked before any thread exists, so
// the CPU and memory measured here are the receiving side's alone. Frames
// sent are the simulator's own counts over the measured window; a player's
// frames are counted in its video and audio callbacks.
//
// VZ_BENCH_SECONDS (default 60) sets the window, VZ_BENCH_STREAMS (default
// 64) the number of streams.
//
// Fairness: both sides log in, start the same streams (main video and
// audio) and read every unit whole; a plain reader polls, then receives head
// and body (three system calls a unit). The players decode nothing (no
// window), so the difference is the player's receiving path: reading step,
// frame handler, hooks and callbacks; the per-picture work (overlay inputs,
// drawing) does not run here.
//
// Where a player's CPU went (perf, 64 streams, ~33 units per stream-second):
// - Before: players 1.9-2.7 times the plain readers (2.5 typical). The reading step waited
//   for data in 10 ms poll slices (it had to look for waiters of the link
//   lock), so besides the poll that found a unit it woke twice more per unit
//   for nothing: 4.8 system calls a unit (3 polls, 1 recv, 1 FIONREAD ioctl a
//   video frame asking whether the reader is behind, which only matters when
//   video is decoded). Of the reading threads' samples, the poll took 57%,
//   the receive 20%, locks 6%, the dispatch to the callbacks 5%, the
//   FIONREAD 2%, the copy out of the read-ahead 1-3%.
// - After: the step sleeps in one poll that a waiter or the player's end
//   wakes (TReaderWake), skips the FIONREAD while nothing is decoded, and
//   takes a unit that came alone straight into its buffer (RecvUnit): two
//   system calls a unit, kernel time the same as the plain readers', 1.1-1.4
//   times their CPU (1.3 typical; two shared cores at load 12-26). Of the reading threads' samples now: the poll (mostly
//   the sleep and wake-up itself) 41%, the receive 35%, the dispatch through
//   frame handler, hooks and callback adapter 9%, locks 5% (link and kick
//   locks of the step, the timer thread's, the hooks'). The rest is user
//   time the plain reader does not have: the timer loop, the hook chain and
//   their cache misses after every sleep.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"
#include "SimChild.h"
#include "class_AxConn.h"
#include "vzSDK.h"

namespace {

const int kSeconds = vzbench::EnvInt("VZ_BENCH_SECONDS", 60);
const int kStreams = vzbench::EnvInt("VZ_BENCH_STREAMS", 64);

vzbench::TSimChild* g_sim = nullptr;

// Frames (video and audio) each device has sent so far, in stream order.
std::vector<uint64_t> FramesSent() {
  std::vector<uint64_t> sent;
  for (const vzbench::TSimSent& s : g_sim->Sent()) sent.push_back(s.Video + s.Audio);
  sent.resize(static_cast<size_t>(kStreams));
  return sent;
}

uint64_t Sum(const std::vector<uint64_t>& v) {
  uint64_t total = 0;
  for (uint64_t n : v) total += n;
  return total;
}

// ---- measuring ----------------------------------------------------------------

// Frames one stream's receiver has taken: a player's video and audio
// callbacks, a plain reader's video and audio units.
struct StreamCount {
  std::atomic<uint64_t> frames{0};
};

std::vector<uint64_t> Counted(const std::vector<StreamCount>& counts) {
  std::vector<uint64_t> n;
  for (const StreamCount& c : counts) n.push_back(c.frames.load(std::memory_order_relaxed));
  return n;
}

// delivered() answers the frames each stream's receiver has counted so far.
template <typename Counts>
void Measure(benchmark::State& state, double rssBefore, Counts delivered) {
  const double cpu0 = vzbench::CpuSeconds();
  const std::vector<uint64_t> sent0 = FramesSent();
  const std::vector<uint64_t> got0 = delivered();
  std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
  const std::vector<uint64_t> got1 = delivered();
  const std::vector<uint64_t> sent1 = FramesSent();
  const double cpu = vzbench::CpuSeconds() - cpu0;
  const double sent = static_cast<double>(Sum(sent1) - Sum(sent0));
  const double got = static_cast<double>(Sum(got1) - Sum(got0));
  // The stream that fell furthest behind: a receiver that stalls shows here
  // even when the fleet's total hides it.
  double worst = sent > 0 ? 1e9 : 0;
  for (size_t k = 0; k < sent1.size(); ++k) {
    const double s = static_cast<double>(sent1[k] - sent0[k]);
    const double g = static_cast<double>(got1[k] - got0[k]);
    worst = std::min(worst, s > 0 ? g / s : 0.0);
  }
  state.counters["frames_sent"] = sent;
  state.counters["frames_delivered"] = got;
  // Frames in flight at either end of the window make these differ from 1
  // by a few per stream; a loss shows as a clearly lower figure.
  state.counters["delivered_per_sent"] = sent > 0 ? got / sent : 0;
  state.counters["worst_stream_delivered_per_sent"] = worst;
  state.counters["cpu_s_per_stream_s"] = cpu / (static_cast<double>(kStreams) * kSeconds);
  state.counters["rss_MiB_per_stream"] = (vzbench::RssMiB() - rssBefore) / kStreams;
}

void CountFrame(const uint8_t*, int32_t, int32_t, int32_t, int32_t, void* user) {
  static_cast<StreamCount*>(user)->frames.fetch_add(1, std::memory_order_relaxed);
}

// ---- the SDK's players ----------------------------------------------------------

void BM_Players(benchmark::State& state) {
  for (auto _ : state) {
    const double rss0 = vzbench::RssMiB();
    std::vector<StreamCount> counts(static_cast<size_t>(kStreams));
    std::vector<vzNetHandle> players(static_cast<size_t>(kStreams), nullptr);
    for (int k = 0; k < kStreams; ++k) {
      vzNetHandle& h = players[static_cast<size_t>(k)];
      vzNet_Init(&h, devNone, 0, 0, 0, 0);
      vzNet_SetCallBack(h, CountFrame, CountFrame, nullptr, nullptr, &counts[static_cast<size_t>(k)]);
      if (vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", g_sim->Port(k), 5000) == 0 ||
          vzNet_Play(h, 1, 1, 0) == 0) {
        state.SkipWithError("a player did not connect");
      }
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));  // every stream under way
    Measure(state, rss0, [&] { return Counted(counts); });
    for (vzNetHandle h : players) vzNet_Free(h);
  }
}

// ---- plain socket readers ----------------------------------------------------------

void BM_PlainReaders(benchmark::State& state) {
  for (auto _ : state) {
    const double rss0 = vzbench::RssMiB();
    std::atomic<bool> stop{false};
    std::vector<StreamCount> counts(static_cast<size_t>(kStreams));
    std::vector<std::unique_ptr<TAxConn>> conns;
    std::vector<std::thread> readers;
    for (int k = 0; k < kStreams; ++k) {
      auto c = std::make_unique<TAxConn>();
      c->SetHost("127.0.0.1");
      c->SetPort(g_sim->Port(k));
      c->SvrAddr = "127.0.0.1";
      c->StreamFlag = 1;
      c->UserName = "admin";
      c->Password = "admin";
      c->SetClientType(TClientType::ctBlocking);
      if (!c->OpenLogin() || !c->StartStream(1, 1, 0)) state.SkipWithError("a reader did not connect");
      TAxConn* raw = c.get();
      StreamCount* count = &counts[static_cast<size_t>(k)];
      readers.emplace_back([raw, &stop, count] {
        std::vector<uint8_t> body(600000);
        while (!stop.load(std::memory_order_relaxed)) {
          uint32_t head[2];
          pollfd p{raw->Handle(), POLLIN, 0};
          if (::poll(&p, 1, 100) != 1) continue;
          if (!raw->RecvExact(head, sizeof head, 5000)) break;
          if (head[1] > body.size() || !raw->RecvExact(body.data(), static_cast<int>(head[1]), 5000)) break;
          if (head[0] == vz::kMarkerVideo || head[0] == vz::kMarkerAudio)
            count->frames.fetch_add(1, std::memory_order_relaxed);
        }
      });
      conns.push_back(std::move(c));
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    Measure(state, rss0, [&] { return Counted(counts); });
    stop = true;
    for (auto& t : readers) t.join();
    for (auto& c : conns) c->CloseConn();
  }
}

BENCHMARK(BM_PlainReaders)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Players)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const vzsim::SimCamera cam = vzbench::H264Camera(704, 576, 1000);
  vzbench::TSimChild sim(std::vector<vzbench::TSimDevice>(static_cast<size_t>(kStreams), {cam, vzsim::Fault::None}));
  if (!sim.Start()) {  // forked before any thread of this process starts
    std::fprintf(stderr, "sdk_player_bench: the simulator did not start\n");
    return 1;
  }
  g_sim = &sim;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
