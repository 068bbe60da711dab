#include "RecIdxSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "RecIdx.h"

namespace {

constexpr double kEstimateAfterDays = 0.042;
constexpr uint32_t kEmptyFileBytes = 256;

struct TFileInfo {
  bool Exists = false;
  uint64_t Size = 0;
  int64_t ModifiedUnix = 0;
  bool HasBirth = false;
  int64_t BirthUnix = 0;
};

TFileInfo StatFile(const std::string& path) {
  TFileInfo info;
  if (path.empty()) return info;
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &sx) != 0) return info;
  if (!S_ISREG(sx.stx_mode)) return info;
  info.Exists = true;
  info.Size = sx.stx_size;
  info.ModifiedUnix = sx.stx_mtime.tv_sec;
  info.HasBirth = (sx.stx_mask & STATX_BTIME) != 0;
  info.BirthUnix = sx.stx_btime.tv_sec;
  return info;
}

int64_t LocalOfUnix(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  struct tm tm {};
  if (localtime_r(&t, &tm) == nullptr) return unixSeconds;
  return unixSeconds + tm.tm_gmtoff;
}

uint32_t Clamp32(int64_t v) { return v < 0 ? 0 : v > 0xffffffffLL ? 0xffffffffu : static_cast<uint32_t>(v); }

// Times come from index files and queries: a value no day can have (NaN,
// infinities, far outside the calendar) is pinned to a day far away instead
// of being converted, which would be undefined.
int64_t DayOf(double dt) {
  constexpr double kFar = 1e9;
  if (!(dt > -kFar)) return -static_cast<int64_t>(kFar);
  if (!(dt < kFar)) return static_cast<int64_t>(kFar);
  return static_cast<int64_t>(std::floor(dt));
}

