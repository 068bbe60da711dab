#pragma once
// The scheduled computer reboot: whether now is the moment.
//
// The main window's status timer asks once a second with the schedule value
// (TRebootSchedule packed); the check answers true inside a six-second window
// (target .. target + 5 s) on the days its rule names:
//   0 never; 1..7 that ISO weekday (1 Monday); 8 Monday to Friday;
//   9 every day but Sunday; 10 Saturday and Sunday; 11 every day;
//   12 when at least `days` days have passed since the first check of this
//   run; above 12 never.
// Rule 12 counts days since a fixed epoch, so a year change (Dec 31 to Jan 1,
// leap years) counts as the one day it is; should the clock be set back to
// before the first check, that earlier day becomes the base.
//
// The clock is injected: tests hand in any local time. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>

// A local calendar time.
struct TClockTime {
  int Year = 1970;
  int Month = 1;  // 1..12
  int Day = 1;    // 1..31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
};

using TClock = std::function<TClockTime()>;

// The machine's local time now.
TClockTime LocalClockNow();
// Days since 1970-01-01 of a calendar date (proleptic Gregorian).
int64_t DaysSinceEpoch(int year, int month, int day);
// ISO day of the week, 1 = Monday .. 7 = Sunday.
int IsoWeekday(int year, int month, int day);

class TRebootCheck {
 public:
  // True when the computer is to be rebooted now.
  bool Check(uint32_t schedule, const TClockTime& now);
  // Forgets the base day of rule 12 (a new run).
  void Reset() { baseDay_.reset(); }

 private:
  std::optional<int64_t> baseDay_;  // day of the first check of this run
};
