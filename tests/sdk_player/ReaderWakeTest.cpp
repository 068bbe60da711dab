// The reading thread's wake-up: a waiter for the link lock or the player's
// end ends the reader's wait for data at once, and a wake-up is never lost
// between the reader's look at the count and its wait.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "class_ReaderWake.h"

namespace {

// Long enough that a missed wake-up fails the test instead of passing late.
constexpr int kNeverMs = 60000;

TEST(ReaderWake, AWaiterArrivingWakesTheReaderAndIsCountedUntilItLeaves) {
  vz::TReaderWake wake;
  ASSERT_GE(wake.Fd(), 0);
  EXPECT_FALSE(wake.Wait(0));  // nothing came yet
  std::atomic<bool> woke{false};
  std::thread reader([&] { woke = wake.Wait(kNeverMs); });
  wake.Arrive();
  reader.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(wake.Waiters(), 1);
  EXPECT_FALSE(wake.Wait(0));  // the wake-up was taken
  wake.Leave();
  EXPECT_EQ(wake.Waiters(), 0);
}

TEST(ReaderWake, AWakeUpBeforeTheWaitIsKeptUntilDrained) {
  vz::TReaderWake wake;
  wake.Arrive();
  wake.Leave();
  EXPECT_TRUE(wake.Wait(kNeverMs));  // came before the wait, still seen
  wake.Arrive();
  wake.Leave();
  wake.Drain();
  EXPECT_FALSE(wake.Wait(0));
}

TEST(ReaderWake, AfterStopEveryWaitReturnsAtOnce) {
  vz::TReaderWake wake;
  std::atomic<bool> woke{false};
  std::thread reader([&] { woke = wake.Wait(kNeverMs); });
  wake.Stop();
  reader.join();
  EXPECT_TRUE(woke);
  EXPECT_TRUE(wake.Stopped());
  wake.Drain();
  EXPECT_TRUE(wake.Wait(kNeverMs));  // drained, and still no wait
}

}  // namespace
