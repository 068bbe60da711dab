// The record search dialog's rows and file choices, without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecSearchRows.h"

namespace {

// End 0 marks a recording still running: EndTime shows the given label and TimeLen stays empty.
// Start 0 leaves StartTime empty. Rows are numbered from the end, so the first of three is "3".
TEST(RecSearchRows, TextsPerColumnWithARecordingStillRunning) {
  std::vector<TRecSearchResult> results(3);
  results[0] = {"/r/c.av", 0, 1, 1704200645, 0, 0};  // still recording
  results[1] = {"/r/b.av", 0, 1, 1704200045, 1704200645, 1300000000};
  results[2] = {"/r/a.av", 0, 1, 0, 0, 524288};
  const std::vector<vz::TRecSearchRow> rows = vz::RecSearchRows(results, "Recording");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Index, "3");
  EXPECT_EQ(rows[2].Index, "1");
  EXPECT_EQ(rows[0].StartTime, "2024-01-02 13:04:05");
  EXPECT_EQ(rows[0].EndTime, "Recording");
  EXPECT_EQ(rows[0].TimeLen, "");
  EXPECT_EQ(rows[0].FileSize, "0.00 M");
  EXPECT_EQ(rows[1].EndTime, "2024-01-02 13:04:05");
  EXPECT_EQ(rows[1].TimeLen, "600");
  // 1300000000 / 1048576 = 1239.78, written with a thousands comma. 524288 bytes is 0.50 M.
  EXPECT_EQ(rows[1].FileSize, "1,239.78 M");
  EXPECT_EQ(rows[2].StartTime, "");
  EXPECT_EQ(rows[2].FileSize, "0.50 M");
}

TEST(RecSearchRows, TickedRowsFirstThenTheSelectedOne) {
  const std::vector<std::string> paths = {" /r/a.av ", "/r/b.av", "/r/gone.av", "/r/d.av"};
  const auto exists = [](const std::string& p) { return p != "/r/gone.av"; };
  // Ticked rows come first and their paths are trimmed. gone.av fails the exists test, and the
  // selected row 1 is ignored because rows are ticked.
  EXPECT_EQ(vz::PickRecFiles(paths, {true, false, true, true}, 1, exists),
            (std::vector<std::string>{"/r/a.av", "/r/d.av"}));
  // With nothing ticked, the selected row 1 is the only pick.
  EXPECT_EQ(vz::PickRecFiles(paths, {false, false, false, false}, 1, exists),
            std::vector<std::string>{"/r/b.av"});
  // Only gone.av is ticked and also selected, and it does not exist, so nothing is left.
  EXPECT_TRUE(vz::PickRecFiles(paths, {false, false, true, false}, 2, exists).empty());
  // -1 means no row is selected.
  EXPECT_TRUE(vz::PickRecFiles(paths, {false, false, false, false}, -1, exists).empty());
  // Playback takes the paths as listed, existing or not.
  EXPECT_EQ(vz::PickRecFiles(paths, {false, false, true, false}, -1, {}), std::vector<std::string>{"/r/gone.av"});
  EXPECT_EQ(vz::PlayFileList({"/r/a.av", "/r/b.av"}), "/r/a.av\n/r/b.av\n");
  // An empty list gives an empty string, not a lone newline.
  EXPECT_EQ(vz::PlayFileList({}), "");
}

}  // namespace
