/*
 * Answers whether the scheduled reboot is due. It unpacks the schedule, turns the date into a day
 * count and a weekday, and tests the rule chosen by W inside the six-second window.
 */
#include "AppRebootCheck.h"

#include <ctime>

#include "AppSettings.h"

TClockTime LocalClockNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  TClockTime t;
  t.Year = tm.tm_year + 1900;
  t.Month = tm.tm_mon + 1;
  t.Day = tm.tm_mday;
  t.Hour = tm.tm_hour;
  t.Minute = tm.tm_min;
  t.Second = tm.tm_sec;
  return t;
}

int64_t DaysSinceEpoch(int year, int month, int day) {
  // The civil-from-days inverse (eras of 400 years, March-based years).
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t m = month;
  // Day of a March-based year. Example: March (m=3) gives (0+2)/5 = 0; January (m=1) gives
  // (1530+2)/5 = 306, the day after the previous February.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Subtracting 719468 makes 1970-01-01 give 0.
  return era * 146097 + doe - 719468;
}

int IsoWeekday(int year, int month, int day) {
  const int64_t days = DaysSinceEpoch(year, month, day);  // 0 was a Thursday
  // Adding 7 keeps negative remainders in range. Example: day 0 gives (0+7+3)%7+1 = 4 (Thursday);
  // day -1 gives (-1+7+3)%7+1 = 3 (Wednesday).
  return static_cast<int>(((days % 7) + 7 + 3) % 7) + 1;
}

bool TRebootCheck::Check(uint32_t schedule, const TClockTime& now) {
  const TRebootSchedule s = TRebootSchedule::Unpack(schedule);
  const int64_t today = DaysSinceEpoch(now.Year, now.Month, now.Day);
  // Setting the base before any early return means every check counts toward rule 12, even those
  // outside the window.
  if (!baseDay_ || today < *baseDay_) baseDay_ = today;
  const int weekday = IsoWeekday(now.Year, now.Month, now.Day);
  const int seconds = now.Hour * 3600 + now.Minute * 60 + now.Second;
  const int target = s.start_h * 3600 + s.start_m * 60;
  // Example: 02:30 gives a target of 9000, so seconds 9000 to 9005 (02:30:00 to 02:30:05) pass.
  if (seconds < target || seconds > target + 5) return false;
  switch (s.W) {
    case 0:
      return false;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
      return weekday == s.W;
    case 8:
      return weekday <= 5;
    case 9:
      return weekday != 7;
    case 10:
      return weekday >= 6;
    case 11:
      return true;
    case 12:
      // baseDay_ is always set by this point. Example: a run starting Monday with days=3 first
      // answers true on Thursday at the target time.
      return today - *baseDay_ >= s.days;
    default:
      return false;
  }
}
