// The schedule step on an injected clock with a counted stand-in for the
// SDK: styles, plan hours and weekdays, manual recording overridden, the
// unassigned group, back-off of failing starts, no disk and its return.
#include <vector>

#include "DevRecord.h"
#include "RecScheduler.h"
#include "StorageFixture.h"

namespace stortest {
namespace {

// Records what the scheduler asks of the SDK: one recording flag that start and stop set and
// clear, and counters in which tries counts every start attempt while starts counts only the ones
// that succeed, so a test can tell attempts from results.
struct TFakeRecorder {
  bool recording = false;
  bool startFails = false;
  int starts = 0, stops = 0, clears = 0, tries = 0;
  // Each lambda captures this, so the returned TSdk works only while this object lives; in the
  // fixture fake_ is declared before sched_ and is therefore destroyed after it.
  TRecScheduler::TSdk Sdk() {
    TRecScheduler::TSdk s;
    s.IsNmlRec = [this](void*) { return recording; };
    s.StartNmlRec = [this](void*, int32_t) {
      ++tries;
      if (startFails) return false;
      ++starts;
      recording = true;
      return true;
    };
    s.StopNmlRec = [this](void*, int32_t) {
      ++stops;
      recording = false;
      return true;
    };
    s.ClearFolders = [this](void*) { ++clears; };
    return s;
  }
};

// Minute and second default to zero, so At(2026, 3, 9, 8) is 08:00:00.
TClockTime At(int y, int m, int d, int h, int mi = 0, int s = 0) {
  TClockTime t;
  t.Year = y;
  t.Month = m;
  t.Day = d;
  t.Hour = h;
  t.Minute = mi;
  t.Second = s;
  return t;
}

// Weekdays are numbered from 0 for Sunday to 6 for Saturday; the last two cases cover the epoch
// and a leap day.
TEST(RecSchedule, WeekdaysOfKnownDates) {
  EXPECT_EQ(WeekdayOf(At(2026, 3, 8, 0)), 0);   // Sunday
  EXPECT_EQ(WeekdayOf(At(2026, 3, 9, 0)), 1);   // Monday
  EXPECT_EQ(WeekdayOf(At(2026, 3, 14, 0)), 6);  // Saturday
  EXPECT_EQ(WeekdayOf(At(1970, 1, 1, 0)), 4);
  EXPECT_EQ(WeekdayOf(At(2024, 2, 29, 0)), 4);
}

TEST(RecSchedule, DecisionTable) {
  // One bit mask per weekday with index 0 for Sunday, where bit h means hour h is planned: 768 is
  // 256 + 512, bits 8 and 9, so Monday runs from 08:00 to 09:59; 1 << 5 is Sunday 05:00 and 1 <<
  // 23 is Saturday 23:00.
  int32_t plan[7] = {1 << 5, 768, 0, 0, 0, 0, 1 << 23};
  struct TCase {
    const char* name;
    uint8_t style;
    int weekday, hour;
    bool recording;
    TRecAction expected;
  };
  // Style 0 never acts, even on a running recording; style 1 starts only when idle; style 2 starts
  // an idle channel in a planned hour and stops a running one outside it; an unknown style does
  // nothing.
  const TCase cases[] = {
      {"manual style does nothing", 0, 1, 8, false, TRecAction::None},
      {"manual style leaves a manual recording", 0, 1, 3, true, TRecAction::None},
      {"always starts", 1, 2, 3, false, TRecAction::Start},
      {"always keeps", 1, 2, 3, true, TRecAction::None},
      {"plan Monday 08:00", 2, 1, 8, false, TRecAction::Start},
      {"plan Monday 09:59", 2, 1, 9, true, TRecAction::None},
      {"plan Monday 10:00 stops", 2, 1, 10, true, TRecAction::Stop},
      {"plan Tuesday never", 2, 2, 8, false, TRecAction::None},
      {"manual start outside plan stopped", 2, 2, 8, true, TRecAction::Stop},
      {"Sunday uses element 0", 2, 0, 5, false, TRecAction::Start},
      {"Saturday hour 23", 2, 6, 23, false, TRecAction::Start},
      {"unknown style", 7, 1, 8, false, TRecAction::None},
  };
  for (const TCase& c : cases) EXPECT_EQ(ScheduleAction(c.style, plan, c.weekday, c.hour, c.recording), c.expected) << c.name;
}

// The scheduler reads clock_ for plan hours and ms_ for back-off through lambdas, so a test moves
// time by assigning those fields between steps.
class SchedulerTest : public StorageTest {
 protected:
  void SetUp() override {
    mgr_ = MakeMgrOnD(root_);
    mgr_->RefreshAndChoose(true);
    rec_.Id = 7;
    std::snprintf(rec_.DevIP, sizeof rec_.DevIP, "10.0.0.5");
    rec_.DataPort = 7000;
    rec_.PlayGroup = 1;
    rec_.PlayIndex = 1;
    rec_.Player = &fake_;  // any non-null handle: the fake SDK ignores it
    sched_ = std::make_unique<TRecScheduler>(mgr_.get(), fake_.Sdk(), [this] { return clock_; }, [this] { return ms_; });
    // Log lines and disk states are collected so tests can assert how often each was reported.
    sched_->Log = [this](const std::string& line) { log_.push_back(line); };
    sched_->OnDiskState = [this](bool none) { diskStates_.push_back(none); };
  }

