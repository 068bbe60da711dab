// The operation log: record layout by offset, day files, torn tails, the
// search's window, order and limit, and writers on several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DbfTestUtil.h"

namespace {

using dbftest::At;
using dbftest::DT;
using dbftest::Field;
using dbftest::Padded;
using dbftest::RecordBytes;
using dbftest::Store;

// Date-times count days, so one second is 1/86400 of a unit; 3600 * kSecond is an hour and day + 1
// is the same time next day.
constexpr double kSecond = 1.0 / 86400.0;

// Copies each result's time in result order, index 0 first, so order and uniqueness can be checked
// with standard algorithms.
std::vector<double> TimesOf(const TLogLst& list) {
  std::vector<double> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(double{list.Get(i)->Time});  // packed: by value
  return out;
}

// Copies each result's text into an owned string in result order, so a whole search result
// compares against an expected vector in one check.
std::vector<std::string> TextsOf(const TLogLst& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.emplace_back(list.Get(i)->TextView());
  return out;
}

// Date-times count days from 1899-12-30, and an impossible date such as 2026-02-29 gives NaN. Day
// file names take the yyyymmdd.log form of the date part and are empty for NaN or a value beyond
// any four-digit year. Parsing accepts only that exact lowercase form of a real date, rejecting
// year 0000, February 29 of a non-leap year and any extra suffix.
TEST(DbfLog, DayFileNamesAndDateTimes) {
  EXPECT_EQ(DT(1970, 1, 1), 25569.0);
  EXPECT_EQ(DT(1899, 12, 30), 0.0);
  EXPECT_TRUE(std::isnan(DT(2026, 2, 29)));
  EXPECT_EQ(vz::LogDayFileName(DT(2024, 2, 29, 23, 59, 59, 999)), "20240229.log");
  EXPECT_EQ(vz::LogDayFileName(DT(2025, 1, 1)), "20250101.log");
  EXPECT_EQ(vz::LogDayFileName(std::nan("")), "");
  EXPECT_EQ(vz::LogDayFileName(1e12), "");
  const struct {
    const char* name;
    bool ok;
  } names[] = {{"20240229.log", true}, {"20230229.log", false}, {"2024022.log", false}, {"20240229.LOG", false},
               {"2024a229.log", false}, {"20240229.log.tmp", false}, {"00000101.log", false}, {"99991231.log", true}};
  for (const auto& n : names) {
    double day = -1;
    EXPECT_EQ(vz::ParseLogDayFileName(n.name, day), n.ok) << n.name;
  }
  double day = 0;
  ASSERT_TRUE(vz::ParseLogDayFileName("20240229.log", day));
  EXPECT_EQ(day, DT(2024, 2, 29));
}

// Each record takes 112 bytes with no header: kind as int32 at 0, time as double at 4, a 20-byte
// user field at 12 and an 80-byte text field at 32. Each text field is NUL-padded and cut at a
// UTF-8 character boundary. In text81 the 27th three-byte character spans bytes 79 to 81, so only
// 79 bytes fit.
TEST(DbfLog, RecordsLieByOffsetWithFieldsCutAtCharacterBoundaries) {
  const std::string cjk27(27 * 3, '\0');
  std::string text81;  // "x" and 27 CJK characters: 82 bytes
  text81 = "x";
  for (int i = 0; i < 27; ++i) text81 += "录";
  const struct {
    const char* label;
    std::string user, text;
    std::string wantUser, wantText;  // as stored, before padding
  } cases[] = {
      {"short", "admin", "ProgramRun", "admin", "ProgramRun"},
      {"20-byte CJK name fills the field", "ab张三李四王五", "t", "ab张三李四王五", "t"},
      {"21-byte CJK name cut to 18", "一二三四五六七", "t", "一二三四五六", "t"},
      {"22-byte name, a character across byte 20", "a一二三四五六七", "t", "a一二三四五六", "t"},
      {"text cut before the character across byte 80", "u", text81, "u", text81.substr(0, 79)},
      {"ASCII text cut at 80", "u", std::string(100, 'z'), "u", std::string(80, 'z')},
  };
  Store s;
  const double t = DT(2026, 3, 4, 5, 6, 7, 89);
  // All six share one time stamp, so the search order among them rests only on writing order.
  for (const auto& c : cases) ASSERT_TRUE(s.WriteAt(t, 2, c.user, c.text)) << c.label;
  const std::string bytes = vztest::ReadFileBytes(s.LogFolder() + "20260304.log");
  ASSERT_EQ(bytes.size(), 112u * std::size(cases));
  TLogLst found;
  // After the list come kind (0 for any), the newest time and the oldest time; a window of t to t
  // still finds records stamped exactly t, so both ends are inclusive.
  ASSERT_TRUE(s.dbf->SearchLog(found, 0, t, t));
  ASSERT_EQ(found.Count(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const size_t at = 112 * i;
    EXPECT_EQ(At<int32_t>(bytes, at), 2) << c.label;
    EXPECT_EQ(At<double>(bytes, at + 4), t) << c.label;
    EXPECT_EQ(Field(bytes, at + 12, 20), Padded(c.wantUser, 20)) << c.label;
    EXPECT_EQ(Field(bytes, at + 32, 80), Padded(c.wantText, 80)) << c.label;
    // Equal times: the later written comes first.
    const TLogRecord* r = found.Get(static_cast<int>(std::size(cases) - 1 - i));
    EXPECT_EQ(r->UserNameView(), c.wantUser) << c.label;
    EXPECT_EQ(r->TextView(), c.wantText) << c.label;
  }
}

// The day file holds two whole records and the first tail bytes of a third. The search skips the
// partial record, and the next append rounds the file up to a record boundary instead of
// overwriting the torn bytes. After that the torn slot counts as a record once its kind and time,
// the first 12 bytes, have arrived.
TEST(DbfLog, AnAppendAfterATornTailStartsAtARecordBoundaryAndKeepsItsBytes) {
  const double day = DT(2026, 5, 6);
  const struct {
    size_t tail;
    bool tailFound;  // the torn record's kind and time arrived whole
  } cases[] = {{0, false}, {1, false}, {11, false}, {12, true}, {50, true}, {111, true}};
  for (const auto& c : cases) {
    Store s;
    std::filesystem::create_directories(s.LogFolder());
    std::string file = RecordBytes(1, day + 3600 * kSecond, "u", "first") + RecordBytes(1, day + 7200 * kSecond, "u", "second");
    file += RecordBytes(2, day + 9000 * kSecond, "torn", "torn text").substr(0, c.tail);
    const std::string path = s.LogFolder() + "20260506.log";
    vztest::WriteFileBytes(path, file);

    TLogLst found;
    s.dbf->SearchLog(found, 0, day + 1, day);
    EXPECT_EQ(TextsOf(found), (std::vector<std::string>{"second", "first"})) << "tail " << c.tail << ": ignored";

    ASSERT_TRUE(s.WriteAt(day + 10000 * kSecond, 1, "u", "third"));
    const std::string bytes = vztest::ReadFileBytes(path);
    // The file size rounded up to a multiple of 112: tail 50 gives 224 + 50 = 274, rounded to 336,
    // where the new record must start; tail 0 leaves 224.
    const size_t boundary = (file.size() + 111) / 112 * 112;
    ASSERT_EQ(bytes.size(), boundary + 112) << "tail " << c.tail;
    EXPECT_EQ(bytes.substr(0, file.size()), file) << "tail " << c.tail << ": nothing overwritten";
    EXPECT_EQ(bytes.substr(boundary), RecordBytes(1, day + 10000 * kSecond, "u", "third")) << "tail " << c.tail;

    s.dbf->SearchLog(found, 0, day + 1, day);
    std::vector<std::string> want = {"third", "second", "first"};
    // The torn record sorts between third and second by its time, with only the text bytes that
    // landed past offset 32: tail 50 keeps 18 bytes, all of torn text, while tail 12 keeps none.
    if (c.tailFound) want.insert(want.begin() + 1, std::string("torn text").substr(0, c.tail > 32 ? c.tail - 32 : 0));
    EXPECT_EQ(TextsOf(found), want) << "tail " << c.tail;
  }
}

// Twenty-eight day files of 60 entries each, written in shuffled day order, must still be read
// newest day first. The 100-result limit takes all 60 of day 28 and then the newest 40 of day 27.
TEST(DbfLog, DayFilesAreVisitedNewestFirstWhateverTheFolderOrder) {
  Store s;
  std::vector<int> days;
  for (int d = 1; d <= 28; ++d) days.push_back(d);
  std::shuffle(days.begin(), days.end(), std::mt19937(7));
  for (int d : days) {
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(s.WriteAt(DT(2026, 2, d, 8, 0, i), 1, "u", std::to_string(d) + "/" + std::to_string(i)));
  }
  // Files the store never writes are no day files, even inside the window.
  const std::string stray = RecordBytes(1, DT(2026, 2, 28, 9), "x", "stray");
  // Bad names: no date, seven digits, February 30, uppercase extension, and an extra suffix.
  for (const char* name : {"notes.log", "2026022.log", "20260230.log", "20260228.LOG", "20260228.log.bak"}) {
    vztest::WriteFileBytes(s.LogFolder() + name, stray);
  }
  std::filesystem::create_directories(s.LogFolder() + "20260301.log");  // a folder is skipped

  TLogLst found;
  ASSERT_TRUE(s.dbf->SearchLog(found, 0, DT(2026, 3, 2), DT(2026, 1, 1)));
  ASSERT_EQ(found.Count(), 100);
  for (int i = 0; i < 100; ++i) {
    const int d = i < 60 ? 28 : 27;
    // Index 60 is day 27's entry 59, so 119 - i runs from 59 down to 20.
    const int n = i < 60 ? 59 - i : 119 - i;
    EXPECT_EQ(found.Get(i)->TextView(), std::to_string(d) + "/" + std::to_string(n)) << i;
  }
}

// In file order, the 09:00 and 09:01 entries sit between 10:02 and 10:03, as after a clock set
// back. The search must keep reading past a record outside the window and return results by time,
// not by file position.
TEST(DbfLog, ARecordBeforeTheWindowDoesNotHideLaterOnesOfAClockSetBack) {
  Store s;
  const double day = DT(2026, 7, 1);
  const struct {
    int minute;  // of the day, in writing order
    const char* text;
  } writes[] = {{600, "10:00"}, {601, "10:01"}, {602, "10:02"}, {540, "09:00 set back"}, {541, "09:01"}, {603, "10:03"}};
  for (const auto& w : writes) ASSERT_TRUE(s.WriteAt(day + w.minute * 60 * kSecond, 1, "u", w.text));

  const struct {
    int fromMinute, toMinute;
    std::vector<std::string> want;
  } windows[] = {
      {570, 660, {"10:03", "10:02", "10:01", "10:00"}},
      {480, 570, {"09:01", "09:00 set back"}},
      {0, 1439, {"10:03", "10:02", "10:01", "10:00", "09:01", "09:00 set back"}},
      {601, 602, {"10:02", "10:01"}},
  };
  // Minute 570 is 09:30 and 660 is 11:00; the 601 to 602 window keeps both ends.
  for (const auto& w : windows) {
    TLogLst found;
    s.dbf->SearchLog(found, 0, day + w.toMinute * 60 * kSecond, day + w.fromMinute * 60 * kSecond);
    EXPECT_EQ(TextsOf(found), w.want) << w.fromMinute << ".." << w.toMinute;
  }
}

// 150 entries one second apart from 10:00, then 10 written later but stamped an hour earlier. The
// limit keeps the 100 newest by time, late149 down to late50, so the early ones are dropped even
// though they are last in the file.
TEST(DbfLog, TheHundredNewestOfASetBackDayComeNewestFirst) {
  Store s;
  const double day = DT(2026, 7, 2, 10);
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(s.WriteAt(day + i * kSecond, 1, "u", "late" + std::to_string(i)));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(s.WriteAt(day - 3600 * kSecond + i * kSecond, 1, "u", "early"));
  TLogLst found;
  s.dbf->SearchLog(found, 0, day + 1, day - 1);
  ASSERT_EQ(found.Count(), 100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(found.Get(i)->TextView(), "late" + std::to_string(149 - i));
}

// Thirty days of 150 entries a minute apart from 06:00, with kinds alternating 1, 2, 1, and so on.
// Kind 1 takes even i, so its newest is minute 148 and kind 2's is minute 149.
TEST(DbfLog, ThirtyBusyDaysGiveTheHundredNewestOfTheKindAsked) {
  Store s;
  for (int d = 1; d <= 30; ++d) {
    for (int i = 0; i < 150; ++i) {
      ASSERT_TRUE(s.WriteAt(DT(2026, 4, d, 6, 0, 0) + i * 60 * kSecond, static_cast<uint8_t>(1 + i % 2), "u",
                            std::to_string(d)));
    }
  }
  const struct {
    uint8_t kind;
    double newest;
  } cases[] = {{0, DT(2026, 4, 30, 6) + 149 * 60 * kSecond}, {1, DT(2026, 4, 30, 6) + 148 * 60 * kSecond},
               {2, DT(2026, 4, 30, 6) + 149 * 60 * kSecond}};
  for (const auto& c : cases) {
    TLogLst found;
    ASSERT_TRUE(s.dbf->SearchLog(found, c.kind, DT(2026, 5, 1), DT(2026, 4, 1)));
    ASSERT_EQ(found.Count(), 100) << int(c.kind);
    const double newest = found.Get(0)->Time;  // packed: read by value
    EXPECT_EQ(newest, c.newest) << int(c.kind);
    const std::vector<double> times = TimesOf(found);
    EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend())) << int(c.kind);
    EXPECT_EQ(std::set<double>(times.begin(), times.end()).size(), 100u);
    for (int i = 0; i < found.Count(); ++i) {
      if (c.kind != 0) {
        const int32_t kind = found.Get(i)->Kind;
        EXPECT_EQ(kind, c.kind);
      }
      // 150 entries a day (75 of each kind): the newest day, and the day
      // before only where one kind needs more than that day holds.
      EXPECT_EQ(found.Get(i)->TextView(), c.kind == 0 || i < 75 ? "30" : "29") << int(c.kind) << " " << i;
    }
  }
}

// Three days with an entry every half hour, kind 1 on the hour and kind 2 on the half. The 08:00
// to 12:00 window on the 10th keeps both ends and nothing from the other day files; kind 2 keeps
// only the :30 entries.
TEST(DbfLog, AMorningWindowLeavesOutTheRestOfTheDay) {
  Store s;
  for (int d : {9, 10, 11}) {
    for (int half = 0; half < 48; ++half) {
      ASSERT_TRUE(s.WriteAt(DT(2026, 8, d, half / 2, half % 2 * 30), static_cast<uint8_t>(1 + half % 2), "u",
                            std::to_string(d) + " " + std::to_string(half / 2) + ":" + (half % 2 ? "30" : "00")));
    }
  }
  TLogLst found;
  ASSERT_TRUE(s.dbf->SearchLog(found, 0, DT(2026, 8, 10, 12), DT(2026, 8, 10, 8)));
  EXPECT_EQ(TextsOf(found), (std::vector<std::string>{"10 12:00", "10 11:30", "10 11:00", "10 10:30", "10 10:00",
                                                      "10 9:30", "10 9:00", "10 8:30", "10 8:00"}));
  ASSERT_TRUE(s.dbf->SearchLog(found, 2, DT(2026, 8, 10, 12), DT(2026, 8, 10, 8)));
  EXPECT_EQ(TextsOf(found), (std::vector<std::string>{"10 11:30", "10 10:30", "10 9:30", "10 8:30"}));
}

// Entries 100 ms either side of midnight land in two day files, and a window ending or starting at
// 23:59:59.950 splits them.
TEST(DbfLog, MidnightSplitsTheDayFiles) {
  Store s;
  const double before = DT(2026, 12, 31, 23, 59, 59, 900);
  const double after = DT(2027, 1, 1, 0, 0, 0, 100);
  ASSERT_TRUE(s.WriteAt(before, 1, "u", "old year"));
  ASSERT_TRUE(s.WriteAt(after, 1, "u", "new year"));
  EXPECT_EQ(vztest::ReadFileBytes(s.LogFolder() + "20261231.log"), RecordBytes(1, before, "u", "old year"));
  EXPECT_EQ(vztest::ReadFileBytes(s.LogFolder() + "20270101.log"), RecordBytes(1, after, "u", "new year"));
  TLogLst found;
  s.dbf->SearchLog(found, 0, after, before);
  EXPECT_EQ(TextsOf(found), (std::vector<std::string>{"new year", "old year"}));
  s.dbf->SearchLog(found, 0, DT(2026, 12, 31, 23, 59, 59, 950), DT(2026, 12, 31));
  EXPECT_EQ(TextsOf(found), (std::vector<std::string>{"old year"}));
  s.dbf->SearchLog(found, 0, DT(2027, 1, 2), DT(2026, 12, 31, 23, 59, 59, 950));
  EXPECT_EQ(TextsOf(found), (std::vector<std::string>{"new year"}));
}

// Six threads append 400 entries each through one store. The file must hold all 2400 whole records
// with strictly rising times, so each clock reading and its append happen as one step.
TEST(DbfLog, WritersOnSeveralThreadsLoseNothing) {
  Store s;
  // A clock that ticks a millisecond per reading, read under the store's lock.
  std::atomic<int64_t> ticks{0};
  const double base = DT(2026, 9, 9, 9);
  // 1/86400000 of a day is one millisecond per reading.
  TDbf dbf(s.Folder(), s.LogFolder(), [&] { return base + static_cast<double>(ticks++) / 86400000.0; });
  constexpr int kThreads = 6, kEach = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&dbf, t] {
      for (int i = 0; i < kEach; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%d:%d", t, i);
        EXPECT_TRUE(dbf.WriteLog(1, "writer", text));
      }
    });
  }
  for (auto& th : threads) th.join();
  const std::string bytes = vztest::ReadFileBytes(s.LogFolder() + "20260909.log");
  ASSERT_EQ(bytes.size(), 112u * kThreads * kEach);
  std::set<std::string> texts;
  double last = 0;
  for (size_t at = 0; at < bytes.size(); at += 112) {
    TLogRecord r;
    std::memcpy(&r, bytes.data() + at, 112);
    texts.emplace(r.TextView());
    const double time = r.Time;  // packed: read by value
    EXPECT_GT(time, last);
    last = time;
  }
  EXPECT_EQ(texts.size(), static_cast<size_t>(kThreads * kEach));
}

