/*
 * Implements TDbf's user store and day-file operation log, together with the date-time helpers
 * they share. Date-times are doubles counting days since 1899-12-30. DaysFromCivil and
 * CivilFromDays convert between calendar dates and day counts from 1970-01-01, and
 * kUnixEpochDateTime shifts between the two origins. The user block lives in users_ under
 * usersLock_; it is loaded at construction and replaced only after its file has been written.
 * WriteLog appends each record to the day file named from the clock's time. SearchLog lists the
 * day files, scans them newest first through ScanDayFile, and keeps the newest matches in
 * NewestHits.
 */
#include "class_Dbf.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "FileUtils.h"
#include "LogWriter.h"

namespace {

// Adding this turns a day count from 1970-01-01 into the date-time scale. For example, 1970-01-02
// 12:00 is 1 + 25569 + 0.5 = 25570.5.
constexpr double kUnixEpochDateTime = 25569.0;  // 1970-01-01 as a date-time
constexpr size_t kRecordBytes = sizeof(TLogRecord);

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Treats January and February as months of the previous year, so the leap day falls at the end
  // of the shifted year. For example, 1970-01-01 gives era 4, yoe 369, doy 306 and doe 135080.
  // Then 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  // The inverse of DaysFromCivil, using the same March-based year. The final month <= 2 test moves
  // January and February back into the following calendar year.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

bool ValidDate(int y, int m, int d) {
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

// Writes all of bytes at offset; false on any failure.
bool WriteAllAt(int fd, const char* bytes, size_t size, off_t offset) {
  // Loops because pwrite may write less than asked. A return of zero is treated as failure so the
  // loop cannot spin forever.
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// Reads up to size bytes at offset; the count read (short only at the end).
size_t ReadUpTo(int fd, char* bytes, size_t size, off_t offset) {
  size_t done = 0;
  // Stops at the first zero or error return. The caller sees a short count and decides what it
  // means.
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Closes the descriptor when it goes out of scope, so every early return in the scanners and
// writers releases it.
class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

// One search hit. Ordered by time, then by file (newer day file first) and
// by position in the file (later written first), so equal times keep the
// order of writing.
struct Hit {
  double time;
  uint32_t file;   // larger: newer day file
  uint64_t index;  // record number in its file
  TLogRecord record;
};

bool Newer(const Hit& a, const Hit& b) {
  // Used as the heap's less-than, so the heap's greatest element, at its front, is the oldest hit.
  // Sorting with it puts the newest first.
  if (a.time != b.time) return a.time > b.time;
  if (a.file != b.file) return a.file > b.file;
  return a.index > b.index;
}

// The newest max hits seen so far: a heap whose front is the oldest kept.
class NewestHits {
 public:
  explicit NewestHits(size_t max) : max_(max) { hits_.reserve(max); }
  bool Full() const { return hits_.size() >= max_; }
  double OldestTime() const { return hits_.front().time; }
  // When the store is full, a hit that is not newer than the oldest kept is dropped before any
  // copy. Otherwise the oldest is popped to make room, so the size never exceeds max.
  void Offer(double time, uint32_t file, uint64_t index, const char* bytes) {
    Hit hit{time, file, index, {}};
    if (Full()) {
      if (!Newer(hit, hits_.front())) return;
      std::pop_heap(hits_.begin(), hits_.end(), Newer);
      hits_.pop_back();
    }
    std::memcpy(&hit.record, bytes, kRecordBytes);
    hits_.push_back(hit);
    std::push_heap(hits_.begin(), hits_.end(), Newer);
  }
  // Newest first.
  std::vector<Hit> Take() {
    // Sorting with Newer as less-than orders the hits newest first. The moved-from vector leaves
    // the store empty.
    std::sort(hits_.begin(), hits_.end(), Newer);
    return std::move(hits_);
  }

 private:
  size_t max_;
  std::vector<Hit> hits_;
};

// Reads every whole record of one day file (a partial tail is ignored) and
// offers those inside the window. The whole file is read: a clock set back
// leaves records out of time order, so an old record does not mean that
// nothing newer follows before it.
void ScanDayFile(const std::string& path, uint32_t fileRank, uint8_t kind, double endTime, double startTime,
                 std::vector<char>& buffer, NewestHits& hits) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // a file that cannot be opened is skipped
  FileCloser closer(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Integer division ignores a torn tail shorter than one record.
  const uint64_t records = static_cast<uint64_t>(st.st_size) / kRecordBytes;
  uint64_t index = 0;
  while (index < records) {
    // At most one buffer of whole records is read per pass, so memory stays at the buffer size
    // whatever the file size.
    const uint64_t want = std::min<uint64_t>(records - index, buffer.size() / kRecordBytes);
    const size_t got =
        ReadUpTo(fd, buffer.data(), static_cast<size_t>(want * kRecordBytes), static_cast<off_t>(index * kRecordBytes));
    const size_t whole = got / kRecordBytes;
    for (size_t i = 0; i < whole; ++i) {
      const char* rec = buffer.data() + i * kRecordBytes;
      double time;
      // The fields are copied out with memcpy rather than by casting rec, because the buffer gives
      // no alignment for TLogRecord.
      std::memcpy(&time, rec + offsetof(TLogRecord, Time), sizeof time);
      if (!(time >= startTime && time <= endTime)) continue;  // NaN is never inside
      if (kind != 0) {
        int32_t recKind;
        std::memcpy(&recKind, rec + offsetof(TLogRecord, Kind), sizeof recKind);
        if (recKind != kind) continue;
      }
      // index + i is the record's position in the file. Among equal times and files, a later
      // position ranks newer.
      hits.Offer(time, fileRank, index + i, rec);
    }
    // A short read means the file ended early. The records already read were offered, and the rest
    // is not waited for.
    if (whole < want) break;  // the file shrank meanwhile
    index += whole;
  }
}

}  // namespace

namespace vz {

double EncodeLocalDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  // Rejects any field out of range, including 23:59:60 and February 30, by returning NaN.
  // LogDayFileName then turns that NaN into an empty name.
  if (!ValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999) {
    return std::nan("");
  }
  const int64_t ms = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
  return static_cast<double>(DaysFromCivil(year, month, day)) + kUnixEpochDateTime +
         static_cast<double>(ms) / 86400000.0;
}

double LocalDateTimeNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  // A leap second of 60 is clamped to 59, because EncodeLocalDateTime would reject it and yield
  // NaN. The nanoseconds are truncated to whole milliseconds.
  return EncodeLocalDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             std::min(local.tm_sec, 59), static_cast<int>(ts.tv_nsec / 1000000));
}

std::string LogDayFileName(double dateTime) {
  if (!std::isfinite(dateTime)) return "";
  // floor takes the calendar day. For example, 25570.5 gives day 1, which becomes 1970-01-02 and
  // the name "19700102.log". The range test keeps the four-digit year format valid.
  const double day = std::floor(dateTime) - kUnixEpochDateTime;
  if (day < static_cast<double>(DaysFromCivil(1, 1, 1)) || day > static_cast<double>(DaysFromCivil(9999, 12, 31))) {
    return "";
  }
  int y, m, d;
  CivilFromDays(static_cast<int64_t>(day), y, m, d);
  char name[32];
  std::snprintf(name, sizeof name, "%04d%02d%02d.log", y, m, d);
  return name;
}

bool ParseLogDayFileName(std::string_view fileName, double& dayStart) {
  // Accepts only eight digits plus ".log", and then only a real date. This means "20230230.log"
  // and other names in the folder are ignored by SearchLog.
  if (fileName.size() != 12 || fileName.substr(8) != ".log") return false;
  int digits[8];
  for (size_t i = 0; i < 8; ++i) {
    if (fileName[i] < '0' || fileName[i] > '9') return false;
    digits[i] = fileName[i] - '0';
  }
  const int y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const int m = digits[4] * 10 + digits[5];
  const int d = digits[6] * 10 + digits[7];
  if (!ValidDate(y, m, d)) return false;
  dayStart = static_cast<double>(DaysFromCivil(y, m, d)) + kUnixEpochDateTime;
  return true;
}

}  // namespace vz

