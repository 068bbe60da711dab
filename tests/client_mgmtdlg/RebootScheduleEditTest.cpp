// The reboot schedule of the system parameters dialog: control values to
// schedule bytes and back, and the rule texts a language may replace.
#include <gtest/gtest.h>

#include "RebootScheduleEdit.h"

namespace {

TEST(RebootScheduleEdit, ControlsGiveTheFourScheduleBytes) {
  struct Case {
    const char* what;
    vz::TRebootControls in;
    uint32_t packed;  // byte 0 rule, 1 hour, 2 minute, 3 days
    int dayIndex;
    bool daysEnabled;
  } cases[] = {
      {"every 7 days at 03:30", {12, 3, 30, 6, true}, 12u | 3u << 8 | 30u << 16 | 7u << 24, 6, true},
      {"back to Monday: days 0, list at 1", {1, 3, 30, 6, true}, 1u | 3u << 8 | 30u << 16, 0, false},
      {"off", {0, 0, 0, 0, false}, 0u, 0, false},
      {"every day at 23:59", {11, 23, 59, 0, false}, 11u | 23u << 8 | 59u << 16, 0, false},
      {"every 255 days", {12, 0, 5, 254, true}, 12u | 5u << 16 | 255u << 24, 254, true},
      {"values past their ranges are clamped", {40, 30, 99, 999, true}, 12u | 23u << 8 | 59u << 16 | 255u << 24, 254, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vz::TRebootControls shown;
    const TRebootSchedule s = vz::RebootScheduleOf(c.in, &shown);
    EXPECT_EQ(s.Pack(), c.packed);
    EXPECT_EQ(shown.DayIndex, c.dayIndex);
    EXPECT_EQ(shown.DaysEnabled, c.daysEnabled);
    // Showing the schedule again gives the same controls.
    const vz::TRebootControls back = vz::RebootControlsOf(s);
    EXPECT_EQ(back.Rule, shown.Rule);
    EXPECT_EQ(back.Hour, shown.Hour);
    EXPECT_EQ(back.Minute, shown.Minute);
    EXPECT_EQ(back.DayIndex, shown.DayIndex);
    EXPECT_EQ(back.DaysEnabled, shown.DaysEnabled);
  }
  const vz::TRebootControls none = vz::RebootControlsOf(TRebootSchedule::Unpack(13u));
  EXPECT_EQ(none.Rule, -1);  // a rule the list does not have selects nothing
}

TEST(RebootScheduleEdit, OnlyThirteenRuleTextsReplaceTheBuiltInOnes) {
  std::vector<std::string> items = {"kept"};
  EXPECT_FALSE(vz::RebootRuleTexts("a/b/c/d/e/f/g/h/i/j/k/l", items));      // 12
  EXPECT_FALSE(vz::RebootRuleTexts("a/b/c/d/e/f/g/h/i/j/k/l/m/n", items));  // 14
  EXPECT_FALSE(vz::RebootRuleTexts("", items));
  EXPECT_EQ(items, std::vector<std::string>{"kept"});
  ASSERT_TRUE(vz::RebootRuleTexts("a/b/c/d/e/f/g/h/i/j/k/l/every few days", items));
  ASSERT_EQ(items.size(), 13u);
  EXPECT_EQ(items[12], "every few days");
  EXPECT_TRUE(vz::RebootRuleTexts("////////////", items));  // 13 empty texts still keep the indexes
  EXPECT_EQ(std::string(vz::kRebootRuleNames[12]), "w_Interval");
}

}  // namespace