// Add returns the record's index, and the same record added again returns its existing index 0 and
// adds no entry. A null record gives -1, and Get outside 0 to Count() - 1 gives null.
TEST(DbfLog, TheResultListOwnsEachRecordOnce) {
  TLogLst list;
  auto record = std::make_unique<TLogRecord>();
  TLogRecord* raw = record.get();
  EXPECT_EQ(list.Add(std::move(record)), 0);
  EXPECT_EQ(list.Add(std::unique_ptr<TLogRecord>(raw)), 0);
  EXPECT_EQ(list.Add(std::make_unique<TLogRecord>()), 1);
  EXPECT_EQ(list.Add(nullptr), -1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(2), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// A missing log folder is made again on write. A day file that is a folder, or a NaN time with no
// day file name, makes the write return false.
TEST(DbfLog, AWriteIntoAMissingFolderRecreatesIt) {
  Store s;
  std::filesystem::remove_all(s.LogFolder());
  EXPECT_TRUE(s.WriteAt(DT(2026, 1, 2, 3), 1, "u", "back"));
  EXPECT_EQ(vztest::ReadFileBytes(s.LogFolder() + "20260102.log").size(), 112u);
  // A day file that is a folder cannot take the record.
  std::filesystem::create_directories(s.LogFolder() + "20260103.log");
  EXPECT_FALSE(s.WriteAt(DT(2026, 1, 3, 3), 1, "u", "lost"));
  EXPECT_FALSE(s.WriteAt(std::nan(""), 1, "u", "no date"));
}

}  // namespace
