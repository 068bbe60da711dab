// DevLst.ini and GroupLst.ini: bytes against goldens, reading of the other
// encodings, the checks of every value read, modes and crash safety.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DevLstTestUtil.h"
#include "IniFile.h"

namespace fs = std::filesystem;
using devlsttest::DataFile;
using devlsttest::LogTail;
using devlsttest::Rec;

namespace {

// The registry of the goldens: two assigned records (one with a CJK name,
// one on a host name with P2P) and one unassigned record, which is not saved.
void FillGoldenRegistry(TDevLst& lst) {
  // Record a covers a CJK name, a password, and Plan entries including -1, all read back by
  // ExpectGoldenRecords.
  auto a = Rec("192.168.1.10", 5000, 0, "前门摄像机", 1, 1);
  vz::SetField(a->Password, "p@ss");
  a->StreamType = 1;
  a->RecStyle = 2;
  a->Plan[0] = 0xFFFFFF;
  a->Plan[6] = -1;
  lst.AddOrReplace(std::move(a));
  // Made without a group, so it stays unassigned and is left out of the saved file.
  lst.AddOrReplace(Rec("10.0.0.9", 5000, 0, "found by search"));  // unassigned
  // b uses a host name, P2P and an empty user name.
  auto b = Rec("cam-3.example.lan", 7000, 3, "Yard", 2, 4);
  b->IsUsedP2P = 1;
  vz::SetField(b->UserName, "");
  vz::SetField(b->Password, "secret");
  b->StreamEffect = 1;
  b->IsActiveAudio = 0;
  b->RecStreamType = 1;
  lst.AddOrReplace(std::move(b));
  // Group 0 is reset to its default-constructed value before it is named. Groups 2 and 9 differ
  // from the defaults in Used and SplitNum.
  lst.Groups[0] = {};
  vz::SetField(lst.Groups[0].Name, "未分组");
  vz::SetField(lst.Groups[1].Name, "大门");
  lst.Groups[1].SplitNum = 4;
  lst.Groups[2].Used = true;
  lst.Groups[9].SplitNum = 9;
}

// Returns the permission, setuid, setgid and sticky bits, or 0 when stat fails, so a missing file
// fails any mode check.
unsigned ModeOf(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The names are sorted so the comparison does not depend on directory order.
std::vector<std::string> FolderEntries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The persistent fields the goldens hold, as a record compares after a load.
void ExpectGoldenRecords(TDevLst& lst, const std::string& cjkName) {
  // Two records: the unassigned one from FillGoldenRegistry is not in the file.
  ASSERT_EQ(lst.Count(), 2);
  const TDevRecord* a = lst.Find("192.168.1.10", 5000, 0);
  const TDevRecord* b = lst.Find("cam-3.example.lan", 7000, 3);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(vz::FieldText(a->DevName), cjkName);
  EXPECT_EQ(vz::FieldText(a->Password), "p@ss");
  EXPECT_EQ(a->PlayGroup, 1);
  EXPECT_EQ(a->PlayIndex, 1);
  EXPECT_EQ(a->StreamType, 1);
  EXPECT_EQ(a->RecStyle, 2);
  EXPECT_EQ(a->Plan[0], 0xFFFFFF);
  EXPECT_EQ(a->Plan[6], -1);
  // IsActiveAudio was never set on a, so 1 is the value Rec gave it; b's 0 was set explicitly.
  EXPECT_EQ(a->IsActiveAudio, 1);
  EXPECT_EQ(b->IsUsedP2P, 1);
  EXPECT_EQ(vz::FieldText(b->UserName), "");
  EXPECT_EQ(vz::FieldText(b->SvrIP), "cam-3.example.lan");
  EXPECT_EQ(b->StreamEffect, 1);
  EXPECT_EQ(b->IsActiveAudio, 0);
  EXPECT_EQ(b->RecStreamType, 1);
  EXPECT_EQ(b->PlayGroup, 2);
  EXPECT_EQ(b->PlayIndex, 4);
}

class DevLstFiles : public ::testing::Test {
 protected:
  // Both paths use TDevLst's own file names inside the temporary folder.
  fs::path Dev() const { return dir_ / TDevLst::kDevFileName; }
  fs::path Group() const { return dir_ / TDevLst::kGroupFileName; }
  vztest::TempDir dir_;
};

// The files written must equal the goldens byte for byte. DevLst.ini, which holds passwords, must
// be exactly 0600; GroupLst.ini only needs owner read and write.
TEST_F(DevLstFiles, SavedFilesEqualTheGoldensAndLoadBack) {
  TDevLst lst(dir_.str());
  FillGoldenRegistry(lst);
  ASSERT_TRUE(lst.SaveDevices());
  ASSERT_TRUE(lst.SaveGroups());
  EXPECT_EQ(vztest::ReadFileBytes(Dev()), vztest::ReadFileBytes(DataFile("DevLst.golden.ini")));
  EXPECT_EQ(vztest::ReadFileBytes(Group()), vztest::ReadFileBytes(DataFile("GroupLst.golden.ini")));
  EXPECT_EQ(ModeOf(Dev()), 0600u);
  EXPECT_EQ(ModeOf(Group()) & 0600u, 0600u);

  // Saving one device rewrites only its section, in place.
  TDevRecord* a = lst.Find("192.168.1.10", 5000, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(lst.SaveDevice(*a));
  EXPECT_EQ(vztest::ReadFileBytes(Dev()), vztest::ReadFileBytes(DataFile("DevLst.golden.ini")));

  TDevLst back(dir_.str());
  EXPECT_TRUE(back.LoadGroups());
  ASSERT_TRUE(back.LoadDevices());
  ExpectGoldenRecords(back, "前门摄像机");  // the unassigned record is gone
  EXPECT_EQ(vz::FieldText(back.Groups[0].Name), "未分组");
  EXPECT_EQ(vz::FieldText(back.Groups[1].Name), "大门");
  EXPECT_EQ(back.Groups[1].SplitNum, 4);
  EXPECT_TRUE(back.Groups[2].Used);
  EXPECT_FALSE(back.Groups[3].Used);
  EXPECT_EQ(back.Groups[9].SplitNum, 9);
  // A group never named in the file gets "Group" followed by its index.
  EXPECT_EQ(std::string(vz::FieldText(back.Groups[5].Name)), "Group5");
}

// The same two records are read from a plain UTF-8 file, from one with a byte order mark, and from
// an eight-bit one; only the name differs.
TEST_F(DevLstFiles, ReadsUtf8AndEightBitFiles) {
  const struct {
    const char* file;
    const char* name;
  } cases[] = {{"DevLst.utf8.ini", "前门摄像机"}, {"DevLst.utf8bom.ini", "前门摄像机"}, {"DevLst.latin1.ini", "Caméra Süd"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::copy_file(DataFile(c.file), Dev(), fs::copy_options::overwrite_existing);
    TDevLst lst(dir_.str());
    ASSERT_TRUE(lst.LoadDevices());
    ExpectGoldenRecords(lst, c.name);
  }
}

// A missing DevLst.ini makes LoadDevices return false and empties the list, so the record added
// before does not survive. For GroupLst.ini the loop runs twice. First there is no file and
// LoadGroups returns false. Then the file holds only the two bytes FF FE and it returns true. Both
// runs leave the defaults.
TEST_F(DevLstFiles, MissingAndEmptyFilesGiveTheDefaults) {
  TDevLst lst(dir_.str());
  lst.AddOrReplace(Rec("10.0.0.1", 5000, 0, "old", 1, 1));
  EXPECT_FALSE(lst.LoadDevices());
  EXPECT_EQ(lst.Count(), 0);
  for (const std::string& bytes : {std::string("<missing>"), std::string("\xFF\xFE", 2)}) {
    if (bytes != "<missing>") vztest::WriteFileBytes(Group(), bytes);
    EXPECT_EQ(lst.LoadGroups(), bytes != "<missing>");
    EXPECT_EQ(std::string(vz::FieldText(lst.Groups[0].Name)), "GroupNoUsed");
    for (int i = 1; i <= 9; ++i) {
      // The defaults: only group 1 is used, each group has 16 panes, and each is named "Group"
      // followed by its index.
      EXPECT_EQ(lst.Groups[i].Used, i == 1) << i;
      EXPECT_EQ(lst.Groups[i].SplitNum, 16) << i;
      EXPECT_EQ(std::string(vz::FieldText(lst.Groups[i].Name)), "Group" + std::to_string(i));
    }
  }
}

// One good section beside one whose key holds the value under test.
std::string TwoSections(const std::string& key, const std::string& value) {
  // The good section is named after host, port and channel, while the tested one is named "t"; its
  // record still loads when the value is accepted.
  std::string good = "[10.1.1.1_5000_0]\nDevIP=10.1.1.1\nSvrIP=10.1.1.1\nDataPort=5000\nPlayGroup=1\nPlayIndex=1\n";
  std::string tested = "[t]\nDevIP=10.2.2.2\nSvrIP=10.2.2.2\nDataPort=6000\nChl=1\nPlayGroup=2\nPlayIndex=2\n";
  // The key under test replaces its line or is added.
  const std::string line = "\n" + key + "=";
  const size_t at = tested.find(line);
  if (at != std::string::npos) {
    const size_t end = tested.find('\n', at + 1);
    // erase starts just after the newline found and removes end - at characters, which covers the
    // key's line up to and including its own newline.
    tested.erase(at + 1, end - at);
  }
  tested += key + "=" + value + "\n";
  return good + tested;
}

// Each case loads a file whose second section carries one value. PlayIndex may not be negative or
// over 64, Chl over 31, or PlayGroup over 9. DataPort runs from 1 to 65535, DevType and StreamType
// stop at 255, and Plan takes any 32-bit signed value. Hosts stop at 39 characters and may hold no
// slash, space, bracket, empty label or octet over 255. Passwords stop at 19 bytes; an 18-byte
// user name passes and a 21-byte one is refused.
TEST_F(DevLstFiles, EveryValueReadIsCheckedAndABadOneRefusesItsRecordOnly) {
  const std::string host39(39, 'h'), host40(40, 'h');
  const struct {
    const char* key;
    std::string value;
    bool accepted;
  } cases[] = {
      {"PlayIndex", "64", true},   {"PlayIndex", "65", false},         {"PlayIndex", "-1", false},
      {"Chl", "31", true},         {"Chl", "32", false},               {"Chl", "x", false},
      {"DataPort", "1", true},     {"DataPort", "65535", true},        {"DataPort", "0", false},
      {"DataPort", "65536", false}, {"DataPort", "50a", false}, {"DataPort", "", false},        {"PlayGroup", "9", true},
      {"PlayGroup", "10", false},  {"PlayGroup", "one", false},        {"DevType", "255", true},
      {"DevType", "256", false},   {"StreamType", "256", false},       {"Plan[3]", "2147483647", true},
      {"Plan[3]", "-2147483648", true}, {"Plan[3]", "2147483648", false}, {"DevIP", "cam-2.site.lan", true},
      {"DevIP", "10.2.2.2", true}, {"DevIP", "../../etc", false},      {"DevIP", "a/b", false},
      {"DevIP", "1.2.3.256", false}, {"DevIP", "host..lan", false},    {"DevIP", ".lan", false},
      {"DevIP", "", false},        {"DevIP", "a b", false},            {"DevIP", host39, true},
      {"DevIP", host40, false},    {"SvrIP", "../x", false},           {"SvrIP", "cam]x", false},
      {"Password", std::string(19, 'p'), true}, {"Password", std::string(20, 'p'), false},
      {"UserName", "管理员管理员管", false},  // 21 bytes
      {"UserName", "管理员管理员", true},     // 18 bytes
      {"IsActiveAudio", "yes", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    vztest::WriteFileBytes(Dev(), TwoSections(c.key, c.value));
    LogTail log;
    TDevLst lst(dir_.str());
    // A refused value costs only its own record; the file still loads.
    ASSERT_TRUE(lst.LoadDevices());
    EXPECT_NE(lst.Find("10.1.1.1", 5000, 0), nullptr);  // the good neighbour stays
    EXPECT_EQ(lst.Count(), c.accepted ? 2 : 1);
    const std::string logged = log.Text();
    EXPECT_EQ(logged.find("refused") != std::string::npos, !c.accepted) << logged;
    if (!c.accepted) {
      // The log names the key that was refused.
      EXPECT_NE(logged.find(std::string(c.key) + "="), std::string::npos) << logged;
    }
    // Not even the accepted 19-character password may appear in the log.
    EXPECT_EQ(logged.find(std::string(19, 'p')), std::string::npos) << "a password reached the log";
  }
}

// SplitNum values 13 and 64 are kept, while 3, 0 and non-numbers fall back to 16, and IsUsed "x"
// reads as not used. Each bad value is logged with its key. A name longer than the field is cut to
// 39 bytes, 13 three-byte characters, never inside a character.
TEST_F(DevLstFiles, GroupValuesAreCheckedAndNamesCutAtACharacter) {
  const std::string name14 = "一二三四五六七八九十甲乙丙丁";  // 42 bytes: 13 characters fit
  vztest::WriteFileBytes(Group(), "[Group]\nGroup0=" + name14 + "\nSplitNum1=13\nSplitNum2=3\nSplitNum3=abc\n"
                                  "SplitNum4=64\nSplitNum5=0\nIsUsed6=1\nIsUsed7=x\nGroup8=" + name14.substr(0, 39) + "\n");
  LogTail log;
  TDevLst lst(dir_.str());
  ASSERT_TRUE(lst.LoadGroups());
  EXPECT_EQ(lst.Groups[1].SplitNum, 13);
  EXPECT_EQ(lst.Groups[2].SplitNum, 16);
  EXPECT_EQ(lst.Groups[3].SplitNum, 16);
  EXPECT_EQ(lst.Groups[4].SplitNum, 64);
  EXPECT_EQ(lst.Groups[5].SplitNum, 16);
  EXPECT_TRUE(lst.Groups[6].Used);
  EXPECT_FALSE(lst.Groups[7].Used);
  // Group 0's 42-byte name and group 8's exact 39-byte name end up equal.
  EXPECT_EQ(std::string(vz::FieldText(lst.Groups[0].Name)), name14.substr(0, 39));
  EXPECT_EQ(std::string(vz::FieldText(lst.Groups[8].Name)), name14.substr(0, 39));
  const std::string logged = log.Text();
  for (const char* key : {"SplitNum2=", "SplitNum3=", "SplitNum5=", "IsUsed7="}) {
    EXPECT_NE(logged.find(key), std::string::npos) << key << "\n" << logged;
  }
}

// DevName holds up to 79 bytes. 26 three-byte characters use 78 bytes and fit; a 27th would reach
// 81 and is dropped whole.
TEST_F(DevLstFiles, CjkNamesAtTheByteLimitsAreCutOnlyAtACharacter) {
  const std::string cjk = "摄";  // 3 bytes
  std::string fits, over;
  for (int i = 0; i < 26; ++i) fits += cjk;  // 78 bytes of the 79
  over = fits + cjk;                         // 81 bytes
  std::string ascii79(79, 'n');
  const struct {
    std::string name;
    std::string kept;
  } cases[] = {{fits, fits}, {over, fits}, {ascii79, ascii79}, {ascii79 + "x", ascii79}, {"n" + fits, "n" + fits},
               {"nn" + fits, "nn" + fits.substr(0, 75)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    vztest::WriteFileBytes(Dev(), "[s]\nDevName=" + c.name + "\nDevIP=10.1.1.1\nSvrIP=10.1.1.1\nDataPort=1\nPlayGroup=1\n");
    TDevLst lst(dir_.str());
    ASSERT_TRUE(lst.LoadDevices());
    TDevRecord* r = lst.Get(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(vz::FieldText(r->DevName)), c.kept);
    // The kept name is always valid UTF-8.
    EXPECT_TRUE(vz::IsValidUtf8(vz::FieldText(r->DevName)));
    // Written and read again, the name stays whole.
    ASSERT_TRUE(lst.SaveDevices());
    TDevLst back(dir_.str());
    ASSERT_TRUE(back.LoadDevices());
    ASSERT_NE(back.Get(0), nullptr);
    EXPECT_EQ(std::string(vz::FieldText(back.Get(0)->DevName)), c.kept);
  }
}

// Both SaveDevices and SaveDevice leave the file at 0600, even when it was 0644 before they ran.
TEST_F(DevLstFiles, PasswordFileIsPrivateEvenWhenItWasNot) {
  vztest::WriteFileBytes(Dev(), "");
  ::chmod(Dev().c_str(), 0644);
  TDevLst lst(dir_.str());
  lst.AddOrReplace(Rec("10.0.0.1", 5000, 0, "a", 1, 1));
  ASSERT_TRUE(lst.SaveDevices());
  EXPECT_EQ(ModeOf(Dev()), 0600u);
  ::chmod(Dev().c_str(), 0644);
  ASSERT_TRUE(lst.SaveDevice(*lst.Get(0)));
  EXPECT_EQ(ModeOf(Dev()), 0600u);
}

// Runs fn where the folder cannot be written: in a child without root's
// rights when the test runs as root (root writes anywhere), else here.
bool WithUnwritableFolder(const fs::path& dir, const std::function<bool()>& fn) {
  ::chmod(dir.c_str(), 0555);
  // Mode 0555 makes the folder unwritable for users other than root. As root, fn runs in a child
  // that first switches to gid and uid 65534. The child exits 1 when fn succeeded, 0 when it
  // failed, and 2 when the switch failed, and only a clean exit of 0 yields false. So a save
  // refused in the child exits 0, and the caller sees false.
  bool result = false;
  if (::geteuid() == 0) {
    const pid_t child = ::fork();
    if (child == 0) {
      // setgid goes first because once setuid has left root, changing the group would be refused.
      const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
      ::_exit(dropped ? (fn() ? 1 : 0) : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    result = !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  } else {
    result = fn();
  }
  ::chmod(dir.c_str(), 0755);
  return result;
}

// Five rounds of all three saves leave only the two data files, so rewrites leave nothing behind.
// With the folder unwritable every save fails, and both the files and the folder listing stay as
// they were.
TEST_F(DevLstFiles, RewritesLeaveNoTemporaryFilesAndAFailedOneKeepsTheOldFile) {
  TDevLst lst(dir_.str());
  FillGoldenRegistry(lst);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(lst.SaveDevices());
    ASSERT_TRUE(lst.SaveGroups());
    ASSERT_TRUE(lst.SaveDevice(*lst.Get(0)));
  }
  EXPECT_EQ(FolderEntries(dir_.path()), (std::vector<std::string>{"DevLst.ini", "GroupLst.ini"}));
  const std::string devBefore = vztest::ReadFileBytes(Dev());
  const std::string groupBefore = vztest::ReadFileBytes(Group());

  // These changes in memory ensure that a save which got through would have altered the files.
  lst.Get(0)->PlayIndex = 2;
  vz::SetField(lst.Groups[1].Name, "changed");
  EXPECT_FALSE(WithUnwritableFolder(dir_.path(), [&] { return lst.SaveDevices(); }));
  EXPECT_FALSE(WithUnwritableFolder(dir_.path(), [&] { return lst.SaveDevice(*lst.Get(0)); }));
  EXPECT_FALSE(WithUnwritableFolder(dir_.path(), [&] { return lst.SaveGroups(); }));
  EXPECT_EQ(vztest::ReadFileBytes(Dev()), devBefore);
  EXPECT_EQ(vztest::ReadFileBytes(Group()), groupBefore);
  EXPECT_EQ(FolderEntries(dir_.path()), (std::vector<std::string>{"DevLst.ini", "GroupLst.ini"}));
}

// SaveDevice on a record without a group reports success but creates no file. A section with
// PlayGroup 0 added by hand is skipped on load.
TEST_F(DevLstFiles, ARecordWithoutGroupIsNeitherWrittenNorRead) {
  TDevLst lst(dir_.str());
  lst.AddOrReplace(Rec("10.0.0.1", 5000, 0, "unassigned"));
  TDevRecord* r = lst.Get(0);
  EXPECT_TRUE(lst.SaveDevice(*r));  // nothing to write
  EXPECT_FALSE(fs::exists(Dev()));
  ASSERT_TRUE(lst.SaveDevices());
  // A hand-written section with PlayGroup 0 is skipped as well.
  vztest::WriteFileBytes(Dev(), vztest::ReadFileBytes(Dev()) + "[x]\nDevIP=10.0.0.2\nSvrIP=10.0.0.2\nDataPort=1\nPlayGroup=0\n");
  TDevLst back(dir_.str());
  ASSERT_TRUE(back.LoadDevices());
  EXPECT_EQ(back.Count(), 0);
}

// The section name is built from host, port and channel only, so two records that differ only in
// DevType share a section. SaveDevices writes both, and the later record's values win on load.
// SaveDevice rewrites the whole section from its one record.
TEST_F(DevLstFiles, SameKeyDifferentTypeShareOneSectionAndTheLastWrittenSurvives) {
  TDevLst lst(dir_.str());
  lst.AddOrReplace(Rec("10.0.0.1", 5000, 0, "type eleven", 1, 1, 11));
  lst.AddOrReplace(Rec("10.0.0.1", 5000, 0, "type five", 2, 3, 5));
  ASSERT_EQ(lst.Count(), 2);
  ASSERT_TRUE(lst.SaveDevices());
  {
    TDevLst back(dir_.str());
    ASSERT_TRUE(back.LoadDevices());
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(std::string(vz::FieldText(back.Get(0)->DevName)), "type five");
    EXPECT_EQ(back.Get(0)->DevType, 5);
    EXPECT_EQ(back.Get(0)->PlayGroup, 2);
  }
  // Saving the first one alone rewrites the shared section whole: one
  // section, every key once, the file reads back as that record.
  ASSERT_TRUE(lst.SaveDevice(*lst.Get(0)));
  TIniFile ini(Dev().string());
  EXPECT_EQ(ini.Sections(), std::vector<std::string>{"10.0.0.1_5000_0"});
  // The one section holds 23 keys, each once, so saving did not repeat a key.
  EXPECT_EQ(ini.Keys("10.0.0.1_5000_0").size(), 23u);
  TDevLst back(dir_.str());
  ASSERT_TRUE(back.LoadDevices());
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(std::string(vz::FieldText(back.Get(0)->DevName)), "type eleven");
  EXPECT_EQ(back.Get(0)->DevType, 11);
}

// A host containing "]" and a newline would start a new section if written. SaveDevice returns
// false for it. SaveDevices skips it, logs "not written" and still succeeds, and only the good
// record loads back.
TEST_F(DevLstFiles, ARecordThatWouldBreakTheFileIsNotWritten) {
  TDevLst lst(dir_.str());
  lst.AddOrReplace(Rec("10.0.0.1", 5000, 0, "good", 1, 1));
  auto bad = Rec("x]\n[y", 5000, 0, "bad", 1, 2);
  TDevRecord* badPtr = bad.get();
  lst.AddOrReplace(std::move(bad));
  LogTail log;
  EXPECT_FALSE(lst.SaveDevice(*badPtr));
  ASSERT_TRUE(lst.SaveDevices());
  EXPECT_NE(log.Text().find("not written"), std::string::npos);
  TDevLst back(dir_.str());
  ASSERT_TRUE(back.LoadDevices());
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(std::string(vz::FieldText(back.Get(0)->DevName)), "good");
}

}  // namespace
