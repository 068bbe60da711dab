/*
 * Edits a copy of a user block: adds, updates and deletes users while keeping captions_ paired
 * with the rows, and tells the dialog which controls to enable in each state. Row 0 is kept apart:
 * Delete refuses it and Update changes only its password.
 */
#include "UserBlockEdit.h"

#include <cstring>

#include "TextCodec.h"

TUserBlockEdit::TControls TUserBlockEdit::ControlsFor(TState state, int selectedRow) {
  switch (state) {
    case stAdd:
      return {false, false, false, true, true, true};
    case stUpdate:
      // In stUpdate the sixth value is false for row 0, whose name and group Update leaves
      // unchanged.
      return {false, false, false, true, true, selectedRow != 0};
    case stBrowse:
    default:
      // In browse, the second value needs any selected row and the third a row other than 0,
      // matching Delete's refusal of row 0.
      return {true, selectedRow >= 0, selectedRow > 0, false, false, false};
  }
}

TUserBlockEdit::TUserBlockEdit(const TUserBlock& block) : block_(block) {
  // A count outside 1..kMaxUsers is replaced by the default users.
  if (block_.Count < 1 || block_.Count > TUserBlock::kMaxUsers) block_ = TDbf::DefaultUsers();
  // Each caption starts as its row's index.
  for (int i = 0; i < block_.Count; ++i) captions_.push_back(i);
}

bool TUserBlockEdit::NameTakenByOther(std::string_view name, int except) const {
  for (int i = 0; i < block_.Count; ++i) {
    if (i != except && block_.Users[i].UserNameView() == name) return true;
  }
  return false;
}

TUserBlockEdit::TResult TUserBlockEdit::Delete(int index) {
  if (index < 1 || index >= block_.Count) return urRefused;
  // Later users move up one row; the freed last slot is reset to an empty entry.
  for (int i = index; i + 1 < block_.Count; ++i) block_.Users[i] = block_.Users[i + 1];
  block_.Users[block_.Count - 1] = TUserEntry{};
  --block_.Count;
  // The caption is erased at the same index, so rows and captions stay paired.
  captions_.erase(captions_.begin() + index);
  return urDone;
}

TUserBlockEdit::TResult TUserBlockEdit::Add(std::string_view name, std::string_view password, int32_t group) {
  name = vz::Utf8Prefix(name, TUserEntry::kUserNameBytes);  // compare what would be stored
  // A name that is empty after the cut, or a group outside 0..kGroupCount-1, is refused before
  // duplicates and capacity are checked.
  if (name.empty() || group < 0 || group >= kGroupCount) return urRefused;
  if (NameTakenByOther(name, -1)) return urExists;
  if (block_.Count >= TUserBlock::kMaxUsers) return urFull;
  TUserEntry& e = block_.Users[block_.Count];
  e.UserGroup = group;
  SetTextField(e.UserName, sizeof e.UserName, name);
  SetTextField(e.Password, sizeof e.Password, password);
  // The new row's caption is its index when added.
  captions_.push_back(block_.Count);
  ++block_.Count;
  return urDone;
}

TUserBlockEdit::TResult TUserBlockEdit::Update(int index, std::string_view name, std::string_view password,
                                               int32_t group) {
  if (index < 0 || index >= block_.Count || group < 0 || group >= kGroupCount) return urRefused;
  // Cut as in Add, so the duplicate check compares the bytes that would be stored.
  name = vz::Utf8Prefix(name, TUserEntry::kUserNameBytes);
  TUserEntry& e = block_.Users[index];
  // Row 0 keeps its name and group, and an empty name is not refused for it; only its password
  // changes.
  if (index != 0) {
    if (name.empty()) return urRefused;
    if (NameTakenByOther(name, index)) return urExists;
    SetTextField(e.UserName, sizeof e.UserName, name);
    e.UserGroup = group;
  }
  SetTextField(e.Password, sizeof e.Password, password);
  return urDone;
}