// Paths are fixed here for the object's lifetime. A missing log folder is only logged, since
// WriteLog retries creating it.
TDbf::TDbf(std::string folder, std::string logFolder, TClock clock)
    : userFile_(vz::WithTrailingSlash(std::move(folder)) + kUserFileName),
      logFolder_(vz::WithTrailingSlash(std::move(logFolder))),
      clock_(clock ? std::move(clock) : TClock(&vz::LocalDateTimeNow)) {
  if (!vz::ForceDir(logFolder_)) vz::WriteLog("Dbf: the log folder " + logFolder_ + " cannot be created");
  OpenUsers();
}

TUserBlock TDbf::DefaultUsers() {
  TUserBlock block;
  block.Count = 1;
  block.Users[0].UserGroup = 0;
  block.Users[0].Authority = 2147483647;
  SetTextField(block.Users[0].UserName, TUserEntry::kUserNameBytes, "admin");
  SetTextField(block.Users[0].Password, TUserEntry::kPasswordBytes, "qmvtx");
  return block;
}

bool TDbf::ReadUserFile(TUserBlock& block) const {
  // Starts from a zeroed block, so a short read leaves zeros rather than stale bytes.
  block = TUserBlock{};
  const int fd = ::open(userFile_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file returns false, which makes OpenUsers write the default file. Every other
    // failure returns true with defaults in memory, so an unreadable file is not overwritten.
    if (errno == ENOENT) return false;
    vz::WriteLog("Dbf: " + userFile_ + " cannot be read (" + std::strerror(errno) + "), the default users are used");
    block = DefaultUsers();
    return true;
  }
  FileCloser closer(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    vz::WriteLog("Dbf: " + userFile_ + " is no regular file, the default users are used");
    block = DefaultUsers();
    return true;
  }
  // The permission repair is logged only when fchmod succeeds. A failed attempt goes on silently.
  if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) == 0) {
    vz::WriteLog("Dbf: " + userFile_ + " was readable by others, now 0600");
  }
  char* bytes = reinterpret_cast<char*>(&block);
  const size_t got = ReadUpTo(fd, bytes, sizeof block, 0);
  if (static_cast<uint64_t>(st.st_size) > sizeof block) {
    vz::WriteLogF("Dbf: %s holds %lld bytes, only the first %zu are used", userFile_.c_str(),
                  static_cast<long long>(st.st_size), sizeof block);
  }
  // Too few bytes even for the count field, so no entry can be trusted.
  if (got < sizeof block.Count) {
    vz::WriteLogF("Dbf: %s holds only %zu bytes, the default users are used", userFile_.c_str(), got);
    block = DefaultUsers();
    return true;
  }
  const int32_t count = block.Count;
  if (count < 1 || count > TUserBlock::kMaxUsers) {
    vz::WriteLogF("Dbf: %s counts %d users (1..%d allowed), the default users are used", userFile_.c_str(),
                  static_cast<int>(count), TUserBlock::kMaxUsers);
    block = DefaultUsers();
    return true;
  }
  // An entry cut short by the end of the file is no entry: zero what is left
  // of it, and count only the whole ones.
  const size_t whole = (got - sizeof block.Count) / sizeof(TUserEntry);
  const size_t wholeEnd = sizeof block.Count + whole * sizeof(TUserEntry);
  std::memset(bytes + wholeEnd, 0, sizeof block - wholeEnd);
  if (static_cast<size_t>(count) > whole) {
    vz::WriteLogF("Dbf: %s counts %d users but holds %zu whole entries", userFile_.c_str(), static_cast<int>(count),
                  whole);
    if (whole == 0) {
      block = DefaultUsers();
      return true;
    }
    block.Count = static_cast<int32_t>(whole);
  }
  return true;
}

