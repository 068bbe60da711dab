/*
 * Packs and unpacks the 152-byte index records, maps date-times to daily file names and back, and
 * reads and writes records in index files. Every file function opens through TLockedFd, so the
 * flock lasts exactly as long as the descriptor: writers take it exclusive, readers shared.
 * AppendRecIdx, ReadRecIdxAt and RewriteRecIdxImpl work on one record at a multiple of 152.
 * ReadRecIdxInto and ReadAllRecIdx read every whole record at once. Day names go through
 * CivilFromDays and DaysFromCivil on days since 1970, shifted by kUnixEpochDay to the date-time
 * scale.
 */
#include "RecIdx.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

// Fields are copied in native byte order, so a big-endian build would write a different layout;
// the build stops instead.
static_assert(std::endian::native == std::endian::little, "index records are little-endian");

namespace {

constexpr double kUnixEpochDay = 25569.0;  // 1970-01-01 as a date-time

template <typename T>
void Put(uint8_t* at, T value) {
  // memcpy is used because offsets such as 60 and 144 may not be aligned for the type.
  std::memcpy(at, &value, sizeof value);
}
template <typename T>
T Get(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// An open file descriptor holding an flock; released and closed at scope end.
class TLockedFd {
 public:
  TLockedFd(const std::string& file, int flags, int lock) {
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of child processes. The mode 0644
    // only matters when O_CREAT creates the file.
    fd_ = ::open(file.c_str(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    // Blocks until the lock is granted and retries after signals. Any other error closes the
    // descriptor and leaves fd_ at -1, which every caller tests.
    while (::flock(fd_, lock) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~TLockedFd() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  TLockedFd(const TLockedFd&) = delete;
  TLockedFd& operator=(const TLockedFd&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

bool PreadAll(int fd, uint8_t* buf, size_t n, uint64_t pos) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, buf + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0 && errno == EINTR) continue;
    // End of file before n bytes counts as failure, so a record cut short reads as missing.
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

bool PwriteAll(int fd, const uint8_t* buf, size_t n, uint64_t pos) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pwrite(fd, buf + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

// Days since 1970-01-01 -> civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
  // Counts from March 1 of year 0 so the leap day ends each year, in 400-year eras of 146097 days.
  // For negative z the era is rounded down. Example: z 0 gives doy 306 and mp 10, which is
  // 1970-01-01.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
  // January and February count as months 11 and 12 of the previous year, mirroring CivilFromDays.
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

bool PackRecIdx(const TRecIdx& r, uint8_t out[kRecIdxSize]) {
  // One byte must stay free for the NUL: a 59-character address fits, a 60-character one is
  // refused.
  if (r.DevIP.size() >= kRecIdxIPBytes || r.Path.size() >= kRecIdxPathBytes) return false;
  // An embedded NUL would make the text read back shorter.
  if (r.DevIP.find('\0') != std::string::npos || r.Path.find('\0') != std::string::npos) return false;
  // Zero-filling provides the terminators, the padding and reserved byte 150.
  std::memset(out, 0, kRecIdxSize);
  std::memcpy(out, r.DevIP.data(), r.DevIP.size());
  Put<int32_t>(out + 60, r.Port);
  std::memcpy(out + 64, r.Path.data(), r.Path.size());
  Put<double>(out + 128, r.Start);
  Put<double>(out + 136, r.End);
  Put<uint32_t>(out + 144, r.Size);
  out[148] = r.Chl;
  out[149] = r.Kind;
  out[151] = r.Invalid;
  return true;
}

TRecIdx UnpackRecIdx(const uint8_t in[kRecIdxSize]) {
  TRecIdx r;
  const char* ip = reinterpret_cast<const char*>(in);
  r.DevIP.assign(ip, strnlen(ip, kRecIdxIPBytes));
  r.Port = Get<int32_t>(in + 60);
  const char* path = reinterpret_cast<const char*>(in + 64);
  r.Path.assign(path, strnlen(path, kRecIdxPathBytes));
  r.Start = Get<double>(in + 128);
  r.End = Get<double>(in + 136);
  r.Size = Get<uint32_t>(in + 144);
  r.Chl = in[148];
  r.Kind = in[149];
  r.Invalid = in[151];
  return r;
}

int64_t LocalSecondsOf(double dateTime) {
  // NaN or infinity gives 0 instead of an undefined conversion.
  if (!std::isfinite(dateTime)) return 0;
  // Example: 25570.5 gives 1.5 days, that is 129600 seconds.
  return static_cast<int64_t>(std::llround((dateTime - kUnixEpochDay) * 86400.0));
}

double DateTimeOfLocal(int64_t localSeconds) { return static_cast<double>(localSeconds) / 86400.0 + kUnixEpochDay; }

std::string RecIdxDayName(double dateTime) {
  const int64_t secs = LocalSecondsOf(dateTime);
  // Rounds toward the earlier day, so second -1 falls on day -1, 1969-12-31.
  const int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  int y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(days, y, m, d);
  char name[32];
  std::snprintf(name, sizeof name, "%04d%02u%02u.idx", y, m, d);
  return name;
}

bool RecIdxDayOfName(std::string_view name, int64_t& day) {
  if (name.size() != 12 || name.substr(8) != ".idx") return false;
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (name[static_cast<size_t>(i)] < '0' || name[static_cast<size_t>(i)] > '9') return false;
    v[i] = name[static_cast<size_t>(i)] - '0';
  }
  const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  const unsigned m = static_cast<unsigned>(v[4] * 10 + v[5]), d = static_cast<unsigned>(v[6] * 10 + v[7]);
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  // Adding kUnixEpochDay turns days since 1970 into the integer date-time of that day.
  day = DaysFromCivil(y, m, d) + static_cast<int64_t>(kUnixEpochDay);
  return true;
}

bool AppendRecIdx(const std::string& file, const TRecIdx& r, uint64_t& pos) {
  uint8_t bytes[kRecIdxSize];
  if (!PackRecIdx(r, bytes)) return false;
  TLockedFd f(file, O_RDWR | O_CREAT, LOCK_EX);
  if (f.fd() < 0) return false;
  struct stat st {};
  // The size is read under the exclusive lock, so concurrent appenders pick distinct positions.
  if (::fstat(f.fd(), &st) != 0) return false;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // Rounds up to a whole record: a size of 310 gives 456, leaving the 6 torn bytes alone; 304
  // stays 304.
  pos = (size + kRecIdxSize - 1) / kRecIdxSize * kRecIdxSize;
  return PwriteAll(f.fd(), bytes, kRecIdxSize, pos);
}

bool ReadRecIdxAt(const std::string& file, uint64_t pos, TRecIdx& out) {
  if (pos % kRecIdxSize != 0) return false;
  TLockedFd f(file, O_RDONLY, LOCK_SH);
  if (f.fd() < 0) return false;
  uint8_t bytes[kRecIdxSize];
  if (!PreadAll(f.fd(), bytes, kRecIdxSize, pos)) return false;
  out = UnpackRecIdx(bytes);
  return true;
}

bool RewriteRecIdxImpl(const std::string& file, uint64_t pos, const TRecIdx& r,
                       bool (*check)(const TRecIdx&, const void*), const void* ctx) {
  uint8_t bytes[kRecIdxSize];
  if (pos % kRecIdxSize != 0 || !PackRecIdx(r, bytes)) return false;
  // Has no O_CREAT, so rewriting a missing file fails.
  TLockedFd f(file, O_RDWR, LOCK_EX);
  if (f.fd() < 0) return false;
  uint8_t stored[kRecIdxSize];
  if (!PreadAll(f.fd(), stored, kRecIdxSize, pos)) return false;
  // The check and the write happen under one lock, so no other writer changes the record in
  // between.
  if (!check(UnpackRecIdx(stored), ctx)) return false;
  return PwriteAll(f.fd(), bytes, kRecIdxSize, pos);
}

uint8_t* TRecIdxBuffer::Room(size_t n) {
  // The buffer only grows. Growing drops the old bytes and resets the size; a smaller request
  // reuses the memory.
  if (n > capacity_) {
    data_ = std::make_unique_for_overwrite<uint8_t[]>(n);  // not cleared
    capacity_ = n;
    size_ = 0;
  }
  return data_.get();
}

bool ReadRecIdxInto(const std::string& file, TRecIdxBuffer& buffer) {
  // Cleared first, so every failure leaves an empty buffer.
  buffer.SetSize(0);
  TLockedFd f(file, O_RDONLY, LOCK_SH);
  if (f.fd() < 0) return false;
  struct stat st {};
  if (::fstat(f.fd(), &st) != 0) return false;
  // A negative size counts as 0; 310 bytes round down to 304.
  const size_t want = static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) / kRecIdxSize * kRecIdxSize;
  uint8_t* data = buffer.Room(want);
  size_t done = 0;
  while (done < want) {
    const ssize_t n = ::pread(f.fd(), data + done, want - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A file that shrank after fstat stops the loop, and only the whole records read so far are
    // kept.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  buffer.SetSize(done / kRecIdxSize * kRecIdxSize);
  return true;
}

std::vector<TRecIdxAt> ReadAllRecIdx(const std::string& file) {
  TRecIdxBuffer bytes;
  std::vector<TRecIdxAt> out;
  if (!ReadRecIdxInto(file, bytes)) return out;
  out.reserve(bytes.size() / kRecIdxSize);
  // The buffer starts at file offset 0, so p is each record's position in the file.
  for (size_t p = 0; p + kRecIdxSize <= bytes.size(); p += kRecIdxSize) out.push_back({p, UnpackRecIdx(bytes.data() + p)});
  return out;
}
