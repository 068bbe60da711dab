// Index records: the byte layout, the day file of a recording, torn tails,
// and the start/end reports of the manager.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "RecIdx.h"
#include "StorageFixture.h"

namespace stortest {
namespace {

TEST(RecIdx, LayoutAtItsOffsets) {
  TRecIdx r;
  r.DevIP = "10.0.0.5";
  r.Port = 7000;
  r.Path = "D:/Rec/10.0.0.5_7000/20240102_130405_3.av";
  r.Start = 45293.5;
  r.End = 45293.75;
  r.Size = 0x01020304;
  r.Chl = 3;
  r.Kind = 2;
  r.Invalid = 1;
  uint8_t b[kRecIdxSize];
  ASSERT_TRUE(PackRecIdx(r, b));
  EXPECT_STREQ(reinterpret_cast<const char*>(b), "10.0.0.5");
  // The address field runs up to offset 60 and is zero-filled after the text.
  for (size_t i = 8; i < 60; ++i) EXPECT_EQ(b[i], 0) << i;
  // Port is little-endian at 60 and 61, and the path field takes 64 bytes from offset 64.
  EXPECT_EQ(b[60], 0x58);  // 7000 = 0x1b58
  EXPECT_EQ(b[61], 0x1b);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 64), r.Path.c_str());
  double start, end;
  // Start and End are raw doubles at offsets 128 and 136.
  std::memcpy(&start, b + 128, 8);
  std::memcpy(&end, b + 136, 8);
  EXPECT_EQ(start, 45293.5);
  EXPECT_EQ(end, 45293.75);
  // Size is little-endian from 144, so 0x01020304 puts 4 at 144 and 1 at 147. Channel, kind and
  // invalid follow at 148, 149 and 151, with 150 left zero.
  EXPECT_EQ(b[144], 4);
  EXPECT_EQ(b[147], 1);
  EXPECT_EQ(b[148], 3);
  EXPECT_EQ(b[149], 2);
  EXPECT_EQ(b[150], 0);
  EXPECT_EQ(b[151], 1);
  const TRecIdx back = UnpackRecIdx(b);
  EXPECT_EQ(back.Path, r.Path);
  EXPECT_EQ(back.Size, r.Size);

  // Fields are never cut: a path of 64 bytes or an address of 60 is refused.
  r.Path.assign(64, 'a');
  // A 64-byte path leaves no room for a NUL in its 64-byte field, while 63 bytes fit. Likewise, 60
  // address bytes fill the 60-byte address field.
  EXPECT_FALSE(PackRecIdx(r, b));
  r.Path.assign(63, 'a');
  EXPECT_TRUE(PackRecIdx(r, b));
  r.DevIP.assign(60, '1');
  EXPECT_FALSE(PackRecIdx(r, b));

  // Unterminated texts are read up to their field only.
  std::memset(b, 'z', sizeof b);
  const TRecIdx junk = UnpackRecIdx(b);
  // Unpacking stops at the end of each field, giving exactly 60 and 64 characters.
  EXPECT_EQ(junk.DevIP.size(), 60u);
  EXPECT_EQ(junk.Path.size(), 64u);
}

TEST(RecIdx, DayNamesAndBack) {
  // One second before midnight still belongs to its own day.
  EXPECT_EQ(RecIdxDayName(DT(2024, 1, 2, 23, 59, 59)), "20240102.idx");
  EXPECT_EQ(RecIdxDayName(DT(2024, 1, 3)), "20240103.idx");
  EXPECT_EQ(RecIdxDayName(DT(2024, 2, 29, 12)), "20240229.idx");
  EXPECT_EQ(RecIdxDayName(DT(1999, 12, 31, 23, 59, 59)), "19991231.idx");
  int64_t day = 0;
  ASSERT_TRUE(RecIdxDayOfName("20240229.idx", day));
  // The day number equals DT's value at that day's midnight.
  EXPECT_EQ(day, static_cast<int64_t>(DT(2024, 2, 29)));
  // These are refused: seven digits, month 13, a letter among the digits, a wrong extension, and a
  // name with no date.
  for (const char* bad : {"2024022.idx", "20241301.idx", "2024x229.idx", "20240229.id", "rec.idx"})
    EXPECT_FALSE(RecIdxDayOfName(bad, day)) << bad;
}

