/*
 * Checks the group table helpers. GroupSplitIndex maps a split count to a list index,
 * UpdateGroupEntry writes one entry's used flag, name and split, and GroupTablesDiffer compares
 * two whole tables. Each update case starts from a fresh Table and keeps an untouched copy, so
 * every entry other than the updated one can be checked byte for byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GroupTable.h"

namespace {

// A table of kGroupCount entries where only entry 1 is in use, each named "Group i" with split 16.
struct Table {
  TGroupEntry g[vz::kGroupCount];
  Table() {
    for (int i = 0; i < vz::kGroupCount; ++i) {
      g[i].Used = i == 1;
      vz::SetField(g[i].Name, "Group " + std::to_string(i));
      g[i].SplitNum = 16;
    }
  }
};

TEST(GroupTable, SplitIndexOfOfferedAndOtherLayouts) {
  // Only 1, 16 and 64 appear in the offered list, at indexes 0, 6 and 9; every other count gives
  // -1.
  EXPECT_EQ(vz::GroupSplitIndex(1), 0);
  EXPECT_EQ(vz::GroupSplitIndex(16), 6);
  EXPECT_EQ(vz::GroupSplitIndex(64), 9);
  for (int32_t other : {0, 2, 3, 65, -4}) EXPECT_EQ(vz::GroupSplitIndex(other), -1) << other;
}

// From the cases: group 1 stays in use even when false is passed, index -1 keeps the stored split,
// and indexes 0, 1, 6 and 9 give splits 1, 4, 16 and 64. The 41-byte name is cut to 38 bytes so
// the three-byte character isn't split, and byte 39 is always zero.
TEST(GroupTable, UpdatesChangeOnlyTheirEntry) {
  struct Case {
    const char* what;
    int group;
    bool used;
    std::string name;
    int splitIndex;
    int32_t storedSplit;  // before the update
    bool expectUsed;
    std::string expectName;
    int32_t expectSplit;
  };
  const std::string long40 = std::string(38, 'a') + "\xE4\xB8\xAD";  // 41 bytes, a character across byte 39
  const Case cases[] = {
      {"rename group 3, layout 16", 3, true, "Hall", 6, 4, true, "Hall", 16},
      {"group 1 stays in use", 1, false, "Main", 0, 16, true, "Main", 1},
      {"unlisted split kept", 4, true, "Odd", -1, 2, true, "Odd", 2},
      {"switch group 9 off", 9, false, "Nine", 9, 16, false, "Nine", 64},
      {"name cut at a character", 5, true, long40, 1, 16, true, std::string(38, 'a'), 4},
  };
  for (const Case& c : cases) {
    Table t;
    // The stored split is set before copying, so the copy holds it as well.
    t.g[c.group].SplitNum = c.storedSplit;
    Table before = t;
    ASSERT_TRUE(vz::UpdateGroupEntry(t.g, c.group, c.used, c.name, c.splitIndex)) << c.what;
    EXPECT_EQ(t.g[c.group].Used, c.expectUsed) << c.what;
    EXPECT_EQ(std::string(t.g[c.group].Name), c.expectName) << c.what;
    EXPECT_EQ(t.g[c.group].Name[39], '\0') << c.what;
    EXPECT_EQ(t.g[c.group].SplitNum, c.expectSplit) << c.what;
    for (int i = 0; i < vz::kGroupCount; ++i) {
      if (i == c.group) continue;
      EXPECT_TRUE(t.g[i].Used == before.g[i].Used && t.g[i].SplitNum == before.g[i].SplitNum &&
                  std::memcmp(t.g[i].Name, before.g[i].Name, sizeof t.g[i].Name) == 0)
          << c.what << " entry " << i;
    }
  }
}

TEST(GroupTable, OutsideGroupsRefusedAndDifferenceDetected) {
  Table t;
  const Table before = t;
  // Groups 0 and 10 upward and negatives are refused, and a refused update leaves the table as it
  // was.
  for (int group : {0, 10, 16, -1, 17}) EXPECT_FALSE(vz::UpdateGroupEntry(t.g, group, true, "x", 0)) << group;
  EXPECT_FALSE(vz::GroupTablesDiffer(t.g, before.g));
  // The same values written again are no change (OK without a change saves nothing).
  ASSERT_TRUE(vz::UpdateGroupEntry(t.g, 2, false, "Group 2", vz::GroupSplitIndex(16)));
  EXPECT_FALSE(vz::GroupTablesDiffer(t.g, before.g));
  t.g[14].SplitNum = 9;  // entries beyond 9 are carried and compared too
  EXPECT_TRUE(vz::GroupTablesDiffer(t.g, before.g));
}

}  // namespace