void TDbf::OpenUsers() {
  TUserBlock block;
  // Only a missing file is written anew. The block is then published under the lock.
  if (!ReadUserFile(block)) {
    block = DefaultUsers();
    WriteUserFile(block);
  }
  std::lock_guard<std::mutex> guard(usersLock_);
  users_ = block;
}

bool TDbf::WriteUserFile(const TUserBlock& block) const {
  const std::string_view bytes(reinterpret_cast<const char*>(&block), sizeof block);
  // A failed write leaves the old file in place. Callers keep their in-memory block unchanged when
  // this returns false.
  if (vz::WriteFileAtomic(userFile_, bytes, 0600)) return true;
  vz::WriteLog("Dbf: " + userFile_ + " cannot be written, it keeps its former content");
  return false;
}

bool TDbf::LoadUsersInto(TUserBlock& block) const {
  // Reads the file fresh and does not touch users_, so what it returns can differ from Users() if
  // the file changed on disk.
  if (!ReadUserFile(block)) block = DefaultUsers();
  return true;
}

bool TDbf::SaveUsersFrom(const TUserBlock& block) {
  if (block.Count < 1 || block.Count > TUserBlock::kMaxUsers) {
    vz::WriteLogF("Dbf: a user block counting %d users is not saved", static_cast<int>(block.Count));
    return false;
  }
  // The lock spans the file write, so two saves cannot leave the file and users_ holding different
  // blocks.
  std::lock_guard<std::mutex> guard(usersLock_);
  if (!WriteUserFile(block)) return false;
  users_ = block;
  return true;
}

TUserBlock TDbf::Users() const {
  std::lock_guard<std::mutex> guard(usersLock_);
  return users_;
}

int TDbf::FindUser(std::string_view userName, std::string_view password) const {
  if (userName.empty()) return -1;
  // Count is clamped so a bad in-memory count cannot index past Users.
  const int count = std::clamp<int>(users_.Count, 0, TUserBlock::kMaxUsers);
  for (int i = 0; i < count; ++i) {
    const TUserEntry& e = users_.Users[i];
    // The comparison is exact, so names and passwords differing only in case do not match. A
    // zeroed slot has an empty name and never matches, because an empty userName returned early.
    if (e.UserNameView() == userName && e.PasswordView() == password) return i;
  }
  return -1;
}