TEST_F(StorageTest, TornTailIsNeverReadAndAppendsStartAfterIt) {
  const std::string file = (dir_.path() / "20240102.idx").string();
  TRecIdx r;
  r.DevIP = "10.0.0.5";
  r.Port = 7000;
  r.Path = "C:/Rec/a.av";
  r.Kind = 1;
  uint64_t pos = 0;
  ASSERT_TRUE(AppendRecIdx(file, r, pos));
  // pos returns where the record was written: 0 for the first and one record size for the second.
  EXPECT_EQ(pos, 0u);
  ASSERT_TRUE(AppendRecIdx(file, r, pos));
  EXPECT_EQ(pos, kRecIdxSize);
  // A write cut by a crash: 70 bytes of a third record.
  {
    FILE* f = std::fopen(file.c_str(), "ab");
    const std::string part(70, 'q');
    std::fwrite(part.data(), 1, part.size(), f);
    std::fclose(f);
  }
  // The 70 torn bytes do not count as a third record when reading.
  EXPECT_EQ(ReadAllRecIdx(file).size(), 2u);
  TRecIdx out;
  EXPECT_FALSE(ReadRecIdxAt(file, 2 * kRecIdxSize, out));
  r.Path = "C:/Rec/b.av";
  // The append rounds up past the torn bytes to the next whole-record position, so the new record
  // becomes the fourth.
  ASSERT_TRUE(AppendRecIdx(file, r, pos));
  EXPECT_EQ(pos, 3 * kRecIdxSize) << "the torn bytes are kept, the new record starts at a whole record";
  const auto all = ReadAllRecIdx(file);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3].Rec.Path, "C:/Rec/b.av");
  EXPECT_EQ(all[2].Rec.Kind, 0) << "the torn record reads as no record";
  EXPECT_FALSE(ReadRecIdxAt(file, 5, out)) << "only whole record positions";
}

class ScopedTZ {
 public:
  // TZ is saved so the destructor can restore it, or unset it if it was absent. tzset makes
  // localtime_r and mktime use each change.
  explicit ScopedTZ(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTZ() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// The recorder's date-time of a Unix time: local time of the running zone.
double RecorderTime(time_t unixTime) {
  struct tm tm {};
  localtime_r(&unixTime, &tm);
  // tm_gmtoff is the zone's offset at that instant, so adding it turns Unix seconds into local
  // seconds; a zone eight hours east adds 28800.
  return DateTimeOfLocal(static_cast<int64_t>(unixTime) + tm.tm_gmtoff);
}

TEST_F(StorageTest, RecordingAcrossLocalMidnightKeepsOneRecordInEveryZone) {
  const std::string d = MakeRoot('D');
  space_.Set(d, 100000, 50000);
  // No offset, a fixed positive offset, and a negative offset with daylight saving.
  for (const char* tz : {"UTC", "Asia/Shanghai", "America/New_York"}) {
    SCOPED_TRACE(tz);
    ScopedTZ zone(tz);
    // Each zone starts from an empty index folder, so exactly one record is expected.
    std::filesystem::remove_all(program_ + "vzRecIdx");
    auto mgr = MakeMgr();
    mgr->ApplySettings(3000, 3000, "D", roots_);
    // 2026-03-10 23:55 local in this zone, ended 20 minutes later.
    struct tm tm {};
    // struct tm counts years from 1900 and months from 0, and tm_isdst -1 lets mktime decide
    // daylight saving.
    tm.tm_year = 126;
    tm.tm_mon = 2;
    tm.tm_mday = 10;
    tm.tm_hour = 23;
    tm.tm_min = 55;
    tm.tm_isdst = -1;
    const time_t t0 = mktime(&tm);
    // Start and end fall on different local days, 1200 s apart.
    const double start = RecorderTime(t0), end = RecorderTime(t0 + 1200);
    const std::string file = d + "/Rec/10.0.0.5_7000/20260310_235500_2.av";
    WriteFile(file, 5000);
    // Starting pos at 99 shows that the call overwrites it, here with 0 for the first record.
    uint32_t pos = 99;
    ASSERT_TRUE(mgr->RecordStarted("10.0.0.5", 7000, 2, 1, start, file, pos));
    EXPECT_EQ(pos, 0u);
    ASSERT_TRUE(mgr->RecordEnded("10.0.0.5", 7000, 2, 1, start, end, 5000, file, pos));
    // The end report rewrites the record in its start day's file and creates no file for the end's
    // day.
    EXPECT_FALSE(std::filesystem::exists(program_ + "vzRecIdx/20260311.idx"));
    const auto all = ReadAllRecIdx(program_ + "vzRecIdx/20260310.idx");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Rec.Path, "D:/Rec/10.0.0.5_7000/20260310_235500_2.av");
    EXPECT_EQ(all[0].Rec.End, end);
    EXPECT_EQ(all[0].Rec.Size, 5000u);
    EXPECT_EQ(all[0].Rec.Chl, 2);

    TRecSearchQuery q;
    q.DevIP = "10.0.0.5";
    q.Chl = 2;
    q.Port = 7000;
    q.From = DT(2026, 3, 10);
    q.To = DT(2026, 3, 11, 1);
    const auto found = mgr->Search(q);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Path, file);
    // Search gives Start as local seconds, so it equals 23:55 local in every zone.
    EXPECT_EQ(found[0].Start, static_cast<uint32_t>(LocalSecondsOf(DT(2026, 3, 10, 23, 55))));
    EXPECT_EQ(found[0].End - found[0].Start, 1200u);
  }
}

