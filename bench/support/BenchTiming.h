#pragma once
// Per-iteration timing of a benchmark loop, wall clock and the calling
// thread's CPU: on a busy shared machine the CPU figure is the steadier one.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace vzbench {

struct PerIteration {
  double wallS = 0, cpuS = 0;
};

inline double ThreadCpuS() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs body once per iteration; bytesPerIteration feeds the bytes-per-second
// counter.
template <typename F>
PerIteration TimeLoop(benchmark::State& state, int64_t bytesPerIteration, F&& body) {
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = ThreadCpuS();
  for (auto _ : state) body();
  const double cpu = ThreadCpuS() - cpu0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytesPerIteration);
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  return {wall / n, cpu / n};
}

}  // namespace vzbench
