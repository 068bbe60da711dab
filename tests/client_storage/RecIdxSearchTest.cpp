// Every rule of the index search over one small index: records of other
// devices, channels, ports and kinds, missing and empty files, duplicates,
// running recordings, the day range, the legacy index and the limit.
#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "RecIdx.h"
#include "StorageFixture.h"

namespace stortest {
namespace {

constexpr const char* kA = "10.0.0.5";
constexpr const char* kB = "10.0.0.6";

// Builds names such as n7 or d15, used as record file stems.
std::string Numbered(char prefix, int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%d", prefix, n);
  return text;
}

class SearchTest : public StorageTest {
 protected:
  void SetUp() override {
    // root_ is passed to MakeMgrOnD, and Add then builds every recording path under it as the D
    // root.
    mgr_ = MakeMgrOnD(root_);
    // now_ at 16:00 on the main test day makes r11, which starts at 15:50, only ten minutes old.
    now_ = DT(2026, 3, 10, 16);
  }

  // Adds a record (and its file of fileSize bytes unless -1) to its day's
  // index; returns the file's full path.
  std::string Add(const std::string& name, const char* ip, int32_t port, uint8_t chl, uint8_t kind, double start,
                  double end, uint32_t size, long fileSize, uint8_t invalid = 0, const std::string& index = "") {
    const std::string full = root_ + "/Rec/" + name + ".av";
    // A fileSize of -1 leaves the file absent, as for a recording whose file is gone.
    if (fileSize >= 0) WriteFile(full, static_cast<size_t>(fileSize));
    TRecIdx r;
    r.DevIP = ip;
    r.Port = port;
    r.Path = "D:/Rec/" + name + ".av";
    r.Start = start;
    r.End = end;
    r.Size = size;
    r.Chl = chl;
    r.Kind = kind;
    r.Invalid = invalid;
    uint64_t pos = 0;
    // With no index given, the record goes into its start day's file in the manager's index
    // folder; pos receives the offset it was written at.
    EXPECT_TRUE(AppendRecIdx(index.empty() ? mgr_->IndexFolder() + RecIdxDayName(start) : index, r, pos));
    return full;
  }

  std::vector<std::string> Names(const std::vector<TRecSearchResult>& found) {
    std::vector<std::string> out;
    // Results are compared by file stem, so r1 stands for the root's Rec/r1.av.
    for (const auto& f : found) out.push_back(std::filesystem::path(f.Path).stem().string());
    return out;
  }

