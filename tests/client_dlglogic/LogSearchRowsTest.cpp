/*
 * Checks how log times and search results become list rows. FormatLogTime renders day-count date
 * values, LogExportTitle builds the export heading, and LogResultRows numbers a SearchLog result
 * newest first and names each kind from a list. The search test writes entries at chosen times
 * through a TDbf whose clock reads a local variable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "LogSearchRows.h"
#include "TestEnv.h"
#include "class_Dbf.h"

namespace {

TEST(LogSearchRows, TimeTexts) {
  struct Case {
    double dateTime;
    bool withSeconds;
    const char* text;
  };
  // 999 ms still shows 23:59:59, so milliseconds are dropped, not rounded into the next day. Value
  // 0 is 1899-12-30; -1.5 falls on day -2 with half a day left, 12:00 on 1899-12-28. NaN and 1e12
  // give an empty text.
  const Case cases[] = {
      {vz::EncodeLocalDateTime(2026, 12, 13, 8, 5, 9), true, "2026-12-13 08:05:09"},
      {vz::EncodeLocalDateTime(2026, 12, 13, 23, 59, 59, 999), true, "2026-12-13 23:59:59"},
      {vz::EncodeLocalDateTime(2024, 2, 29, 12, 30), false, "2024-02-29 12:30"},
      {0.0, true, "1899-12-30 00:00:00"},
      {-1.5, true, "1899-12-28 12:00:00"},  // before the epoch the time of day still counts up
      {std::numeric_limits<double>::quiet_NaN(), true, ""},
      {1e12, true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(vz::FormatLogTime(c.dateTime, c.withSeconds), c.text) << c.text;
  EXPECT_EQ(vz::LogExportTitle(vz::EncodeLocalDateTime(2026, 1, 1), vz::EncodeLocalDateTime(2026, 1, 2, 8, 30)),
            "From 2026-01-01 00:00 to 2026-01-02 08:30");
}

// Entries over two days, searched by window and kind as the dialog asks.
TEST(LogSearchRows, RangesAndKindsGiveNumberedRowsNewestFirst) {
  vztest::TempDir dir;
  double now = 0;
  // The clock captures now by reference, so each WriteLog stamps the time now holds at that
  // moment.
  TDbf dbf(dir.str() + "/", dir.str() + "/vzLog/", [&now] { return now; });
  struct Entry {
    int day, hour;
    uint8_t kind;
    const char* text;
  };
  const Entry entries[] = {{12, 7, 1, "early"}, {12, 9, 2, "alarm"},  {12, 11, 1, "late morning"},
                           {12, 15, 1, "after"}, {13, 8, 1, "next"}, {13, 9, 7, "odd kind"}};
  for (const Entry& e : entries) {
    now = vz::EncodeLocalDateTime(2026, 12, e.day, e.hour);
    // The source text "op<1>" holds brackets and is checked below to come back unchanged.
    ASSERT_TRUE(dbf.WriteLog(e.kind, "op<1>", e.text));
  }
  // Index 0 is "All"; kinds 1 to 3 name the entries, and other kinds fall back to their number.
  const std::vector<std::string> kinds{"All", "Operation", "Normal", "Alarm"};
  struct Case {
    const char* what;
    uint8_t kind;
    double start, end;
    std::vector<std::string> texts;  // newest first
  };
  // Over midnight, 12:00 to 08:30 next day takes 15:00 and 08:00 but not 09:00; an end before the
  // start finds nothing.
  const Case cases[] = {
      {"08:00-12:00 any kind", 0, vz::EncodeLocalDateTime(2026, 12, 12, 8), vz::EncodeLocalDateTime(2026, 12, 12, 12),
       {"late morning", "alarm"}},
      {"08:00-12:00 kind 1", 1, vz::EncodeLocalDateTime(2026, 12, 12, 8), vz::EncodeLocalDateTime(2026, 12, 12, 12),
       {"late morning"}},
      {"over midnight", 0, vz::EncodeLocalDateTime(2026, 12, 12, 12), vz::EncodeLocalDateTime(2026, 12, 13, 8, 30),
       {"next", "after"}},
      {"two whole days", 0, vz::EncodeLocalDateTime(2026, 12, 12), vz::EncodeLocalDateTime(2026, 12, 14),
       {"odd kind", "next", "after", "late morning", "alarm", "early"}},
      {"end before start", 0, vz::EncodeLocalDateTime(2026, 12, 14), vz::EncodeLocalDateTime(2026, 12, 12), {}},
  };
  for (const Case& c : cases) {
    TLogLst result;
    // SearchLog takes the end first and then the start.
    ASSERT_TRUE(dbf.SearchLog(result, c.kind, c.end, c.start)) << c.what;
    const auto rows = vz::LogResultRows(result, kinds);
    ASSERT_EQ(rows.size(), c.texts.size()) << c.what;
    for (size_t i = 0; i < rows.size(); ++i) {
      // The first row's caption equals the row count, counting down to 1.
      EXPECT_EQ(rows[i].Caption, std::to_string(rows.size() - i)) << c.what;
      ASSERT_EQ(rows[i].SubItems.size(), 4u);
      EXPECT_EQ(rows[i].SubItems[2], "op<1>");
      EXPECT_EQ(rows[i].SubItems[3], c.texts[i]) << c.what;
    }
  }
  TLogLst all;
  dbf.SearchLog(all, 0, vz::EncodeLocalDateTime(2026, 12, 14), vz::EncodeLocalDateTime(2026, 12, 12));
  const auto rows = vz::LogResultRows(all, kinds);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].SubItems[0], "7");  // a kind outside the list shows its number
  EXPECT_EQ(rows[0].SubItems[1], "2026-12-13 09:00:00");
  EXPECT_EQ(rows[4].SubItems[0], "Normal");  // kind 2 is item 2 of the list
  EXPECT_EQ(rows[5].SubItems[0], "Operation");
}

}  // namespace
