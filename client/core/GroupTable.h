#pragma once
// Editing of the group table by the group dialog, kept free of widgets so it
// is tested in the sanitizer build. The dialog edits a copy of the whole
// table (TDevLst::Groups) and hands it back; the main window takes it only
// when it differs.
#include <cstdint>
#include <string_view>

#include "DevRecord.h"

namespace vz {

// The pane layouts the dialog offers, in list order.
inline constexpr int32_t kGroupSplitNums[] = {1, 4, 6, 8, 9, 10, 16, 25, 36, 64};
inline constexpr int kGroupSplitCount = static_cast<int>(sizeof kGroupSplitNums / sizeof kGroupSplitNums[0]);
// The dialog shows and edits groups 1..9.
inline constexpr int kFirstEditedGroup = 1;
inline constexpr int kLastEditedGroup = 9;

// Position of split in kGroupSplitNums; -1 when the layout is not offered
// (a hand-edited GroupLst.ini may hold any pane count).
int GroupSplitIndex(int32_t split);

// Entry group of table (1..9) takes used, name and the layout at splitIndex.
// Group 1 always stays in use. The name is cut to the bytes of its field at
// a character boundary. splitIndex -1 (no layout chosen) keeps the stored
// split number. False, changing nothing, for a group outside 1..9.
bool UpdateGroupEntry(TGroupEntry (&table)[kGroupCount], int group, bool used, std::string_view name,
                      int splitIndex);

// True when any entry differs in used flag, name field or split number.
bool GroupTablesDiffer(const TGroupEntry (&a)[kGroupCount], const TGroupEntry (&b)[kGroupCount]);

}  // namespace vz
