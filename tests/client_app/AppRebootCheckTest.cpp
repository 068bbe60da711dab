// The reboot check: rules 0..12 on an injected local time.
#include <gtest/gtest.h>

#include "AppRebootCheck.h"
#include "AppSettings.h"

namespace {

// Packs rule W, start hour, start minute and day interval into the uint32_t that Check takes. The
// interval defaults to 0, which the interval test shows means every day.
uint32_t Schedule(uint8_t w, uint8_t h, uint8_t m, uint8_t days = 0) { return TRebootSchedule{w, h, m, days}.Pack(); }

// Fields go in the order year, month, day, hour, minute, second, so each check runs on a fixed
// local time instead of the system clock.
TClockTime At(int y, int mo, int d, int h, int mi, int s) { return TClockTime{y, mo, d, h, mi, s}; }

TEST(AppRebootCheck, CalendarHelpers) {
  // Day numbers count from 1970-01-01 as 0. IsoWeekday numbers Monday 1 through Sunday 7, so that
  // Thursday gives 4.
  EXPECT_EQ(DaysSinceEpoch(1970, 1, 1), 0);
  EXPECT_EQ(DaysSinceEpoch(2024, 3, 1) - DaysSinceEpoch(2024, 2, 28), 2);  // leap year
  // In a common year Feb 28 and Mar 1 are neighbours, so the difference is 1 against 2 in the leap
  // year above.
  EXPECT_EQ(DaysSinceEpoch(2023, 3, 1) - DaysSinceEpoch(2023, 2, 28), 1);
  // The count also runs on unbroken across a year boundary.
  EXPECT_EQ(DaysSinceEpoch(2025, 1, 1) - DaysSinceEpoch(2024, 12, 31), 1);
  EXPECT_EQ(IsoWeekday(1970, 1, 1), 4);
  EXPECT_EQ(IsoWeekday(2024, 1, 1), 1);   // Monday
  EXPECT_EQ(IsoWeekday(2024, 1, 7), 7);   // Sunday
  // 2024 has 366 days and starts on a Monday, so its last day is (365 % 7) + 1 = 2, a Tuesday.
  EXPECT_EQ(IsoWeekday(2024, 12, 31), 2);
}

// 2024-01-01 is a Monday: day d of January 2024 has weekday ((d - 1) % 7) + 1.
TEST(AppRebootCheck, WeekdayRulesInsideTheSixSecondWindow) {
  // One case pairs rule W with the expected answer for each of January 1–7, 2024, listed Monday
  // first.
  struct Case {
    uint8_t w;
    bool days[7];  // Monday .. Sunday
  };
  // W 0 never fires. W 1..7 each pick one weekday, 8 is Monday–Friday, 9 is Monday–Saturday, 10 is
  // Saturday and Sunday and 11 is every day. 13 and 255 fire on no day. W 12 is absent here; it is
  // the interval rule tested below.
  const Case cases[] = {
      {0, {false, false, false, false, false, false, false}}, {1, {true, false, false, false, false, false, false}},
      {2, {false, true, false, false, false, false, false}},  {3, {false, false, true, false, false, false, false}},
      {4, {false, false, false, true, false, false, false}},  {5, {false, false, false, false, true, false, false}},
      {6, {false, false, false, false, false, true, false}},  {7, {false, false, false, false, false, false, true}},
      {8, {true, true, true, true, true, false, false}},      {9, {true, true, true, true, true, true, false}},
      {10, {false, false, false, false, false, true, true}},  {11, {true, true, true, true, true, true, true}},
      {13, {false, false, false, false, false, false, false}}, {255, {false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    for (int day = 1; day <= 7; ++day) {
      SCOPED_TRACE("W=" + std::to_string(c.w) + " weekday " + std::to_string(day));
      // A fresh check for each day, so no remembered state from an earlier day can change the
      // answer.
      TRebootCheck check;
      // 02:59:59 is one second before the scheduled 03:00, so it is outside the window.
      EXPECT_FALSE(check.Check(Schedule(c.w, 3, 0), At(2024, 1, day, 2, 59, 59)));
      // The same TRebootCheck gives the expected answer on all six seconds 0..5 in a row, so Check
      // by itself does not suppress a repeat inside the window.
      for (int s = 0; s <= 5; ++s) EXPECT_EQ(check.Check(Schedule(c.w, 3, 0), At(2024, 1, day, 3, 0, s)), c.days[day - 1]);
      // Second 6 is the first second after the window.
      EXPECT_FALSE(check.Check(Schedule(c.w, 3, 0), At(2024, 1, day, 3, 0, 6)));
    }
  }
}

// With the start at 23:59 the window ends at 23:59:05, before midnight. A 00:00 start fires at the
// first second of the new day.
TEST(AppRebootCheck, WindowUsesHourAndMinute) {
  TRebootCheck check;
  EXPECT_FALSE(check.Check(Schedule(11, 23, 59), At(2024, 6, 1, 23, 58, 59)));
  EXPECT_TRUE(check.Check(Schedule(11, 23, 59), At(2024, 6, 1, 23, 59, 0)));
  EXPECT_TRUE(check.Check(Schedule(11, 23, 59), At(2024, 6, 1, 23, 59, 5)));
  EXPECT_FALSE(check.Check(Schedule(11, 23, 59), At(2024, 6, 1, 23, 59, 6)));
  // The same check object is reused from June 1 to June 2 under rule 11 (every day), and it fires
  // again on the new day.
  EXPECT_TRUE(check.Check(Schedule(11, 0, 0), At(2024, 6, 2, 0, 0, 0)));
}

// Rule 12 counts calendar days from the date of the first Check on the object. The cases fire once
// that count reaches the interval: Dec 31 to Jan 1 is 1 day, so days=1 fires and days=2 does not.
TEST(AppRebootCheck, IntervalRuleCountsDaysSinceTheFirstCheck) {
  {
    // days = 0: every day at the set time.
    TRebootCheck check;
    // One check object answers true on three days in a row, so with interval 0 no day is ever
    // skipped.
    for (int day = 1; day <= 3; ++day) EXPECT_TRUE(check.Check(Schedule(12, 4, 0, 0), At(2024, 3, day, 4, 0, 2)));
  }
  // The hour of the first check is irrelevant; only its date becomes the base.
  struct Case {
    TClockTime first;  // the first check of the run (not in the window)
    TClockTime probe;  // a time in the window
    uint8_t days;
    bool reboot;
  };
  // Worked counts: Dec 25 to Jan 3 is 9 days, and Feb 28 to Mar 1 is 2 days in 2024 but 1 in 2023.
  // 2024-01-01 to 2025-01-01 is 366 days, which reaches 255. The last case's probe is on the base
  // date itself, 0 days, so days=1 gives no reboot.
  const Case cases[] = {
      // Across Dec 31 -> Jan 1: one day, two days.
      {At(2024, 12, 31, 12, 0, 0), At(2025, 1, 1, 4, 0, 0), 1, true},
      {At(2024, 12, 31, 12, 0, 0), At(2025, 1, 1, 4, 0, 0), 2, false},
      {At(2024, 12, 30, 12, 0, 0), At(2025, 1, 1, 4, 0, 0), 2, true},
      {At(2023, 12, 25, 12, 0, 0), At(2024, 1, 3, 4, 0, 0), 9, true},
      {At(2023, 12, 25, 12, 0, 0), At(2024, 1, 3, 4, 0, 0), 10, false},
      // A leap year's Feb 29 counts.
      {At(2024, 2, 28, 12, 0, 0), At(2024, 3, 1, 4, 0, 0), 2, true},
      {At(2024, 2, 28, 12, 0, 0), At(2024, 3, 1, 4, 0, 0), 3, false},
      {At(2023, 2, 28, 12, 0, 0), At(2023, 3, 1, 4, 0, 0), 1, true},
      {At(2023, 2, 28, 12, 0, 0), At(2023, 3, 1, 4, 0, 0), 2, false},
      // A whole year over a leap day.
      {At(2024, 1, 1, 12, 0, 0), At(2025, 1, 1, 4, 0, 0), 255, true},
      {At(2024, 6, 1, 12, 0, 0), At(2024, 6, 1, 4, 0, 0), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first.Year) + "-" + std::to_string(c.first.Month) + "-" +
                 std::to_string(c.first.Day) + " days " + std::to_string(c.days));
    TRebootCheck check;
    // 12:00 is outside the 04:00 window, so this call only sets the base date and must answer
    // false.
    EXPECT_FALSE(check.Check(Schedule(12, 4, 0, c.days), c.first));
    EXPECT_EQ(check.Check(Schedule(12, 4, 0, c.days), c.probe), c.reboot);
  }
  // The clock set back before the first check: that day becomes the base.
  TRebootCheck check;
  EXPECT_FALSE(check.Check(Schedule(12, 4, 0, 2), At(2024, 5, 10, 12, 0, 0)));
  // May 1 lies before the base of May 10, so it becomes the new base at 0 days and no reboot
  // happens.
  EXPECT_FALSE(check.Check(Schedule(12, 4, 0, 2), At(2024, 5, 1, 4, 0, 0)));
  // One day past the new base, still below the interval of 2.
  EXPECT_FALSE(check.Check(Schedule(12, 4, 0, 2), At(2024, 5, 2, 4, 0, 0)));
  // Two days past May 1 reaches the interval, so the check fires.
  EXPECT_TRUE(check.Check(Schedule(12, 4, 0, 2), At(2024, 5, 3, 4, 0, 0)));
}

}  // namespace
