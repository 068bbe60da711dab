/*
 * Finds a layout's position in the offered list, updates one edited group entry, and compares two
 * group tables field by field.
 */
#include "GroupTable.h"

#include <cstring>

namespace vz {

int GroupSplitIndex(int32_t split) {
  for (int i = 0; i < kGroupSplitCount; ++i) {
    // A split of 9 gives 4; a count that is not offered, such as 12, gives -1.
    if (kGroupSplitNums[i] == split) return i;
  }
  return -1;
}

bool UpdateGroupEntry(TGroupEntry (&table)[kGroupCount], int group, bool used, std::string_view name,
                      int splitIndex) {
  if (group < kFirstEditedGroup || group > kLastEditedGroup) return false;
  TGroupEntry& entry = table[group];
  entry.Used = group == 1 ? true : used;
  SetField(entry.Name, name);
  if (splitIndex >= 0 && splitIndex < kGroupSplitCount) entry.SplitNum = kGroupSplitNums[splitIndex];
  return true;
}

bool GroupTablesDiffer(const TGroupEntry (&a)[kGroupCount], const TGroupEntry (&b)[kGroupCount]) {
  for (int i = 0; i < kGroupCount; ++i) {
    if (a[i].Used != b[i].Used || a[i].SplitNum != b[i].SplitNum ||
        std::memcmp(a[i].Name, b[i].Name, sizeof a[i].Name) != 0) {
      return true;
    }
  }
  return false;
}

}  // namespace vz
