/*
 * Checks TUserBlockEdit, which holds a user block and applies add, update and delete with result
 * codes, and ControlsFor, which says which buttons and fields a state and row allow. Row 0 is the
 * administrator throughout: it is never deleted, and an update changes only its password. The last
 * test saves an edited block through TDbf and checks the file's mode, size and a login.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "TestEnv.h"
#include "UserBlockEdit.h"

namespace {

// Rows 1 to count-1 get group 2 and authority 100+i, so moved rows can be traced by authority.
TUserBlock Users(int count) {
  TUserBlock b = TDbf::DefaultUsers();
  for (int i = 1; i < count; ++i) {
    b.Users[i].UserGroup = 2;
    b.Users[i].Authority = 100 + i;
    SetTextField(b.Users[i].UserName, 20, "user" + std::to_string(i));
    SetTextField(b.Users[i].Password, 20, "pw" + std::to_string(i));
  }
  b.Count = count;
  return b;
}

// Row -1 is the case with no row; browse controls differ between rows 0 and 3 only in Delete.
TEST(UserBlockEdit, ControlsOfEachState) {
  using E = TUserBlockEdit;
  struct Case {
    E::TState state;
    int row;
    E::TControls expect;
  };
  const Case cases[] = {
      {E::stBrowse, -1, {true, false, false, false, false, false}},
      {E::stBrowse, 0, {true, true, false, false, false, false}},  // row 0 is never deleted
      {E::stBrowse, 3, {true, true, true, false, false, false}},
      {E::stAdd, -1, {false, false, false, true, true, true}},
      {E::stUpdate, 2, {false, false, false, true, true, true}},
      {E::stUpdate, 0, {false, false, false, true, true, false}},  // admin: password only
  };
  for (const Case& c : cases) {
    const E::TControls got = E::ControlsFor(c.state, c.row);
    EXPECT_EQ(got.Add, c.expect.Add) << c.state << "/" << c.row;
    EXPECT_EQ(got.Update, c.expect.Update) << c.state << "/" << c.row;
    EXPECT_EQ(got.Delete, c.expect.Delete) << c.state << "/" << c.row;
    EXPECT_EQ(got.Save, c.expect.Save) << c.state << "/" << c.row;
    EXPECT_EQ(got.Password, c.expect.Password) << c.state << "/" << c.row;
    EXPECT_EQ(got.NameAndGroup, c.expect.NameAndGroup) << c.state << "/" << c.row;
  }
}

TEST(UserBlockEdit, DeleteInTheMiddleMovesEntriesUpAndZeroesTheLastSlot) {
  TUserBlockEdit edit(Users(4));
  // Row 0, row Count and negative rows are all refused and change nothing.
  EXPECT_EQ(edit.Delete(0), TUserBlockEdit::urRefused);
  EXPECT_EQ(edit.Delete(4), TUserBlockEdit::urRefused);
  EXPECT_EQ(edit.Delete(-1), TUserBlockEdit::urRefused);
  ASSERT_EQ(edit.Delete(2), TUserBlockEdit::urDone);
  EXPECT_EQ(edit.Count(), 3);
  // Captions keep their first numbers: deleting row 2 of 0..3 leaves 0, 1, 3, and user3 keeps
  // authority 103 in slot 2.
  EXPECT_EQ(edit.Captions(), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(edit.Block().Users[0].UserNameView(), "admin");
  EXPECT_EQ(edit.Block().Users[1].UserNameView(), "user1");
  EXPECT_EQ(edit.Block().Users[2].UserNameView(), "user3");
  EXPECT_EQ(edit.Block().Users[2].Authority, 103);
  const TUserEntry zero{};
  // The freed last slot is all zero bytes.
  EXPECT_EQ(std::memcmp(&edit.Block().Users[3], &zero, sizeof zero), 0);
}

TEST(UserBlockEdit, AddAndUpdateRefuseDuplicatesAndTheHundredFirst) {
  TUserBlockEdit edit(Users(3));
  EXPECT_EQ(edit.Add("user1", "x", 2), TUserBlockEdit::urExists);
  // Group 3 and an empty name are refused, while groups 1 and 2 are accepted.
  EXPECT_EQ(edit.Add("new", "x", 3), TUserBlockEdit::urRefused);
  EXPECT_EQ(edit.Add("", "x", 1), TUserBlockEdit::urRefused);
  // A name cut to the field's 20 bytes is the name compared.
  EXPECT_EQ(edit.Add("user1", "x", 1), TUserBlockEdit::urExists);
  // The 22-byte name is cut to 19 bytes so the three-byte character isn't split; another name with
  // a different last character cuts to the same 19 bytes and so counts as a duplicate.
  ASSERT_EQ(edit.Add(std::string(19, 'n') + "\xE4\xB8\xAD", "p", 1), TUserBlockEdit::urDone);
  EXPECT_EQ(edit.Block().Users[3].UserNameView(), std::string(19, 'n'));
  EXPECT_EQ(edit.Add(std::string(19, 'n') + "\xE6\x96\x87", "p", 1), TUserBlockEdit::urExists);
  // The new entry gets caption 3, the next after 0, 1, 2.
  EXPECT_EQ(edit.Captions().back(), 3);

  EXPECT_EQ(edit.Update(1, "user2", "x", 1), TUserBlockEdit::urExists);
  EXPECT_EQ(edit.Update(1, "user1", "newpw", 1), TUserBlockEdit::urDone);  // own name
  EXPECT_EQ(edit.Block().Users[1].PasswordView(), "newpw");
  EXPECT_EQ(edit.Block().Users[1].UserGroup, 1);
  // Row 0: name and group stay, the password changes.
  EXPECT_EQ(edit.Update(0, "root", "s3cret", 2), TUserBlockEdit::urDone);
  EXPECT_EQ(edit.Block().Users[0].UserNameView(), "admin");
  EXPECT_EQ(edit.Block().Users[0].UserGroup, 0);
  EXPECT_EQ(edit.Block().Users[0].PasswordView(), "s3cret");

  TUserBlockEdit full(Users(99));
  // The 100th user is accepted; the 101st gives urFull and leaves the count at 100.
  ASSERT_EQ(full.Add("hundredth", "p", 2), TUserBlockEdit::urDone);
  EXPECT_EQ(full.Count(), 100);
  EXPECT_EQ(full.Add("one more", "p", 2), TUserBlockEdit::urFull);
  EXPECT_EQ(full.Count(), 100);
}

TEST(UserBlockEdit, BadBlockBecomesDefaultAndSavedFileStaysPrivate) {
  TUserBlock bad{};
  // A count above 100 makes the editor fall back to the default block with only admin.
  bad.Count = 101;
  TUserBlockEdit edit(bad);
  EXPECT_EQ(edit.Count(), 1);
  EXPECT_EQ(edit.Block().Users[0].UserNameView(), "admin");

  vztest::TempDir dir;
  TDbf dbf(dir.str() + "/", dir.str() + "/vzLog/");
  ASSERT_EQ(edit.Add("guest", "pw", 2), TUserBlockEdit::urDone);
  ASSERT_TRUE(dbf.SaveUsersFrom(edit.Block()));
  struct stat st {};
  ASSERT_EQ(::stat(dbf.UserFilePath().c_str(), &st), 0);
  // The saved file is readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 4804);
  int32_t group = -1, authority = -1;
  // CheckUser accepts the new login and returns its group.
  EXPECT_TRUE(dbf.CheckUser("guest", "pw", group, authority));
  EXPECT_EQ(group, 2);
}

}  // namespace
