#pragma once
// The one way tests wait for another thread or process: look at observable
// state until it holds or a limit passes. Limits are generous, because the
// machine is shared and the sanitizer build is slow: only a hang ends a wait
// unsuccessfully, so a limit never decides how fast something must be.
#include <chrono>
#include <functional>
#include <thread>

namespace vztest {

// Between looks: run step (for example, deliver a window's events) or, when
// it is empty, yield the processor for a moment.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                      const std::function<void()>& step) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    if (step) {
      step();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

// True once done() holds; false when it still does not after limit.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return WaitUntil(done, limit, nullptr);
}

}  // namespace vztest