  std::string root_;
  std::unique_ptr<TDiskMgr> mgr_;
};

TEST_F(SearchTest, EveryRule) {
  const double d10 = DT(2026, 3, 10), d9 = DT(2026, 3, 9), d8 = DT(2026, 3, 8);
  // DT counts in days, so h and m are an hour and a minute expressed as fractions of a day.
  const double h = 1.0 / 24, m = h / 60;
  Add("r1", kA, 7000, 0, 1, d10 + 8 * h, d10 + 8 * h + 10 * m, 5000, 5000);
  Add("r2", kA, 7000, 1, 1, d10 + 8 * h, d10 + 8 * h + 10 * m, 5000, 5000);
  Add("r3", kA, 7000, 0, 2, d10 + 9 * h, d10 + 9 * h + 1 * m, 5000, 5000);
  Add("r4", kA, 7001, 0, 1, d10 + 10 * h, d10 + 10 * h + 10 * m, 5000, 5000);
  Add("r5", kB, 7000, 0, 1, d10 + 11 * h, d10 + 11 * h + 10 * m, 5000, 5000);
  Add("r6", kA, 7000, 0, 1, d10 + 12 * h, d10 + 12 * h + 10 * m, 5000, -1);   // file gone
  Add("r7", kA, 7000, 0, 1, d10 + 13 * h, 0, 0, 200);                          // empty on disk
  const std::string r8 = Add("r8", kA, 7000, 0, 1, d10 + 14 * h, 0, 0, 300);  // running, size re-read
  Add("r1", kA, 7000, 0, 1, d10 + 8 * h, d10 + 8 * h + 10 * m, 5000, 5000);   // same file again
  Add("r10", kA, 7000, 0, 1, d10 + 15 * h, d10 + 15 * h + 5 * m, 5000, 5000, 1);  // invalid
  Add("r11", kA, 7000, 0, 1, d10 + 15 * h + 50 * m, 0, 0, 400);               // running, recent
  Add("r12", kA, 7000, 0, 1, d9 + 23 * h, d9 + 23 * h + 30 * m, 5000, 5000);
  // A record of another kind value is no record.
  Add("r13", kA, 7000, 0, 7, d10 + 15 * h, d10 + 15 * h + 5 * m, 5000, 5000);
  // Legacy index in the program folder.
  const std::string legacy = mgr_->LegacyIndexFile();
  Add("L1", kA, 7000, 0, 1, d8 + 10 * h, d8 + 10 * h + 10 * m, 5000, 5000, 0, legacy);
  Add("L2", kB, 7000, 0, 1, d8 + 11 * h, d8 + 11 * h + 10 * m, 5000, 5000, 0, legacy);
  Add("L3", kA, 7000, 0, 1, d8 + 12 * h, d8 + 12 * h + 10 * m, 5000, 5000, 1, legacy);

  // r8's file was last written 600 s after it was made.
  struct statx sx {};
  ASSERT_EQ(statx(AT_FDCWD, r8.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx), 0);
  const bool hasBirth = (sx.stx_mask & STATX_BTIME) != 0;
  // Access time keeps the old modification time, and modification time becomes birth time (or old
  // modification time when birth is unknown) plus 600 s.
  const timespec times[2] = {{sx.stx_mtime.tv_sec, 0}, {(hasBirth ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec) + 600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, r8.c_str(), times, 0), 0);

  struct TCase {
    const char* name;
    const char* ip;
    int32_t chl, port, kind;
    double from, to;
    std::vector<std::string> expected;
  };
  // Results come in reverse file order. Scanning the d10 file backwards: r13 has the wrong kind,
  // r11 matches, r10 is invalid, the second r1 matches, r8 matches, r7 is empty, r6 is missing,
  // r5, r4, r3 and r2 fail on device, port, kind and channel respectively, and the first r1
  // repeats a path already listed. With no device asked, r2 on channel 1 passes. A from of 8:05
  // drops r1 (8:00), and a to of 8:05 also drops r1, which ends at 8:10.
  const TCase cases[] = {
      {"device, channel, port, kind", kA, 0, 7000, 1, d10, d10 + 1 - m, {"r11", "r1", "r8"}},
      {"port 0 takes every port", kA, 0, 0, 1, d10, d10 + 1 - m, {"r11", "r1", "r8", "r4"}},
      {"alarm kind", kA, 0, 7000, 2, d10, d10 + 1 - m, {"r3"}},
      {"every device", "", 0, 0, 1, d10, d10 + 1 - m, {"r11", "r1", "r8", "r5", "r4", "r2"}},
      {"two days, newest day first", kA, 0, 7000, 1, d9, d10 + 1 - m, {"r11", "r1", "r8", "r12"}},
      {"starts before from", kA, 0, 7000, 1, d10 + 8 * h + 5 * m, d10 + 1 - m, {"r11", "r8"}},
      {"ends on the day of to after to; starts after to", kA, 0, 7000, 1, d9, d10 + 8 * h + 5 * m, {"r12"}},
      {"legacy index follows, own device only", kA, 0, 7000, 1, d8, d8 + 1 - m, {"L1"}},
      {"legacy never matches every device", "", 0, 0, 1, d8, d8 + 1 - m, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRecSearchQuery q;
    q.DevIP = c.ip;
    q.Chl = c.chl;
    q.Port = c.port;
    q.Kind = c.kind;
    q.From = c.from;
    q.To = c.to;
    EXPECT_EQ(Names(mgr_->Search(q)), c.expected);
  }

  // With Chl and Kind at their defaults, this query returns r11, r1 and r8 in that order, and the
  // checks below index them that way.
  TRecSearchQuery q;
  q.DevIP = kA;
  q.Port = 7000;
  q.From = d10;
  q.To = d10 + 1 - m;
  const auto found = mgr_->Search(q);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].End, 0u) << "started 10 minutes ago: no estimate";
  EXPECT_EQ(found[0].Size, 400u);
  EXPECT_EQ(found[2].Size, 300u) << "size taken from the file";
  if (hasBirth) {
    EXPECT_EQ(found[2].End, found[2].Start + 600) << "end estimated from the file's times";
  } else {
    EXPECT_NE(found[2].End, 0u);
  }
  // Start and End come back in seconds, so r1's ten minutes give 600.
  EXPECT_EQ(found[1].End - found[1].Start, 600u);
  EXPECT_EQ(found[1].Kind, 1);

