/*
 * Formats day-count date-times as text and builds the log search rows and the export title from a
 * TLogLst. LogResultRows and LogExportTitle both go through FormatLogTime, which gets the calendar
 * date from CivilFromDays.
 */
#include "LogSearchRows.h"

#include <cmath>
#include <cstdio>

namespace vz {

namespace {

constexpr double kMsPerDay = 86400000.0;

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long long z, int& y, int& m, int& d) {
  // The shift moves the origin so that years start in March and the leap day falls last in each
  // computed year. An era is 400 years of 146097 days.
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March: 0..9 are March to December, and 10 and 11 are January and
  // February of the next year, which is why y adds 1 when m <= 2.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

}  // namespace

std::string FormatLogTime(double dateTime, bool withSeconds) {
  // Days -657434 and 2958465 are 0001-01-01 and 9999-12-31.
  if (!std::isfinite(dateTime) || dateTime < -657434.0 || dateTime >= 2958466.0) return {};
  const long long ms = std::llround(dateTime * kMsPerDay);
  long long days = ms / static_cast<long long>(kMsPerDay);
  long long msOfDay = ms % static_cast<long long>(kMsPerDay);
  // Division truncates toward zero, so a negative value is moved into the day before. For example,
  // -0.25 gives ms -21600000 and days 0, then msOfDay 64800000 (18:00) and days -1.
  if (msOfDay < 0) {
    msOfDay += static_cast<long long>(kMsPerDay);
    --days;
  }
  int y = 0, m = 0, d = 0;
  CivilFromDays(days - 25569, y, m, d);  // 1899-12-30 lies 25569 days before 1970-01-01
  // Seconds are cut, not rounded, after the value was rounded to the millisecond.
  const int secs = static_cast<int>(msOfDay / 1000);
  char text[32];
  if (withSeconds) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, secs / 3600, secs / 60 % 60,
                  secs % 60);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", y, m, d, secs / 3600, secs / 60 % 60);
  }
  return text;
}

std::vector<TListViewData::TRow> LogResultRows(const TLogLst& result, const std::vector<std::string>& kindNames) {
  std::vector<TListViewData::TRow> rows;
  const int count = result.Count();
  rows.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const TLogRecord* r = result.Get(i);
    if (!r) continue;
    const int32_t kind = r->Kind;
    TListViewData::TRow row;
    // Numbering follows the position, so a record for which Get answers null leaves a gap. With
    // count 3, the rows read 3, 2, 1.
    row.Caption = std::to_string(count - i);
    row.SubItems.push_back(kind >= 0 && static_cast<size_t>(kind) < kindNames.size() ? kindNames[kind]
                                                                                     : std::to_string(kind));
    row.SubItems.push_back(FormatLogTime(r->Time));
    row.SubItems.emplace_back(r->UserNameView());
    row.SubItems.emplace_back(r->TextView());
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string LogExportTitle(double start, double end) {
  return "From " + FormatLogTime(start, false) + " to " + FormatLogTime(end, false);
}

}  // namespace vz