template <typename T>
T Get(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

class TSearch {
 public:
  TSearch(const TRecSearchQuery& q, const TRecPathResolver& resolve, double now)
      : q_(q), resolve_(resolve), now_(now), fromDay_(DayOf(q.From)), toDay_(DayOf(q.To)) {
    // DayOf(start) lies in fromDay_..toDay_ exactly when a finite start lies
    // in [dayLo_, dayHi_): a day pinned at the far end takes every start
    // beyond it, so the bound there is open.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    dayLo_ = fromDay_ <= DayOf(-kInf) ? -kInf : static_cast<double>(fromDay_);
    dayHi_ = toDay_ >= DayOf(kInf) ? kInf : static_cast<double>(toDay_) + 1;
    // The stored address is its field up to the first NUL: an asked one
    // longer than the field or holding a NUL names no record.
    ipMatchable_ = q.DevIP.size() <= kRecIdxIPBytes && q.DevIP.find('\0') == std::string::npos;
  }

  bool Full() const { return out_.size() >= q_.MaxCount; }

  // Visits a file's records last to first; legacy applies the legacy rules.
  // The tests on the raw bytes come first and in the loop's own locals (the
  // bytes could alias any field); only a record that passes every test that
  // needs no file is turned into texts.
  void VisitFile(const std::string& file, bool legacy) {
    if (Full() || !ReadRecIdxInto(file, buffer_)) return;
    const uint8_t* base = buffer_.data();
    const int32_t kindAsked = q_.Kind;
    const double lo = dayLo_, hi = dayHi_;
    const bool dayBounded = !legacy, byDevice = legacy || !q_.DevIP.empty();
    for (size_t n = buffer_.size() / kRecIdxSize; n > 0; --n) {
      const uint8_t* rec = base + (n - 1) * kRecIdxSize;
      const uint8_t kind = rec[149];
      if (kind < 1 || kind > 2) continue;
      const double start = Get<double>(rec + 128);
      // A start on a day outside the asked ones ends the file (one no day
      // can have, NaN or infinite, is only skipped, below).
      if (dayBounded && !(start >= lo && start < hi) && std::isfinite(start)) break;
      if (kind != kindAsked || rec[151] != 0) continue;
      if (byDevice && !SameDevice(rec)) continue;
      Visit(rec, start, legacy);
      if (Full()) break;  // only a visit adds
    }
  }

  // The record's address and channel are the asked ones.
  bool SameDevice(const uint8_t* rec) const {
    if (rec[148] != q_.Chl || !ipMatchable_) return false;
    const size_t len = q_.DevIP.size();
    if (len < kRecIdxIPBytes && rec[len] != 0) return false;
    // Addresses of one site differ mostly at their end: looked at first.
    if (len > 0 && rec[len - 1] != static_cast<uint8_t>(q_.DevIP[len - 1])) return false;
    return std::memcmp(rec, q_.DevIP.data(), len) == 0;
  }

  std::vector<TRecSearchResult> Take() { return std::move(out_); }

 private:
  // A record of the asked kind and device, not marked invalid.
  void Visit(const uint8_t* rec, double start, bool legacy) {
    const double end = Get<double>(rec + 136);
    if (!std::isfinite(start) || !std::isfinite(end)) return;
    if (start < q_.From) return;
    // A recording that began after To lies outside the range, running or not.
    if (start > q_.To) return;
    if (end != 0 && DayOf(end) == toDay_ && end > q_.To) return;
    if (legacy && end > q_.To) return;
    const int32_t port = Get<int32_t>(rec + 60);
    if (q_.Port > 0 && port > 0 && q_.Port != port) return;
    const char* stored = reinterpret_cast<const char*>(rec + 64);
    storedPath_.assign(stored, strnlen(stored, kRecIdxPathBytes));
    std::string path = resolve_(storedPath_);
    const TFileInfo info = StatFile(path);
    if (!info.Exists) return;
    uint32_t size = Get<uint32_t>(rec + 144);
    if (size <= kEmptyFileBytes) {
      if (info.Size <= kEmptyFileBytes) return;
      size = Clamp32(static_cast<int64_t>(std::min<uint64_t>(info.Size, 0xffffffffu)));
    }
    if (!seen_.insert(path).second) return;
    TRecSearchResult res;
    res.Chl = rec[148];
    res.Kind = rec[149];
    res.Size = size;
    const int64_t startSecs = LocalSecondsOf(start);
    res.Start = Clamp32(startSecs);
    if (end != 0) {
      res.End = Clamp32(LocalSecondsOf(end));
    } else if (now_ - start >= kEstimateAfterDays) {
      res.End = info.HasBirth ? Clamp32(startSecs + (info.ModifiedUnix - info.BirthUnix))
                              : Clamp32(LocalOfUnix(info.ModifiedUnix));
    }
    res.Path = std::move(path);
    out_.push_back(std::move(res));
  }

  const TRecSearchQuery& q_;
  const TRecPathResolver& resolve_;
  const double now_;
  const int64_t fromDay_, toDay_;
  double dayLo_ = 0, dayHi_ = 0;
  bool ipMatchable_ = false;
  std::unordered_set<std::string> seen_;
  std::string storedPath_;   // one record's stored path, kept from record to record
  TRecIdxBuffer buffer_;     // one file's bytes, kept from file to file
  std::vector<TRecSearchResult> out_;
};

}  // namespace

std::vector<TRecSearchResult> SearchRecIdx(const std::string& indexFolder, const std::string& legacyFile,
                                           const TRecSearchQuery& query, const TRecPathResolver& resolve,
                                           double now) {
  TSearch search(query, resolve, now);
  if (query.MaxCount == 0) return {};
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(indexFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".idx") != 0) continue;
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  const int64_t fromDay = DayOf(query.From), toDay = DayOf(query.To);
  std::string folder = indexFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  for (auto it = names.rbegin(); it != names.rend() && !search.Full(); ++it) {
    int64_t day = 0;
    if (RecIdxDayOfName(*it, day) && (day < fromDay || day > toDay)) continue;
    search.VisitFile(folder + *it, false);
  }
  if (!search.Full() && !legacyFile.empty()) {
    struct stat st {};
    if (::stat(legacyFile.c_str(), &st) == 0 && S_ISREG(st.st_mode)) search.VisitFile(legacyFile, true);
  }
  return search.Take();
}
