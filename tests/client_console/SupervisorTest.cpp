// The status timer's supervision on injected clocks, in several time zones:
// local time must not leak into any time-out or into the data check.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string>

#include "class_Supervisor.h"

using namespace vz;

namespace {

class ZoneTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    if (old) old_ = old, hadOld_ = true;
    setenv("TZ", GetParam(), 1);
    tzset();
  }
  void TearDown() override {
    if (hadOld_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::string old_;
  bool hadOld_ = false;
};

TSuperviseRecord Placed(uint32_t id, bool connected, int64_t lastData = 0) {
  TSuperviseRecord r;
  r.Id = id;
  r.PlayGroup = 1;
  r.PlayIndex = static_cast<uint16_t>(id);
  r.Connected = connected;
  r.LastRecvData_s = lastData;
  return r;
}

int Count(const TSuperviseResult& res, TSuperviseKind k, uint32_t id) {
  int n = 0;
  for (const auto& a : res.Actions) n += a.Kind == k && a.Id == id;
  return n;
}

// A Unix time that is far from local midnight in every zone used.
constexpr int64_t kUnix = 1800000000;

}  // namespace

TEST_P(ZoneTest, OfflineChannelIsRetriedEvery30SecondsUnlessDisconnectedByHand) {
  TSupervisor s;
  TSuperviseRecord off = Placed(1, false);
  TSuperviseRecord manual = Placed(2, false);
  manual.ManualDisconn = true;
  TSuperviseRecord unplaced = Placed(3, false);
  unplaced.PlayIndex = 0;
  int manualRetries = 0;
  std::vector<int64_t> at;
  for (int64_t t = 0; t <= 95000; t += 1000) {
    const auto res = s.Tick({off, manual, unplaced}, t, kUnix + t / 1000, false);
    if (Count(res, TSuperviseKind::OfflineRetry, 1)) at.push_back(t);
    manualRetries += Count(res, TSuperviseKind::OfflineRetry, 2) + Count(res, TSuperviseKind::OfflineRetry, 3);
  }
  EXPECT_EQ(at, (std::vector<int64_t>{29000, 59000, 89000}));  // the 30th offline second, then every 30
  EXPECT_EQ(manualRetries, 0);
  // A wall clock that jumps back an hour does not delay the retry (monotonic time-outs).
  TSupervisor j;
  for (int64_t t = 0; t < 29000; t += 1000) EXPECT_TRUE(j.Tick({off}, t, kUnix - 3600, false).Actions.empty());
  EXPECT_EQ(Count(j.Tick({off}, 29000, kUnix - 3600, false), TSuperviseKind::OfflineRetry, 1), 1);
}

TEST_P(ZoneTest, WhileAWorkerRunsTheOfflineCountWaits) {
  TSupervisor s;
  TSuperviseRecord r = Placed(1, false);
  r.WorkerBusy = true;  // the first connect is under way
  for (int64_t t = 0; t <= 40000; t += 1000) EXPECT_TRUE(s.Tick({r}, t, kUnix, false).Actions.empty());
  r.WorkerBusy = false;  // it failed: the 30th offline tick from now retries
  for (int64_t t = 41000; t < 70000; t += 1000) EXPECT_TRUE(s.Tick({r}, t, kUnix, false).Actions.empty()) << t;
  EXPECT_EQ(Count(s.Tick({r}, 70000, kUnix, false), TSuperviseKind::OfflineRetry, 1), 1);
}

