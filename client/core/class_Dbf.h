#pragma once
// TDbf: the client's operators (the user file "db.dat") and its operation log
// (one file of 112-byte TLogRecords per local day, "yyyymmdd.log").
//
// User file: exactly 4804 bytes, little-endian: the count of users in use
// (1..100) and 100 entries of 48 bytes (group, authority, name, password;
// names and passwords NUL-padded, a full field without terminator). It holds
// passwords, so it is written 0600, always whole, through a temporary file
// renamed over the old one. Whatever is read from it is checked: a count
// outside 1..100, or a file too short for its count, gives a clear log line
// and the default content (or the entries that are whole); nothing beyond
// 4804 bytes is read.
//
// Log files: appended under the store's lock and an exclusive flock (other
// processes' writers wait), always at a whole record: a torn tail left by a
// crash or a full disk is padded with zeros up to the next record boundary,
// so no byte of it and no whole record is lost. Readers take no lock, ignore
// a partial tail, visit the day files in explicitly sorted name order and
// read each day file whole, so records out of time order (a clock set back)
// are still found; the result is the 100 newest matching records, newest
// first.
//
// Threads: WriteLog from any thread (logLock_). SearchLog from any thread,
// without a lock (it only reads files). User operations are meant for the GUI
// thread; usersLock_ guards the block anyway.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "SyncLock.h"
#include "class_LogLst.h"

#pragma pack(push, 1)
struct TUserEntry {
  static constexpr size_t kUserNameBytes = 20;
  static constexpr size_t kPasswordBytes = 20;

  int32_t UserGroup = 0;  // 0 full rights; higher numbers fewer rights
  int32_t Authority = 0;
  char UserName[kUserNameBytes] = {};  // NUL-padded; a full field has no terminator
  char Password[kPasswordBytes] = {};

  std::string_view UserNameView() const { return TLogRecord::FieldView(UserName, sizeof UserName); }
  std::string_view PasswordView() const { return TLogRecord::FieldView(Password, sizeof Password); }
};

struct TUserBlock {
  static constexpr int kMaxUsers = 100;
  int32_t Count = 0;  // users in use, 1..kMaxUsers in a valid block
  TUserEntry Users[kMaxUsers] = {};
};
#pragma pack(pop)

static_assert(sizeof(TUserEntry) == 48 && offsetof(TUserEntry, UserName) == 8 && offsetof(TUserEntry, Password) == 28);
static_assert(sizeof(TUserBlock) == 4804, "db.dat is exactly 4804 bytes");

class TDbf {
 public:
  // Local wall-clock date-time now (days since 1899-12-30); replaceable so
  // tests can place writes on either side of midnight.
  using TClock = std::function<double()>;

  // Results of ChangePassword. 0, -1, -2 and -3 are the dialog's table; -4
  // and -5 are refusals the dialog cannot cause with its limited edits.
  static constexpr int32_t kPsdChanged = 0;
  static constexpr int32_t kPsdOldWrong = -1;    // name and old password do not match
  static constexpr int32_t kPsdMismatch = -2;    // the two new passwords differ
  static constexpr int32_t kPsdEmpty = -3;       // the new password is empty
  static constexpr int32_t kPsdTooLong = -4;     // more than 20 bytes of UTF-8: refused, never cut
  static constexpr int32_t kPsdNotSaved = -5;    // the user file could not be written; nothing changed

  static constexpr const char* kUserFileName = "db.dat";
  static constexpr int kMaxSearchResults = 100;

  // folder holds "db.dat", logFolder the day files; both "/"-ended or not.
  // The log folder is created when missing; the users are opened at once (a
  // missing user file is written with the default content). clock defaults
  // to the system's local clock.
  TDbf(std::string folder, std::string logFolder, TClock clock = {});
  TDbf(const TDbf&) = delete;
  TDbf& operator=(const TDbf&) = delete;

  const std::string& UserFilePath() const { return userFile_; }
  const std::string& LogFolder() const { return logFolder_; }

  // The whole block as the user file holds it (validated, see above); true.
  bool LoadUsersInto(TUserBlock& block) const;
  // Makes block the store's block and writes the user file. False, with
  // nothing changed, for a block whose count is outside 1..100 or when the
  // file cannot be written.
  bool SaveUsersFrom(const TUserBlock& block);
  // A copy of the in-memory block.
  TUserBlock Users() const;

  // The first entry in use whose name and password equal the given ones
  // exactly gives true with its group and authority; else false with both 0.
  // An empty user name never matches (a zeroed slot is no account).
  bool CheckUser(std::string_view userName, std::string_view password, int32_t& userGroup,
                 int32_t& authority) const;
  // One of the kPsd* results; on kPsdChanged the user file holds the new
  // password of the first entry matching name and old password.
  int32_t ChangePassword(std::string_view userName, std::string_view oldPassword, std::string_view newPassword1,
                         std::string_view newPassword2);

  // Appends a record (kind, now, user and text cut to 20 and 80 bytes at a
  // character boundary) to the day file of now. False when the file cannot
  // be opened or written. Any thread.
  bool WriteLog(uint8_t kind, std::string_view user, std::string_view text);
  // Fills result (cleared first) with the at most 100 newest records whose
  // time lies in [startTime, endTime] and whose kind equals kind (0: any),
  // newest first (equal times: the later written first). Only files named
  // "yyyymmdd.log" are read. True.
  bool SearchLog(TLogLst& result, uint8_t kind, double endTime, double startTime) const;

  // The default content: one user, "admin"/"qmvtx", group 0, authority
  // 2147483647.
  static TUserBlock DefaultUsers();

 private:
  void OpenUsers();
  // Reads and validates the user file; false when it is missing.
  bool ReadUserFile(TUserBlock& block) const;
  // The whole block, 0600, through a temporary file; false with a log line.
  bool WriteUserFile(const TUserBlock& block) const;
  // Index of the first entry matching, -1 for none. Caller holds usersLock_.
  int FindUser(std::string_view userName, std::string_view password) const;

  const std::string userFile_;
  const std::string logFolder_;  // "/"-ended
  const TClock clock_;

  mutable std::mutex usersLock_;
  TUserBlock users_;  // guarded by usersLock_

  TSyncLock logLock_;  // serialises the writers of log files in this process
};

namespace vz {

// Local date-time now: days since 1899-12-30 plus the time of day, to the
// millisecond.
double LocalDateTimeNow();
// The date-time of a local calendar reading; NaN for an invalid one.
double EncodeLocalDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                           int millisecond = 0);
// "yyyymmdd.log" of the day a date-time falls on; "" for NaN, infinities and
// days outside the years 1..9999.
std::string LogDayFileName(double dateTime);
// The date-time of 00:00 of the day a file "yyyymmdd.log" is named after;
// false for any other name.
bool ParseLogDayFileName(std::string_view fileName, double& dayStart);

}  // namespace vz
