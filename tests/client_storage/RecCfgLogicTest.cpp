// The record configuration dialog's texts: weekday labels and sizes.
#include <gtest/gtest.h>

#include "RecCfgLogic.h"

namespace {

TEST(RecCfgLogic, WeekLabelsFromTheDelimitedText) {
  using L = std::array<std::string, 8>;
  EXPECT_EQ(vz::WeekLabels("Week/Sun/Mon/Tue/Wed/Thu/Fri/Sat"), (L{"Week", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
  // A quoted label keeps its spaces. Unquoted spaces split labels as slashes do, and empty
  // trailing pieces are dropped.
  EXPECT_EQ(vz::WeekLabels("\"Day of week\"/Sun Mon/Tue/Wed/Thu/Fri/Sat//"),
            (L{"Day of week", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
  // Fewer than eight labels fall back to an empty caption followed by the digits 0 to 6.
  EXPECT_EQ(vz::WeekLabels(""), (L{"", "0", "1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(vz::WeekLabels("Week/Sun/Mon"), (L{"", "0", "1", "2", "3", "4", "5", "6"}));
}

TEST(RecCfgLogic, GigabytesWithTwoDecimalsAndSeparators) {
  EXPECT_EQ(vz::GigabytesText(250000), "250.00");
  EXPECT_EQ(vz::GigabytesText(0), "0.00");
  EXPECT_EQ(vz::GigabytesText(1234567), "1,234.57");
  // The value is MB divided by 1000 and rounded half up: 4 gives 0.004, shown as 0.00, while 5
  // gives 0.005, shown as 0.01.
  EXPECT_EQ(vz::GigabytesText(4), "0.00");
  EXPECT_EQ(vz::GigabytesText(5), "0.01");
  EXPECT_EQ(vz::GigabytesText(0xffffffffu), "4,294,967.30");
}

}  // namespace
