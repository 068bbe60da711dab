/*
 * Turns the device's recording entries into display rows and supplies the small checks and time
 * conversions the remote recording view needs. Times are treated as UTC in both directions,
 * through gmtime_r and timegm. A seconds value of 0 stands for no time: it formats as empty text
 * and is what RemoteSeconds returns for dates before 1970.
 */
#include "RemoteRecRows.h"

#include <cstdio>
#include <ctime>

namespace vzsdk {

std::string FormatRemoteTime(uint32_t seconds) {
  if (seconds == 0) return {};
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string FormatRemoteSize(uint32_t bytes) {
  // These are hundredths of a MiB, rounded half up: 1,572,864 bytes gives 150, which prints as
  // "1.50 M". The whole part gets commas, so 1234 prints as "1,234".
  const uint64_t hundredths = (static_cast<uint64_t>(bytes) * 100 + (1u << 19)) >> 20;  // rounded
  const std::string digits = std::to_string(hundredths / 100);
  std::string whole;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) whole.push_back(',');
    whole.push_back(digits[i]);
  }
  char frac[16];
  std::snprintf(frac, sizeof frac, ".%02u M", static_cast<unsigned>(hundredths % 100));
  return whole + frac;
}

std::vector<TRemoteRow> RemoteRows(const std::vector<vz::TRemoteRecEntry>& entries, const std::string& recording) {
  std::vector<TRemoteRow> rows;
  rows.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const vz::TRemoteRecEntry& e = entries[i];
    TRemoteRow r;
    char number[32];
    // Numbers count down, so the first entry gets entries.size(), right-aligned to three
    // characters.
    std::snprintf(number, sizeof number, "%3zu", entries.size() - i);
    r.Number = number;
    r.FileName = e.FileName;
    r.Size = FormatRemoteSize(e.FileSize);
    r.Start = FormatRemoteTime(e.StartTime);
    // An entry that is still recording takes the caller's text as its end and gets no duration.
    if (e.Recording()) {
      r.End = recording;
    } else {
      r.End = FormatRemoteTime(e.EndTime);
      r.Duration = std::to_string(static_cast<int64_t>(e.EndTime) - static_cast<int64_t>(e.StartTime));
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

bool RemoteCanDownload(const vz::TRemoteRecEntry* selected) { return selected != nullptr; }

bool RemoteCanPlay(const vz::TRemoteRecEntry* selected) {
  if (selected == nullptr) return false;
  const std::string& n = selected->FileName;
  return n.size() >= 3 && n.compare(n.size() - 3, 3, ".av") == 0;
}

uint32_t RemoteSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm reads the fields as UTC and normalises out-of-range values. Negative results clamp to
  // 0, and results beyond 32 bits saturate at 0xFFFFFFFF.
  const int64_t t = static_cast<int64_t>(timegm(&tm));
  if (t < 0) return 0;
  if (t > 0xFFFFFFFFll) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(t);
}

}  // namespace vzsdk