TEST_P(ZoneTest, SilentStreamIsReconnectedOnceByUnixTime) {
  TSupervisor s;
  // Data 10 s old is fine, 11 s old is silent: Unix seconds on both sides.
  EXPECT_TRUE(s.Tick({Placed(1, true, kUnix - 10)}, 0, kUnix, false).Actions.empty());
  int reconnects = 0;
  for (int64_t t = 1000; t <= 30000; t += 1000)
    reconnects += Count(s.Tick({Placed(1, true, kUnix - 11)}, t, kUnix + t / 1000, false),
                        TSuperviseKind::NoDataReconnect, 1);
  EXPECT_EQ(reconnects, 1);
  // A new silence (newer data, then quiet) after the grace reconnects again.
  EXPECT_EQ(Count(s.Tick({Placed(1, true, kUnix + 5)}, 40000, kUnix + 40, false), TSuperviseKind::NoDataReconnect, 1),
            1);
  // No data yet, or not connected: never this rule.
  TSupervisor f;
  EXPECT_TRUE(f.Tick({Placed(1, true, 0)}, 0, kUnix, false).Actions.empty());
  // Local-time seconds handed in by mistake would be hours off in these zones; Unix seconds are not.
  const int64_t nowUnix = static_cast<int64_t>(std::time(nullptr));
  TSupervisor g;
  EXPECT_TRUE(g.Tick({Placed(1, true, nowUnix - 2)}, 0, nowUnix, false).Actions.empty());
}

TEST_P(ZoneTest, AlarmIndicatorGoesOffAfterTenSecondsMonotonic) {
  TSupervisor s;
  TSuperviseRecord r = Placed(1, true, kUnix);
  r.IsAlarm = true;
  s.AlarmRaised(1, 5000);
  for (int64_t t = 5000; t < 15000; t += 1000)
    EXPECT_EQ(Count(s.Tick({r}, t, kUnix, false), TSuperviseKind::AlarmOff, 1), 0) << t;
  EXPECT_EQ(Count(s.Tick({r}, 15000, kUnix - 86400, false), TSuperviseKind::AlarmOff, 1), 1);
  // raised again later: counts from the new raise
  s.AlarmRaised(1, 20000);
  EXPECT_EQ(Count(s.Tick({r}, 29000, kUnix, false), TSuperviseKind::AlarmOff, 1), 0);
  EXPECT_EQ(Count(s.Tick({r}, 30000, kUnix, false), TSuperviseKind::AlarmOff, 1), 1);
}

TEST_P(ZoneTest, OrderTreeImagesAndClosing) {
  TSupervisor s;
  const auto res = s.Tick({Placed(1, true, kUnix), Placed(2, false)}, 0, kUnix, false);
  ASSERT_EQ(res.Shown.size(), 2u);
  EXPECT_EQ(res.Shown[0].Id, 2u);  // last to first
  EXPECT_EQ(res.Shown[0].TreeImage, 4);
  EXPECT_EQ(res.Shown[1].TreeImage, 5);
  EXPECT_TRUE(s.Tick({Placed(2, false)}, 60000, kUnix, true).Shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneTest, testing::Values("UTC", "Asia/Shanghai", "America/New_York"),
                         [](const testing::TestParamInfo<const char*>& zone) {
                           std::string n = zone.param;
                           for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return n;
                         });

TEST(CycleCounter, AdvancesAtEachMultipleOfTheInterval) {
  TCycleCounter c;
  std::vector<int> at;
  for (int64_t t = 0; t <= 35000; t += 1000)
    if (c.Tick(true, 10, 100000 + t)) at.push_back(static_cast<int>(t / 1000));
  EXPECT_EQ(at, (std::vector<int>{10, 20, 30}));
  EXPECT_FALSE(c.Tick(false, 10, 140000));
  EXPECT_EQ(c.Count(), 0);
  // a late timer event (2.5 s gap) still advances once at the crossing
  TCycleCounter l;
  int advances = 0;
  for (int64_t t : {0, 1000, 2000, 3000, 4000, 6500, 9000, 11500}) advances += l.Tick(true, 5, t);
  EXPECT_EQ(advances, 2);
  // interval below 1 never advances
  TCycleCounter z;
  for (int64_t t = 0; t < 5000; t += 1000) EXPECT_FALSE(z.Tick(true, 0, t));
}

TEST(CycleCounter, IntervalLabel) {
  EXPECT_EQ(ParseCycleInterval("10"), 10);
  EXPECT_EQ(ParseCycleInterval(""), 10);
  EXPECT_EQ(ParseCycleInterval("x7"), 10);
  EXPECT_EQ(ParseCycleInterval("7s"), 10);
  EXPECT_EQ(StepCycleInterval("5", -1), 5);
  EXPECT_EQ(StepCycleInterval("5", 1), 6);
  EXPECT_EQ(StepCycleInterval("abc", 1), 11);
}