  std::string root_;
  std::unique_ptr<TDiskMgr> mgr_;
  TFakeRecorder fake_;
  TDevRecord rec_;
  TClockTime clock_ = At(2026, 3, 9, 8);  // Monday 08:00
  int64_t ms_ = 1000000;
  std::unique_ptr<TRecScheduler> sched_;
  std::vector<std::string> log_;
  std::vector<bool> diskStates_;
};

// ms_ stays unchanged in the first steps, so the restart after the external stop happens on the
// very next step and does not wait for a back-off.
TEST_F(SchedulerTest, PlanOverridesManualAndTheUnassignedGroupNeverRecords) {
  rec_.RecStyle = 2;
  rec_.Plan[1] = 768;
  sched_->Step(rec_);
  EXPECT_TRUE(fake_.recording);
  fake_.recording = false;  // the operator stops it inside the plan
  sched_->Step(rec_);
  EXPECT_TRUE(fake_.recording) << "restarted within one tick";
  // Hour 10 is bit 10 of 768, which is clear, so second 0 of 10:00 already falls outside the plan.
  clock_ = At(2026, 3, 9, 10, 0, 0);
  sched_->Step(rec_);
  EXPECT_FALSE(fake_.recording) << "stopped in the first second of 10:00";
  fake_.recording = true;  // a manual start outside the plan
  sched_->Step(rec_);
  EXPECT_FALSE(fake_.recording);

  rec_.RecStyle = 1;
  // Group 0 and pane 0 mean the record is not placed, so even style 1 must not start it.
  rec_.PlayGroup = 0;
  sched_->Step(rec_);
  EXPECT_FALSE(fake_.recording) << "unassigned: never scheduled";
  rec_.PlayGroup = 1;
  rec_.PlayIndex = 0;
  sched_->Step(rec_);
  EXPECT_FALSE(fake_.recording) << "no pane: never scheduled";
}

// With every start failing, tries fall at 0, 1, 3, 7, 15, 31, 63, 123, 183 and 243 s, and the next
// one would be at 303 s, which is past the 300 steps.
TEST_F(SchedulerTest, FailingStartsBackOffAndAreLoggedOncePerChange) {
  rec_.RecStyle = 1;
  fake_.startFails = true;
  // One step a second for five minutes.
  for (int i = 0; i < 300; ++i) {
    sched_->Step(rec_);
    ms_ += 1000;
  }
  // 1, 2, 4, 8, 16, 32, 60, 60, 60, 60 ... s apart: about 10 tries, not 300.
  EXPECT_LE(fake_.tries, 12);
  EXPECT_GE(fake_.tries, 8);
  // Ten failures yield one log line because a line is written only when the state changes, and
  // channel 0 appears in it because rec_.Chl was never set.
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("10.0.0.5:7000 channel 0 cannot start"), std::string::npos);
  fake_.startFails = false;
  // 61 steps cover one full 60-second gap, so at least one attempt succeeds and the second log
  // line reports the recovery.
  for (int i = 0; i < 61; ++i) {
    sched_->Step(rec_);
    ms_ += 1000;
  }
  EXPECT_TRUE(fake_.recording);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_NE(log_[1].find("started again"), std::string::npos);
}

// The state changes from recording to no disk and back: the first step after the marker is removed
// stops the recording and clears folders once.
TEST_F(SchedulerTest, NoDiskClearsFoldersOnceAndRecordingResumesAtOnceWhenARootIsBack) {
  rec_.RecStyle = 1;
  sched_->Step(rec_);
  ASSERT_TRUE(fake_.recording);
  // The root is unmounted.
  std::filesystem::remove(std::filesystem::path(root_) / TStorageRoots::kMarker);
  mgr_->RefreshAndChoose(true);
  // With starts failing during the outage, back-off builds up, which lets the end of the test
  // check that remounting bypasses it.
  fake_.startFails = true;  // the recorder finds no folder
  sched_->Step(rec_);
  EXPECT_EQ(fake_.clears, 1);
  EXPECT_EQ(fake_.stops, 1);
  for (int i = 0; i < 30; ++i) {
    ms_ += 1000;
    sched_->Step(rec_);
  }
  EXPECT_EQ(fake_.clears, 1) << "cleared once per change";
  // 31 steps without a disk report true only once, because the disk state is reported only when it
  // changes.
  EXPECT_EQ(diskStates_, (std::vector<bool>{true}));
  // Mounted again: the back-off (now 16 s or more) does not delay the restart.
  ASSERT_TRUE(TStorageRoots::Mark(root_));
  mgr_->RefreshAndChoose(true);
  fake_.startFails = false;
  ms_ += 1000;
  sched_->Step(rec_);
  EXPECT_TRUE(fake_.recording);
  EXPECT_EQ(diskStates_, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace stortest
