#pragma once
// One record of the recording index, 152 bytes, little-endian:
//   0    60  device address, NUL-terminated, zero-filled
//   60    4  data port, int32
//   64   64  recording file, NUL-terminated, zero-filled: the path relative
//            to its storage slot ("C:/Rec/10.0.0.5_7000/20240102_130405_0.av")
//   128   8  start, double, days since 1899-12-30 local time
//   136   8  end, same; 0 while recording
//   144   4  file size in bytes, uint32; 0 while recording
//   148   1  channel
//   149   1  kind: 1 normal, 2 alarm
//   150   1  reserved, 0
//   151   1  invalid: 1 when the file was deleted
// and the daily index files "yyyymmdd.idx" that hold them, named after the
// day the recording *started* (so the start and the end of a recording that
// runs across midnight or a clock change find the same record).
//
// Files hold whole records at multiples of 152. A tail shorter than a record
// (a write cut by a crash) is never read as a record, and the next append
// starts at the next whole record after it, leaving those bytes alone.
// Every read and write of a file holds flock on it (shared to read,
// exclusive to write), so readers in this and other processes (the companion)
// never see half a record.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kRecIdxSize = 152;
constexpr size_t kRecIdxIPBytes = 60;
constexpr size_t kRecIdxPathBytes = 64;

struct TRecIdx {
  std::string DevIP;
  int32_t Port = 0;
  std::string Path;
  double Start = 0;
  double End = 0;
  uint32_t Size = 0;
  uint8_t Chl = 0;
  uint8_t Kind = 0;
  uint8_t Invalid = 0;
};

// False when the address or the path does not fit its field (never cut: a
// cut path names another file).
bool PackRecIdx(const TRecIdx& r, uint8_t out[kRecIdxSize]);
// Reads a record; texts end at the first NUL or their field.
TRecIdx UnpackRecIdx(const uint8_t in[kRecIdxSize]);

// Date-time (days since 1899-12-30, local) <-> local seconds since 1970.
int64_t LocalSecondsOf(double dateTime);
double DateTimeOfLocal(int64_t localSeconds);
// "yyyymmdd.idx" of the day a date-time falls on.
std::string RecIdxDayName(double dateTime);
// The day (integer date-time) a name "yyyymmdd.idx" stands for; false when
// the name is not of that form.
bool RecIdxDayOfName(std::string_view name, int64_t& day);

// Appends a record to file (created 0644 when missing) at the first whole
// record position at or after its end; pos gets that position.
bool AppendRecIdx(const std::string& file, const TRecIdx& r, uint64_t& pos);
// Reads the record at pos; false when the file or the whole record is missing.
bool ReadRecIdxAt(const std::string& file, uint64_t pos, TRecIdx& out);
// Replaces the record at pos when check(stored) says so, under one exclusive
// lock. False when it is missing, refused by check, or not written.
template <typename Check>
bool RewriteRecIdx(const std::string& file, uint64_t pos, const TRecIdx& r, Check check);
// Every whole record of a file in file order, with positions (a torn tail left
// out); empty when the file cannot be read.
struct TRecIdxAt {
  uint64_t Pos;
  TRecIdx Rec;
};
std::vector<TRecIdxAt> ReadAllRecIdx(const std::string& file);
// A read buffer kept from file to file. Growing it leaves the new bytes
// unset (a read fills them at once): a vector would clear every byte first,
// a second pass over each file as long as the read itself.
class TRecIdxBuffer {
 public:
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  // Room for n bytes; the contents are unspecified until written.
  uint8_t* Room(size_t n);
  void SetSize(size_t n) { size_ = n <= capacity_ ? n : capacity_; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t capacity_ = 0;
  size_t size_ = 0;
};
// The file's whole records under a shared lock, into a buffer the caller
// keeps from file to file (a torn tail left out); false when the file cannot
// be read.
bool ReadRecIdxInto(const std::string& file, TRecIdxBuffer& buffer);

// Implementation of the template: the locked read-compare-write.
bool RewriteRecIdxImpl(const std::string& file, uint64_t pos, const TRecIdx& r, bool (*check)(const TRecIdx&, const void*),
                       const void* ctx);
template <typename Check>
bool RewriteRecIdx(const std::string& file, uint64_t pos, const TRecIdx& r, Check check) {
  return RewriteRecIdxImpl(
      file, pos, r, [](const TRecIdx& stored, const void* c) { return (*static_cast<const Check*>(c))(stored); }, &check);
}