bool TDbf::CheckUser(std::string_view userName, std::string_view password, int32_t& userGroup,
                     int32_t& authority) const {
  std::lock_guard<std::mutex> guard(usersLock_);
  const int i = FindUser(userName, password);
  userGroup = i >= 0 ? users_.Users[i].UserGroup : 0;
  authority = i >= 0 ? users_.Users[i].Authority : 0;
  return i >= 0;
}

int32_t TDbf::ChangePassword(std::string_view userName, std::string_view oldPassword, std::string_view newPassword1,
                             std::string_view newPassword2) {
  std::lock_guard<std::mutex> guard(usersLock_);
  const int i = FindUser(userName, oldPassword);
  // The checks run in the dialog's order: a wrong old password is reported before any fault in the
  // new one.
  if (i < 0) return kPsdOldWrong;
  if (newPassword1.empty()) return kPsdEmpty;
  if (newPassword1 != newPassword2) return kPsdMismatch;
  // Cutting would store a password nobody typed; a NUL would end it early.
  if (newPassword1.size() > TUserEntry::kPasswordBytes || newPassword1.find('\0') != std::string_view::npos) {
    vz::WriteLog("Dbf: a new password that does not fit its 20-byte field is refused");
    return kPsdTooLong;
  }
  // The change is made on a copy and published only after the file holds it, so a failed write
  // leaves both unchanged.
  TUserBlock next = users_;
  SetTextField(next.Users[i].Password, TUserEntry::kPasswordBytes, newPassword1);
  if (!WriteUserFile(next)) return kPsdNotSaved;
  users_ = next;
  return kPsdChanged;
}

bool TDbf::WriteLog(uint8_t kind, std::string_view user, std::string_view text) {
  TLogRecord record;
  record.Kind = kind;
  record.SetUserName(user);
  record.SetText(text);

  std::lock_guard<TSyncLock> guard(logLock_);
  // The time is taken under the lock, so this process appends in time order.
  record.Time = clock_();
  // An empty name means the clock gave NaN or an out-of-range date.
  const std::string name = vz::LogDayFileName(record.Time);
  if (name.empty()) {
    vz::WriteLog("Dbf: the clock gives no valid date, a log entry is lost");
    return false;
  }
  const std::string path = logFolder_ + name;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // When the open fails because the folder is missing, for example after it was removed, the
  // folder is recreated and the open is tried once more.
  if (fd < 0 && errno == ENOENT && vz::ForceDir(logFolder_))
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  FileCloser closer(fd);
  // Other processes' writers of the same day file wait; readers do not.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A torn tail (a crash or a full disk during an earlier append) is padded
  // with zeros to the next record boundary: its bytes stay, and this record
  // starts whole where readers expect one.
  const size_t pad = (kRecordBytes - static_cast<size_t>(st.st_size) % kRecordBytes) % kRecordBytes;
  // Twice the record size is enough, because pad is always below kRecordBytes.
  char bytes[2 * kRecordBytes] = {};
  std::memcpy(bytes + pad, &record, kRecordBytes);
  return WriteAllAt(fd, bytes, pad + kRecordBytes, st.st_size);
}

bool TDbf::SearchLog(TLogLst& result, uint8_t kind, double endTime, double startTime) const {
  result.Clear();
  struct DayFile {
    std::string name;
    double dayStart;
  };
  std::vector<DayFile> files;
  // An unreadable folder simply yields no files and an empty result.
  if (DIR* dir = ::opendir(logFolder_.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      double dayStart;
      if (vz::ParseLogDayFileName(entry->d_name, dayStart)) files.push_back({entry->d_name, dayStart});
    }
    ::closedir(dir);
  }
  // Directory order is arbitrary: newest day first, by name.
  std::sort(files.begin(), files.end(), [](const DayFile& a, const DayFile& b) { return a.name > b.name; });

  NewestHits hits(kMaxSearchResults);
  std::vector<char> buffer(4096 * kRecordBytes);
  // Ranks count down from the newest name, so a newer file has the larger rank, as Newer expects.
  uint32_t rank = static_cast<uint32_t>(files.size());
  for (const DayFile& file : files) {
    --rank;
    // The writer files every record under the day of its time, so a day file
    // holds times of its own day only.
    const double dayEnd = file.dayStart + 1.0;
    // The files run newest first. A day starting after endTime is skipped, and the first day
    // ending at or before startTime stops the walk, since every later file is older still.
    if (file.dayStart > endTime) continue;
    if (dayEnd <= startTime) break;
    // Once the store is full, every record of this or any older day is older than the oldest kept,
    // so none could enter.
    if (hits.Full() && dayEnd <= hits.OldestTime()) break;
    ScanDayFile(logFolder_ + file.name, rank, kind, endTime, startTime, buffer, hits);
  }
  // Each kept record is copied into its own TLogRecord owned by result, newest first.
  for (Hit& hit : hits.Take()) result.Add(std::make_unique<TLogRecord>(hit.record));
  return true;
}