TEST_F(StorageTest, EndReportRewritesOnlyItsOwnRecord) {
  const std::string d = MakeRoot('D');
  space_.Set(d, 100000, 50000);
  auto mgr = MakeMgr();
  mgr->ApplySettings(3000, 3000, "D", roots_);
  const double start = DT(2026, 3, 10, 8);
  const std::string a = d + "/Rec/10.0.0.5_7000/20260310_080000_0.av";
  const std::string b = d + "/Rec/10.0.0.5_7000/20260310_080000_1.av";
  WriteFile(a, 200);
  WriteFile(b, 900);
  uint32_t pa = 0, pb = 0;
  ASSERT_TRUE(mgr->RecordStarted("10.0.0.5", 7000, 0, 1, start, a, pa));
  ASSERT_TRUE(mgr->RecordStarted("10.0.0.5", 7000, 1, 1, start, b, pb));
  // b's record follows a's, one record size in.
  EXPECT_EQ(pb, kRecIdxSize);
  // A stale position (another record's) changes nothing.
  EXPECT_FALSE(mgr->RecordEnded("10.0.0.5", 7000, 1, 1, start, start + 0.01, 900, b, pa));
  // A file of 200 bytes is deleted and its record marked invalid.
  EXPECT_TRUE(mgr->RecordEnded("10.0.0.5", 7000, 0, 1, start, start + 0.01, 200, a, pa));
  EXPECT_FALSE(std::filesystem::exists(a));
  const auto all = ReadAllRecIdx(program_ + "vzRecIdx/20260310.idx");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Rec.Invalid, 1);
  EXPECT_EQ(all[0].Rec.Size, 200u);
  // The stale report left b's record alone, so its End is still 0.
  EXPECT_EQ(all[1].Rec.End, 0.0);
  EXPECT_TRUE(mgr->RecordEnded("10.0.0.5", 7000, 1, 1, start, start + 0.01, 900, b, pb));
  EXPECT_EQ(ReadAllRecIdx(program_ + "vzRecIdx/20260310.idx")[1].Rec.Size, 900u);

  // Empty paths and paths that do not fit a record write nothing.
  uint32_t pos = 0;
  EXPECT_FALSE(mgr->RecordStarted("10.0.0.5", 7000, 0, 1, start, "", pos));
  // An 80-character name makes a stored path longer than the 63 bytes the path field holds.
  EXPECT_FALSE(mgr->RecordStarted("10.0.0.5", 7000, 0, 1, start, d + "/Rec/" + std::string(80, 'n'), pos));
  EXPECT_EQ(ReadAllRecIdx(program_ + "vzRecIdx/20260310.idx").size(), 2u);
  // A small file outside every root is never deleted by an end report.
  const std::string outside = (dir_.path() / "o.av").string();
  WriteFile(outside, 10);
  // The result is ignored, since only the file's survival is checked.
  mgr->RecordEnded("10.0.0.5", 7000, 0, 1, start, start, 10, outside, 0);
  EXPECT_TRUE(std::filesystem::exists(outside));
}

}  // namespace
}  // namespace stortest
