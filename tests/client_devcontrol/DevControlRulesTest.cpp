// The PTZ and colour panel's rules, and the per-player command queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "DevControlRules.h"
#include "class_DevCommandQueue.h"
#include "WaitUntil.h"

namespace {

// ScanAxisAfterPress is checked for every code from 0 to 28: only 1 and 3 give axis 2, only 5 and
// 7 give axis 1, and every other code gives 0. ScanAxisForToggle gives 0 whenever its first
// argument is false, whatever axis is passed; when it is true, axes 1 and 2 pass through and 0
// becomes 3.
TEST(DevControlRules, ScanAxisAfterAPress) {
  const int expected[29] = {0, 2, 0, 2, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int code = 0; code <= 28; ++code) EXPECT_EQ(vz::ScanAxisAfterPress(code), expected[code]) << code;
  EXPECT_EQ(vz::ScanAxisForToggle(false, 2), 0);
  EXPECT_EQ(vz::ScanAxisForToggle(true, 0), 3);
  EXPECT_EQ(vz::ScanAxisForToggle(true, 1), 1);
  EXPECT_EQ(vz::ScanAxisForToggle(true, 2), 2);
}

// The cases pin two conditions together. The last field must be "02", so "V2.171.1849.03" fails.
// The text must also sort at or past a bound character by character, not as numbers: "V2.2.02"
// passes because its fourth character '2' sorts above '1', while "V2.171.1800.02" fails.
TEST(DevControlRules, AxisScanByFirmwareVersion) {
  const struct {
    const char* version;
    bool axis;
  } cases[] = {
      {"V2.171.1849.02", true},  {"V2.171.1800.02", false}, {"V2.171.1848.02", true},  // longer than the bound
      {"V2.171.1849.03", false}, {"V2.2.02", true},         {"V2.171.1848", false},
      {"02", false},             {"", false},               {"V3.0.02", true},
      {"v2.171.1849.02", true},  // lower case sorts after upper case, character by character
  };
  for (const auto& c : cases) EXPECT_EQ(vz::AxisScanApplies(c.version), c.axis) << c.version;
}

// PresetNumber trims surrounding spaces and accepts plain decimal digits giving 0 to 256, with
// leading zeros allowed ("007" is 7). A negative value, trailing letters, blank text, or digits
// too long for an int all give no value.
TEST(DevControlRules, PresetNumbers) {
  const struct {
    const char* text;
    int number;  // -1 none
  } cases[] = {{"0", 0}, {"256", 256}, {" 17 ", 17}, {"257", -1}, {"", -1}, {"  ", -1},
               {"-1", -1}, {"12a", -1}, {"99999999999999999999", -1}, {"007", 7}};
  for (const auto& c : cases) {
    const auto n = vz::PresetNumber(c.text);
    // An empty optional is mapped to -1 so both outcomes fit one table column.
    EXPECT_EQ(n.has_value() ? *n : -1, c.number) << c.text;
  }
}

// Each step moves the label's value by 5 in the flag's direction and clamps it to 0..255: "253"
// with +1 gives 258, kept at 255. A label that is not a number counts as 128, so "abc" with +1
// gives 133. One too large for an int clamps to 255 rather than failing.
TEST(DevControlRules, ColourStepsStayInsideTheRange) {
  const struct {
    const char* label;
    int flag, value;
  } cases[] = {{"128", 1, 133}, {"128", -1, 123}, {"253", 1, 255}, {"3", -1, 0}, {"255", 1, 255},
               {"0", -1, 0},    {"abc", 1, 133},  {"", -1, 123},   {"9999999999999", 1, 255}};
  for (const auto& c : cases) EXPECT_EQ(vz::ColourStep(c.label, c.flag), c.value) << c.label << " " << c.flag;
  // ColourOfLabel on its own uses the same fallback of 128 for text that is not a number.
  EXPECT_EQ(vz::ColourOfLabel("x"), 128);
}

// A stalled command holds up its own player's queue only; order is kept and
// nothing is lost; a retired player's queued commands never run.
TEST(DevCommandQueue, OrderedPerPlayerAndIndependentAcrossPlayers) {
  // The first command for slow blocks on cv until release is set, so the 50 slow commands posted
  // after it can only run once the test lets it go.
  vz::TDevCommandQueue q;
  int a = 0, b = 0;
  void* slow = &a;
  void* fast = &b;
  std::mutex lock;
  std::condition_variable cv;
  bool release = false;
  std::vector<int> slowRan, fastRan;
  q.Post(slow, [&] {
    std::unique_lock<std::mutex> hold(lock);
    cv.wait(hold, [&] { return release; });
    slowRan.push_back(0);
  });
  for (int i = 1; i <= 50; ++i) {
    // i is captured by value so each command records its own number; the vectors and the mutex are
    // shared by reference, and every push happens under lock.
    q.Post(slow, [&, i] {
      std::lock_guard<std::mutex> hold(lock);
      slowRan.push_back(i);
    });
    q.Post(fast, [&, i] {
      std::lock_guard<std::mutex> hold(lock);
      fastRan.push_back(i);
    });
  }
  // Fast's queue drains while slow's first command is still blocked, which shows the two players
  // are served independently.
  EXPECT_TRUE(vztest::WaitUntil([&] { return q.Pending(fast) == 0; }));
  {
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(fastRan.size(), 50u) << "the other player's commands wait for the stalled one";
    EXPECT_TRUE(slowRan.empty());
    // release is set under the same mutex the waiting predicate reads it under, then notify_all
    // wakes the blocked command; a change made outside the lock could slip between the predicate
    // check and the wait.
    release = true;
  }
  cv.notify_all();
  EXPECT_TRUE(vztest::WaitUntil([&] { return q.Pending(slow) == 0; }));
  std::vector<int> want;
  for (int i = 0; i <= 50; ++i) want.push_back(i);
  std::lock_guard<std::mutex> hold(lock);
  // Slow's commands ran in posting order: the blocking one as 0, then 1 to 50.
  EXPECT_EQ(slowRan, want);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(fastRan[static_cast<size_t>(i)], i + 1);
}

// Retire is called while the player's first command is running and ten more are queued. It must
// discard the ten and return only after the running one ends.
TEST(DevCommandQueue, RetireDropsWhatIsQueuedAndWaitsForTheRunningCommand) {
  vz::TDevCommandQueue q;
  int p = 0;
  std::atomic<bool> started{false}, go{false}, finished{false};
  std::atomic<int> later{0};
  q.Post(&p, [&] {
    // started tells the test the command is running before Retire is called.
    started = true;
    while (!go) std::this_thread::yield();
    finished = true;
  });
  // Each of these would bump later if it ran, so Retire must drop them all.
  for (int i = 0; i < 10; ++i) q.Post(&p, [&] { ++later; });
  while (!started) std::this_thread::yield();
  // The releaser lets the running command finish only once Pending reaches 1, when only the
  // running command still counts. This proves the ten were dropped while it was still in progress.
  std::thread releaser([&] {
    while (q.Pending(&p) > 1) std::this_thread::yield();  // Retire has dropped the queued ones
    go = true;
  });
  // Retire blocks here until the running command returns, which happens only after the releaser
  // sets go.
  q.Retire(&p);
  releaser.join();
  // finished being true right after Retire proves it waited; later at 0 proves none of the ten
  // ran.
  EXPECT_TRUE(finished);
  EXPECT_EQ(later.load(), 0);
  EXPECT_EQ(q.Pending(&p), 0u);
  // The same address as a new player starts a fresh queue.
  q.Post(&p, [&] { ++later; });
  while (q.Pending(&p) != 0) std::this_thread::yield();
  // The new command on the reused address ran, so Retire left no block on that address.
  EXPECT_EQ(later.load(), 1);
}

}  // namespace
