#pragma once
// TLogRecord: one entry of the operation log, exactly as it lies in a day
// file (112 bytes, little-endian); TLogLst: the result list of a log search,
// which owns its records.
//
// A record read from a file is untrusted: its text fields may fill their
// whole width without a terminator, so they are read only through UserNameView()
// and TextView(), which never look past the field. The record is packed (Time
// lies at offset 4): read its members by value, never bind a reference or a
// pointer to them.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "the log and user files are little-endian and mapped directly");

#pragma pack(push, 1)
struct TLogRecord {
  static constexpr size_t kUserNameBytes = 20;
  static constexpr size_t kTextBytes = 80;

  int32_t Kind = 0;   // 1 operator actions, program start/stop; 2 alarms, system changes
  double Time = 0.0;  // local date-time of the write (days since 1899-12-30)
  char UserName[kUserNameBytes] = {};  // NUL-padded; a full field has no terminator
  char Text[kTextBytes] = {};          // NUL-padded like UserName

  std::string_view UserNameView() const { return FieldView(UserName, sizeof UserName); }
  std::string_view TextView() const { return FieldView(Text, sizeof Text); }
  // Stores value cut to the field at a UTF-8 character boundary, NUL-padded.
  void SetUserName(std::string_view value);
  void SetText(std::string_view value);

  // The bytes of a NUL-padded field up to its first NUL or its end.
  static std::string_view FieldView(const char* field, size_t size);
};
#pragma pack(pop)

static_assert(sizeof(TLogRecord) == 112, "a log record is 112 bytes on disk");
static_assert(offsetof(TLogRecord, Time) == 4 && offsetof(TLogRecord, UserName) == 12 &&
              offsetof(TLogRecord, Text) == 32);

// Copies value into a NUL-padded field of size bytes, cut at a UTF-8
// character boundary so the field never ends in half a character.
void SetTextField(char* field, size_t size, std::string_view value);

class TLogLst {
 public:
  TLogLst() = default;
  TLogLst(const TLogLst&) = delete;
  TLogLst& operator=(const TLogLst&) = delete;
  TLogLst(TLogLst&&) = default;
  TLogLst& operator=(TLogLst&&) = default;

  int Count() const { return static_cast<int>(items_.size()); }
  // Null for an index outside 0 .. Count() - 1. Owned by the list, valid
  // until Clear() or the list's end.
  const TLogRecord* Get(int index) const;
  // Takes the record and answers its index. A record already in the list is
  // not added a second time (its index is answered; the list keeps owning it).
  // A null record is refused with -1.
  int Add(std::unique_ptr<TLogRecord> record);
  // Frees every record.
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TLogRecord>> items_;
};
