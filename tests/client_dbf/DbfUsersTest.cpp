// The user file "db.dat": its layout by offset, the login check, password
// changes and what a damaged file gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DbfTestUtil.h"
#include "LogWriter.h"

namespace {

using dbftest::At;
using dbftest::Field;
using dbftest::ModeOf;
using dbftest::Padded;
using dbftest::Store;

// The user file is a 4-byte count then 48-byte entries: group at +0, authority at +4, a 20-byte
// name at +8 and a 20-byte password at +28; entry 1 starts at 52.
constexpr size_t EntryAt(int i) { return 4 + 48 * static_cast<size_t>(i); }

// Builds one entry with its text fields written through SetTextField, which keeps them within 20
// bytes.
TUserEntry Entry(int32_t group, int32_t authority, const std::string& name, const std::string& password) {
  TUserEntry e;
  e.UserGroup = group;
  e.Authority = authority;
  SetTextField(e.UserName, sizeof e.UserName, name);
  SetTextField(e.Password, sizeof e.Password, password);
  return e;
}

// A store opened on an empty folder writes a 4804-byte user file (4 + 100 * 48) holding one
// administrator entry with group 0 and authority 2147483647, and it makes the log folder. The
// login check compares name and password exactly, with no case folding or trimming, and on failure
// sets group and authority to 0.
TEST(DbfUsers, FirstStartWritesTheDefaultAdministrator) {
  Store s;
  const std::string bytes = vztest::ReadFileBytes(s.UserFile());
  ASSERT_EQ(bytes.size(), 4804u);
  EXPECT_EQ(ModeOf(s.UserFile()), 0600u);
  EXPECT_EQ(At<int32_t>(bytes, 0), 1);
  EXPECT_EQ(At<int32_t>(bytes, EntryAt(0)), 0);
  EXPECT_EQ(At<int32_t>(bytes, EntryAt(0) + 4), 2147483647);
  EXPECT_EQ(Field(bytes, EntryAt(0) + 8, 20), Padded("admin", 20));
  EXPECT_EQ(Field(bytes, EntryAt(0) + 28, 20), Padded("qmvtx", 20));
  // The other 99 slots are all zero.
  EXPECT_EQ(bytes.substr(EntryAt(1)), std::string(4804 - EntryAt(1), '\0'));
  EXPECT_TRUE(std::filesystem::is_directory(s.LogFolder()));

  const struct {
    const char* name;
    const char* password;
    bool ok;
  } cases[] = {{"admin", "qmvtx", true}, {"Admin", "qmvtx", false}, {"admin", "QMVTX", false},
               {"admin", "", false},     {"", "", false},           {"admin ", "qmvtx", false}};
  for (const auto& c : cases) {
    // Both outputs start at -7 so the checks below show they are written on failure as well.
    int32_t group = -7, authority = -7;
    EXPECT_EQ(s.dbf->CheckUser(c.name, c.password, group, authority), c.ok) << c.name << "/" << c.password;
    EXPECT_EQ(group, 0);
    EXPECT_EQ(authority, c.ok ? 2147483647 : 0);
  }
}

// Entries are matched on name and password together, so two bobs with different passwords are both
// found. Full 20-byte fields carry no NUL, so the match is bounded by field size: a 21-byte name
// or a password with bytes past 20 fails.
TEST(DbfUsers, EntriesAreFoundByBoundedFieldsAfterAReload) {
  Store s;
  TUserBlock block = TDbf::DefaultUsers();
  block.Users[1] = Entry(1, 7, "bob", "one");
  block.Users[2] = Entry(2, 8, "bob", "two");
  block.Users[3] = Entry(1, 9, "abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRST");  // full fields
  block.Users[4] = Entry(2, 3, "ab张三李四王五", "密码密码密码xy");               // 20 bytes of UTF-8
  block.Users[5] = Entry(1, 4, "\xe5\xbc\xa0\xe4\xb8\x89\xe6\x9d\x8e\xe5\x9b\x9b\xe7\x8e\x8b\xe4\xba\x94\xe5\x85\xad",
                         "p");  // 21 bytes: cut to 18 at a character boundary
  block.Count = 6;
  ASSERT_TRUE(s.dbf->SaveUsersFrom(block));
  const std::string bytes = vztest::ReadFileBytes(s.UserFile());
  ASSERT_EQ(bytes.size(), 4804u);
  EXPECT_EQ(At<int32_t>(bytes, 0), 6);
  EXPECT_EQ(Field(bytes, EntryAt(3) + 8, 20), "abcdefghijklmnopqrst");
  EXPECT_EQ(Field(bytes, EntryAt(3) + 28, 20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(At<int32_t>(bytes, EntryAt(3) + 48), 2);  // the next entry follows the name without a gap
  EXPECT_EQ(Field(bytes, EntryAt(5) + 8, 20), Padded("张三李四王五", 20));

  for (int pass = 0; pass < 2; ++pass) {
    const struct {
      const char* name;
      const char* password;
      bool ok;
      int32_t group, authority;
    } cases[] = {
        {"bob", "one", true, 1, 7},
        {"bob", "two", true, 2, 8},
        {"abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRST", true, 1, 9},
        {"abcdefghijklmnopqrstu", "ABCDEFGHIJKLMNOPQRST", false, 0, 0},
        {"abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRSTbob", false, 0, 0},
        {"ab张三李四王五", "密码密码密码xy", true, 2, 3},
        {"张三李四王五", "p", true, 1, 4},
    };
    for (const auto& c : cases) {
      int32_t group = -1, authority = -1;
      EXPECT_EQ(s.dbf->CheckUser(c.name, c.password, group, authority), c.ok) << pass << " " << c.name;
      EXPECT_EQ(group, c.group) << c.name;
      EXPECT_EQ(authority, c.authority) << c.name;
    }
    s.Reopen();  // the second pass reads everything back from the file
  }
  TUserBlock loaded;
  ASSERT_TRUE(s.dbf->LoadUsersInto(loaded));
  // The loaded block matches the file byte for byte, so its in-memory layout is the on-disk
  // layout.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&loaded), sizeof loaded), bytes);
}

// The checks run in a fixed order: a wrong old password wins even when the new ones are empty or
// differ. Next come an empty first new password, then a mismatch, then a new password over 20
// bytes. Every failure leaves the file as it was; the CJK password is 12 bytes and fits.
TEST(DbfUsers, ChangePasswordAnswersItsCodesInOrder) {
  const struct {
    const char* label;
    const char* oldPassword;
    const char* new1;
    const char* new2;
    int32_t want;
  } cases[] = {
      {"wrong old, empty new", "bad", "", "", TDbf::kPsdOldWrong},
      {"wrong old, different new", "bad", "a", "b", TDbf::kPsdOldWrong},
      {"empty new", "qmvtx", "", "", TDbf::kPsdEmpty},
      {"empty first, second set", "qmvtx", "", "x", TDbf::kPsdEmpty},
      {"different new", "qmvtx", "abc", "abd", TDbf::kPsdMismatch},
      {"21 bytes", "qmvtx", "123456789012345678901", "123456789012345678901", TDbf::kPsdTooLong},
      {"changed", "qmvtx", "新密码new", "新密码new", TDbf::kPsdChanged},
  };
  Store s;
  for (const auto& c : cases) {
    const std::string before = vztest::ReadFileBytes(s.UserFile());
    EXPECT_EQ(s.dbf->ChangePassword("admin", c.oldPassword, c.new1, c.new2), c.want) << c.label;
    if (c.want != TDbf::kPsdChanged) {
      EXPECT_EQ(vztest::ReadFileBytes(s.UserFile()), before) << c.label;
    }
  }
  const std::string bytes = vztest::ReadFileBytes(s.UserFile());
  EXPECT_EQ(Field(bytes, EntryAt(0) + 28, 20), Padded("新密码new", 20));
  EXPECT_EQ(ModeOf(s.UserFile()), 0600u);
  int32_t group, authority;
  EXPECT_FALSE(s.dbf->CheckUser("admin", "qmvtx", group, authority));
  s.Reopen();
  EXPECT_TRUE(s.dbf->CheckUser("admin", "新密码new", group, authority));
  EXPECT_EQ(authority, 2147483647);

  // A change that cannot be stored changes nothing, not even in memory.
  std::filesystem::remove_all(s.dir.path());
  EXPECT_EQ(s.dbf->ChangePassword("admin", "新密码new", "x", "x"), TDbf::kPsdNotSaved);
  EXPECT_FALSE(s.dbf->CheckUser("admin", "x", group, authority));
  EXPECT_TRUE(s.dbf->CheckUser("admin", "新密码new", group, authority));
}

// Two entries share name and password. The change hits only the first, group 1, so the old
// password still logs in as the second, group 2.
TEST(DbfUsers, OnlyTheFirstMatchingDuplicateChanges) {
  Store s;
  TUserBlock block = TDbf::DefaultUsers();
  block.Users[1] = Entry(1, 0, "bob", "same");
  block.Users[2] = Entry(2, 0, "bob", "same");
  block.Count = 3;
  ASSERT_TRUE(s.dbf->SaveUsersFrom(block));
  EXPECT_EQ(s.dbf->ChangePassword("bob", "same", "new", "new"), TDbf::kPsdChanged);
  int32_t group, authority;
  ASSERT_TRUE(s.dbf->CheckUser("bob", "new", group, authority));
  EXPECT_EQ(group, 1);
  ASSERT_TRUE(s.dbf->CheckUser("bob", "same", group, authority));
  EXPECT_EQ(group, 2);
}

// Builds a block whose count field is set apart from how many entries are filled: entry 0 is root
// in group 0 and the rest are userN in group 2. The block is then cut or padded with 0x5A filler
// to size bytes.
std::string BlockBytes(int32_t count, int entries, size_t size) {
  TUserBlock block{};
  block.Count = count;
  for (int i = 0; i < entries && i < TUserBlock::kMaxUsers; ++i) {
    block.Users[i] = Entry(i == 0 ? 0 : 2, 5, i == 0 ? "root" : "user" + std::to_string(i), "pw");
  }
  std::string bytes(reinterpret_cast<const char*>(&block), sizeof block);
  bytes.resize(size, '\x5A');
  return bytes;
}

// A count outside 1 to 100, or a file without one whole entry, gives the default content. A count
// above the whole entries present gives just those, so 3 with 2 whole becomes 2. A file over 4804
// bytes uses its first block. In each case the file's bytes stay as they were.
TEST(DbfUsers, DamagedFilesGiveTheDefaultOrTheirWholeEntries) {
  const struct {
    const char* label;
    std::string bytes;
    int32_t wantCount;  // 0: the default content
  } cases[] = {
      {"empty", "", 0},
      {"two bytes", "\x01\x00", 0},
      {"count 0", BlockBytes(0, 3, 4804), 0},
      {"count -5", BlockBytes(-5, 3, 4804), 0},
      {"count 101", BlockBytes(101, 3, 4804), 0},
      {"count 2^31-1", BlockBytes(2147483647, 3, 4804), 0},
      {"count 2 without entries", BlockBytes(2, 2, 4), 0},
      {"count 3, entry 2 cut", BlockBytes(3, 3, 4 + 48 * 2 + 10), 2},
      {"count 100, full", BlockBytes(100, 100, 4804), 100},
      {"oversized", BlockBytes(3, 3, 10000), 3},
  };
  for (const auto& c : cases) {
    Store s;
    vztest::WriteFileBytes(s.UserFile(), c.bytes);
    // Mode 0644 before reopening, so the 0600 check below shows opening resets the permissions.
    std::filesystem::permissions(s.UserFile(), std::filesystem::perms(0644));
    s.Reopen();
    const TUserBlock users = s.dbf->Users();
    TUserBlock loaded;
    ASSERT_TRUE(s.dbf->LoadUsersInto(loaded)) << c.label;
    EXPECT_EQ(std::memcmp(&users, &loaded, sizeof users), 0) << c.label;
    int32_t group = -1, authority = -1;
    if (c.wantCount == 0) {
      EXPECT_EQ(users.Count, 1) << c.label;
      EXPECT_TRUE(s.dbf->CheckUser("admin", "qmvtx", group, authority)) << c.label;
      EXPECT_FALSE(s.dbf->CheckUser("root", "pw", group, authority)) << c.label;
    } else {
      EXPECT_EQ(users.Count, c.wantCount) << c.label;
      // With wantCount entries kept, root and user(wantCount - 1) log in and user(wantCount) does
      // not.
      EXPECT_TRUE(s.dbf->CheckUser("root", "pw", group, authority)) << c.label;
      EXPECT_TRUE(s.dbf->CheckUser("user" + std::to_string(c.wantCount - 1), "pw", group, authority)) << c.label;
      EXPECT_FALSE(s.dbf->CheckUser("user" + std::to_string(c.wantCount), "pw", group, authority)) << c.label;
      EXPECT_FALSE(s.dbf->CheckUser("admin", "qmvtx", group, authority)) << c.label;
    }
    // The cut entry's remains and slots never written are no accounts.
    EXPECT_FALSE(s.dbf->CheckUser("", "", group, authority)) << c.label;
    EXPECT_EQ(vztest::ReadFileBytes(s.UserFile()), c.bytes) << c.label << ": a damaged file is kept for inspection";
    EXPECT_EQ(ModeOf(s.UserFile()), 0600u) << c.label;
  }
  // The rejected count and the short file are both reported in the failure log.
  const std::string failureLog = vztest::ReadFileBytes(vz::LogFilePath());
  EXPECT_NE(failureLog.find("counts 101 users (1..100 allowed), the default users are used"), std::string::npos);
  EXPECT_NE(failureLog.find("counts 3 users but holds 2 whole entries"), std::string::npos);
}

// SaveUsersFrom refuses counts 0, -1 and 101, leaving the in-memory count at 1 and the file
// unchanged.
TEST(DbfUsers, BlocksWithACountOutsideTheRangeAreNotSaved) {
  Store s;
  const std::string before = vztest::ReadFileBytes(s.UserFile());
  for (int32_t count : {0, -1, 101}) {
    TUserBlock block = TDbf::DefaultUsers();
    block.Count = count;
    EXPECT_FALSE(s.dbf->SaveUsersFrom(block)) << count;
    EXPECT_EQ(s.dbf->Users().Count, 1);
  }
  EXPECT_EQ(vztest::ReadFileBytes(s.UserFile()), before);
}

}  // namespace
