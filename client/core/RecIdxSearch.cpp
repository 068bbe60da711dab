#include "RecIdxSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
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

class TSearch {
 public:
  TSearch(const TRecSearchQuery& q, const TRecPathResolver& resolve, double now)
      : q_(q), resolve_(resolve), now_(now), fromDay_(DayOf(q.From)), toDay_(DayOf(q.To)) {}

  bool Full() const { return out_.size() >= q_.MaxCount; }

  // Visits a file's records last to first; legacy applies the legacy rules.
  // The cheap tests run on the raw bytes; only records that pass them are unpacked.
  void VisitFile(const std::string& file, bool legacy) {
    ReadRecIdxInto(file, buffer_);
    const uint8_t* base = buffer_.data();
    for (size_t n = buffer_.size() / kRecIdxSize; n > 0 && !Full(); --n) {
      const uint8_t* rec = base + (n - 1) * kRecIdxSize;
      const uint8_t kind = rec[149];
      if (kind < 1 || kind > 2) continue;
      double start;
      std::memcpy(&start, rec + 128, sizeof start);
      if (!legacy && std::isfinite(start)) {
        const int64_t day = DayOf(start);
        if (day < fromDay_ || day > toDay_) break;
      }
      if (kind != q_.Kind || rec[151] != 0) continue;
      if ((legacy || !q_.DevIP.empty()) && !SameDevice(rec)) continue;
      Visit(UnpackRecIdx(rec), legacy);
    }
  }

  // The record's address and channel are the asked ones.
  bool SameDevice(const uint8_t* rec) const {
    if (rec[148] != q_.Chl) return false;
    const char* ip = reinterpret_cast<const char*>(rec);
    const size_t len = strnlen(ip, kRecIdxIPBytes);
    return len == q_.DevIP.size() && std::memcmp(ip, q_.DevIP.data(), len) == 0;
  }

  std::vector<TRecSearchResult> Take() { return std::move(out_); }

 private:
  void Visit(const TRecIdx& r, bool legacy) {
    if (r.Invalid != 0) return;
    if (!std::isfinite(r.Start) || !std::isfinite(r.End)) return;
    if (r.Start < q_.From) return;
    // A recording that began after To lies outside the range, running or not.
    if (r.Start > q_.To) return;
    if (r.End != 0 && DayOf(r.End) == toDay_ && r.End > q_.To) return;
    if (legacy && r.End > q_.To) return;
    if (legacy || !q_.DevIP.empty()) {
      if (r.DevIP != q_.DevIP || r.Chl != q_.Chl) return;
    }
    if (q_.Port > 0 && r.Port > 0 && q_.Port != r.Port) return;
    if (r.Kind != q_.Kind) return;
    const std::string path = resolve_(r.Path);
    const TFileInfo info = StatFile(path);
    if (!info.Exists) return;
    uint32_t size = r.Size;
    if (size <= kEmptyFileBytes) {
      if (info.Size <= kEmptyFileBytes) return;
      size = Clamp32(static_cast<int64_t>(std::min<uint64_t>(info.Size, 0xffffffffu)));
    }
    if (!seen_.insert(path).second) return;
    TRecSearchResult res;
    res.Path = path;
    res.Chl = r.Chl;
    res.Kind = r.Kind;
    res.Size = size;
    const int64_t start = LocalSecondsOf(r.Start);
    res.Start = Clamp32(start);
    if (r.End != 0) {
      res.End = Clamp32(LocalSecondsOf(r.End));
    } else if (now_ - r.Start >= kEstimateAfterDays) {
      res.End = info.HasBirth ? Clamp32(start + (info.ModifiedUnix - info.BirthUnix))
                              : Clamp32(LocalOfUnix(info.ModifiedUnix));
    }
    out_.push_back(std::move(res));
  }

  const TRecSearchQuery& q_;
  const TRecPathResolver& resolve_;
  const double now_;
  const int64_t fromDay_, toDay_;
  std::unordered_set<std::string> seen_;
  std::vector<uint8_t> buffer_;  // one file's bytes, kept from file to file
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
