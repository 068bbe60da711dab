#pragma once
// TUserBlockEdit: the user management dialog's working copy of the user
// block (TDbf::LoadUsersInto / SaveUsersFrom), its edit state and the row
// captions of its list, free of widgets. Entry 0 is the built-in
// administrator: never deleted, its name and group never changed (its
// password may be). GUI thread (the dialog's owner) only.
#include <cstdint>
#include <string_view>
#include <vector>

#include "class_Dbf.h"

class TUserBlockEdit {
 public:
  enum TState { stBrowse = 0, stAdd = 1, stUpdate = 2 };
  enum TResult { urDone, urExists, urFull, urRefused };

  // Which controls a state enables.
  struct TControls {
    bool Add, Update, Delete, Save, Password, NameAndGroup;
  };
  static TControls ControlsFor(TState state, int selectedRow);

  static constexpr int kGroupCount = 3;  // 0 Administrators, 1 Systems, 2 Guests

  // A block whose count lies outside 1..100 is taken as the default content.
  explicit TUserBlockEdit(const TUserBlock& block);

  const TUserBlock& Block() const { return block_; }
  int Count() const { return block_.Count; }
  // Caption of each row (the user's index when the list was shown; rows keep
  // theirs when an earlier one is deleted).
  const std::vector<int>& Captions() const { return captions_; }

  // Removes row index (1 .. count - 1): the following entries move up one
  // place and the freed last slot is zeroed. urRefused for row 0 or a row
  // outside the list.
  TResult Delete(int index);
  // Appends a user (Authority keeps the slot's value). urExists when an
  // entry has the name, urFull with 100 users, urRefused for a group outside
  // 0..2 or an empty name.
  TResult Add(std::string_view name, std::string_view password, int32_t group);
  // Entry index takes name, password and group; row 0 keeps its name and
  // group. urExists when another entry has the name.
  TResult Update(int index, std::string_view name, std::string_view password, int32_t group);

 private:
  bool NameTakenByOther(std::string_view name, int except) const;

  TUserBlock block_;
  std::vector<int> captions_;
};
