// The search window's rows and button rules, without a window.
#include <gtest/gtest.h>

#include "RemoteRecRows.h"

namespace {

vz::TRemoteRecEntry Entry(const std::string& name, uint32_t start, uint32_t end, uint32_t size) {
  vz::TRemoteRecEntry e;
  e.FileName = name;
  e.StartTime = start;
  e.EndTime = end;
  e.FileSize = size;
  return e;
}

// Numbers count down from 40 to 1, padded to three characters. An EndTime of 0 shows the given
// text as the end and leaves the duration blank. Otherwise the duration is end minus start:
// 1704201245 - 1704200645 = 600.
TEST(RemoteRows, NumberedDownwardsWithRecordingRows) {
  std::vector<vz::TRemoteRecEntry> entries;
  for (int i = 0; i < 40; ++i) entries.push_back(Entry("/mnt/rec/a.av", 1704200645u, 1704201245u, 1048576));
  entries.back().EndTime = 0;
  const std::vector<vzsdk::TRemoteRow> rows = vzsdk::RemoteRows(entries, "Recording");
  ASSERT_EQ(rows.size(), 40u);
  EXPECT_EQ(rows.front().Number, " 40");
  EXPECT_EQ(rows.back().Number, "  1");
  EXPECT_EQ(rows.front().Start, "2024-01-02 13:04:05");
  EXPECT_EQ(rows.front().End, "2024-01-02 13:14:05");
  EXPECT_EQ(rows.front().Duration, "600");
  EXPECT_EQ(rows.front().Size, "1.00 M");
  EXPECT_EQ(rows.back().End, "Recording");
  EXPECT_EQ(rows.back().Duration, "");
}

// A size is shown as bytes divided by 1048576, with two decimals and thousands separators: 1572864
// gives 1.50 and 0xFFFFFFFF gives 4,096.00. A time of 0 is blank. RemoteSeconds clamps 1960 to 0
// and 2200 to 0xFFFFFFFF. Any entry can be downloaded, but only the .av one plays, and a null
// entry allows neither.
TEST(RemoteRows, SizesTimesAndButtons) {
  EXPECT_EQ(vzsdk::FormatRemoteSize(0), "0.00 M");
  EXPECT_EQ(vzsdk::FormatRemoteSize(1572864), "1.50 M");
  EXPECT_EQ(vzsdk::FormatRemoteSize(0xFFFFFFFFu), "4,096.00 M");
  EXPECT_EQ(vzsdk::FormatRemoteSize(1294003405u), "1,234.06 M");
  EXPECT_EQ(vzsdk::FormatRemoteTime(0), "");
  EXPECT_EQ(vzsdk::RemoteSeconds(2024, 1, 2, 13, 4, 5), 1704200645u);
  EXPECT_EQ(vzsdk::RemoteSeconds(1960, 1, 1, 0, 0, 0), 0u);
  EXPECT_EQ(vzsdk::RemoteSeconds(2200, 1, 1, 0, 0, 0), 0xFFFFFFFFu);

  const vz::TRemoteRecEntry av = Entry("/mnt/rec/a.av", 1, 2, 3);
  const vz::TRemoteRecEntry jpg = Entry("/mnt/rec/a.jpg", 1, 2, 3);
  EXPECT_FALSE(vzsdk::RemoteCanDownload(nullptr));
  EXPECT_FALSE(vzsdk::RemoteCanPlay(nullptr));
  EXPECT_TRUE(vzsdk::RemoteCanDownload(&jpg));
  EXPECT_FALSE(vzsdk::RemoteCanPlay(&jpg));
  EXPECT_TRUE(vzsdk::RemoteCanPlay(&av));
}

}  // namespace