  // An unmounted root: its files do not exist for the search.
  std::filesystem::rename(root_, root_ + ".away");
  // Once the folder is renamed, every stored D path points at nothing; renaming it back restores
  // the tree.
  EXPECT_TRUE(mgr_->Search(q).empty());
  std::filesystem::rename(root_ + ".away", root_);
}

TEST_F(SearchTest, AtMostMaxCountNewestFirst) {
  const double d10 = DT(2026, 3, 10), m = 1.0 / 1440;
  // 150 records one minute apart, each half a minute long.
  for (int i = 0; i < 150; ++i)
    Add(Numbered('n', i), kA, 7000, 0, 1, d10 + i * m, d10 + i * m + m / 2, 5000, 300);
  TRecSearchQuery q;
  q.DevIP = kA;
  q.Port = 7000;
  q.From = d10;
  q.To = d10 + 1 - m;
  const auto found = mgr_->Search(q);
  // With MaxCount at its default, the search stops at 100 and keeps the newest: n149 down to n50.
  ASSERT_EQ(found.size(), 100u);
  EXPECT_EQ(std::filesystem::path(found.front().Path).stem(), "n149");
  EXPECT_EQ(std::filesystem::path(found.back().Path).stem(), "n50");
  q.MaxCount = 0;
  EXPECT_TRUE(mgr_->Search(q).empty());
}

TEST_F(SearchTest, DayFilesVisitedInNameOrderWhateverTheDirectoryOrder) {
  // Files created out of order: the listing is sorted, not taken as it comes.
  const double h = 1.0 / 24;
  // Day files made in this scrambled order still come back newest day first.
  for (int day : {12, 9, 15, 11, 10, 14, 13})
    Add(Numbered('d', day), kA, 7000, 0, 1, DT(2026, 3, day) + h, DT(2026, 3, day) + 2 * h, 5000, 300);
  TRecSearchQuery q;
  q.DevIP = kA;
  q.From = DT(2026, 3, 9);
  q.To = DT(2026, 3, 15, 23);
  EXPECT_EQ(Names(mgr_->Search(q)), (std::vector<std::string>{"d15", "d14", "d13", "d12", "d11", "d10", "d9"}));
}

TEST_F(SearchTest, RecordBytesThatEndAFileOrNameAnotherDevice) {
  // Each case writes one day's file, in file order (searched last to first),
  // with bytes no writer here would make: times that are no time, kinds that
  // are no kind, addresses that only begin like the asked one or fill their
  // field without a NUL.
  const double h = 1.0 / 24;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::string full(kRecIdxIPBytes, 'a');
  struct TRec {
    const char* name;
    std::string ip;
    double hour;  // from the case's day
    uint8_t kind;
  };
  struct TCase {
    const char* what;
    std::string ip;
    std::vector<TRec> recs;
    std::vector<std::string> expected;
  };
  const TCase cases[] = {
      {"a start on an earlier day ends the file", kA, {{"a1", kA, 1, 1}, {"a2", kA, -1, 1}, {"a3", kA, 2, 1}}, {"a3"}},
      {"a start on a later day ends the file", kA, {{"b1", kA, 1, 1}, {"b2", kA, 30, 1}, {"b3", kA, 2, 1}}, {"b3"}},
      {"a start that is no time is skipped", kA, {{"c1", kA, 1, 1}, {"c2", kA, nan, 1}, {"c3", kA, inf, 1}, {"c4", kA, -inf, 1}},
       {"c1"}},
      {"a record of no kind never ends the file", kA, {{"d1", kA, 1, 1}, {"d2", kA, -100, 0}, {"d3", kA, 100, 9}}, {"d1"}},
      {"an address matches whole", kA, {{"e1", kA, 1, 1}, {"e2", "10.0.0.50", 2, 1}, {"e3", "10.0.0.", 3, 1}}, {"e1"}},
      {"a field full of address", full, {{"f1", full, 1, 1}, {"f2", full.substr(1), 2, 1}}, {"f1"}},
      {"an asked address longer than the field", full + "a", {{"g1", full, 1, 1}}, {}},
      {"an asked address with a NUL", std::string(kA) + '\0', {{"h1", kA, 1, 1}}, {}},
  };
  int day = 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a day of its own, so that day's file holds only its records.
    const double d = DT(2026, 4, day++);
    const std::string index = mgr_->IndexFolder() + RecIdxDayName(d);
    // The file is written raw instead of through AppendRecIdx so the address bytes can be
    // overwritten after packing.
    const int fd = ::open(index.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    for (const TRec& r : c.recs) {
      WriteFile(root_ + "/Rec/" + r.name + ".av", 5000);
      TRecIdx rec;
      rec.Port = 7000;
      rec.Path = std::string("D:/Rec/") + r.name + ".av";
      rec.Start = d + r.hour * h;
      // A start that is no finite number gets End 0; any other start ends ten minutes later.
      rec.End = std::isfinite(rec.Start) ? rec.Start + h / 6 : 0;
      rec.Size = 5000;
      rec.Kind = r.kind;
      uint8_t bytes[kRecIdxSize];
      ASSERT_TRUE(PackRecIdx(rec, bytes));
      // The address is copied over the packed field, filling all of it with no NUL when ip is as
      // long as the field.
      std::memcpy(bytes, r.ip.data(), std::min(r.ip.size(), kRecIdxIPBytes));
      ASSERT_EQ(::write(fd, bytes, sizeof bytes), static_cast<ssize_t>(sizeof bytes));
    }
    ::close(fd);
    TRecSearchQuery q;
    q.DevIP = c.ip;
    q.From = d;
    q.To = d + 1 - h / 60;
    // First case: a3 matches, then a2 starts before the day and stops the scan, so a1 is never
    // reached. Fourth case: d3 and d2 carry kinds 9 and 0 and are skipped despite their out-of-day
    // starts, so d1 is reached.
    EXPECT_EQ(Names(mgr_->Search(q)), c.expected);
  }
}

}  // namespace
}  // namespace stortest
