/*
 * Tests the registry-style store, which maps a backslash key to an INI file under the config
 * folder and a sub-key to a section in that file. Each test points XDG_CONFIG_HOME at its own
 * temporary folder and restores it afterwards. The cases cover path and section mapping, round
 * trips with case-insensitive names, the UTF-16LE file format and its 0600 mode, refused names and
 * blocked folders, concurrent writers, the fallback used when the config home is relative, and
 * IniReadInteger on a plain file.
 */
#include "RegStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AppPaths.h"
#include "IniFile.h"
#include "TestEnv.h"
#include "TextCodec.h"

namespace {

// Points the store at a fresh folder for the test and back afterwards.
class RegStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous value is saved so TearDown can restore it, and the comma expression sets both
    // fields in one statement.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old, hadValue_ = true;
    ::setenv("XDG_CONFIG_HOME", dir_.str().c_str(), 1);
  }
  // Restoring, or unsetting when no value was set before, keeps later tests in the same process
  // from seeing this test's folder.
  void TearDown() override {
    if (hadValue_) {
      ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  vztest::TempDir dir_;
  std::string saved_;
  bool hadValue_ = false;
};

TEST_F(RegStore, KeysAndSubKeysMapToFilesAndSections) {
  struct Case {
    const char* key;
    std::string file;  // below the config folder
  };
  // Empty components from leading, doubled or trailing backslashes are dropped, and ".."
  // components are dropped as well, so every path stays below vzSoft; an empty or ".." key falls
  // back to SoftWare plus the executable's base name.
  const Case files[] = {
      {"SoftWare\\vzSoft\\vzSurveillance", "vzSoft/SoftWare/vzSoft/vzSurveillance.ini"},
      {"Software\\vzSDK\\", "vzSoft/Software/vzSDK.ini"},
      {"\\SoftWare\\\\x", "vzSoft/SoftWare/x.ini"},
      {"SoftWare\\..\\..\\..\\etc\\passwd", "vzSoft/SoftWare/etc/passwd.ini"},
      {"", "vzSoft/SoftWare/" + vz::ExeBaseName() + ".ini"},
      {"..", "vzSoft/SoftWare/" + vz::ExeBaseName() + ".ini"},
  };
  for (const auto& c : files) {
    EXPECT_EQ(vz::RegFilePath(c.key), dir_.str() + "/" + c.file) << c.key;
  }
  struct SectionCase {
    const char* section;
    const char* name;
  };
  // Backslashes become slashes and empty parts are dropped, so "\a\\b\" becomes "a/b", and an
  // empty section stays empty.
  const SectionCase sections[] = {{"", ""}, {"Login", "Login"}, {"Login\\", "Login"}, {"Dev\\Cam1", "Dev/Cam1"},
                                  {"\\a\\\\b\\", "a/b"}};
  for (const auto& c : sections) {
    EXPECT_EQ(vz::RegSectionName(c.section), c.name) << c.section;
  }
}

// "user" overwrites "User" because names are case-insensitive, but the file keeps the first
// spelling; section "\", "dev\cam1" and "Dev/Cam1" match "" and "Dev\Cam1" as written.
TEST_F(RegStore, ValuesRoundTripThroughTheFile) {
  const char* key = "Software\\vzSDK";
  EXPECT_TRUE(vz::RegWriteString("", "User", "admin", key));
  EXPECT_TRUE(vz::RegWriteInteger("Dev\\Cam1", "Port", -5000, key));
  EXPECT_TRUE(vz::RegWriteBool("Dev\\Cam1", "AutoConnect", true, key));
  EXPECT_TRUE(vz::RegWriteString("", "Name", "\xE5\x89\x8D\xE9\x97\xA8", key));  // 前门
  EXPECT_TRUE(vz::RegWriteString("", "user", "operator", key));                 // same value, other case

  EXPECT_EQ(vz::RegReadString("", "USER", "?", key), "operator");
  EXPECT_EQ(vz::RegReadString("\\", "Name", "?", key), "\xE5\x89\x8D\xE9\x97\xA8");
  EXPECT_EQ(vz::RegReadInteger("dev\\cam1", "Port", 0, key), -5000);
  EXPECT_TRUE(vz::RegReadBool("Dev/Cam1", "AutoConnect", false, key));
  EXPECT_EQ(vz::RegReadString("Dev\\Cam1", "Missing", "dflt", key), "dflt");
  // A value stored in a sub-key's section cannot be read from the key's root section, and a key
  // whose file is missing answers the default.
  EXPECT_EQ(vz::RegReadInteger("", "Port", 7, key), 7);  // the sub-key's value is not the key's
  EXPECT_EQ(vz::RegReadInteger("Other", "Port", 8, "Software\\Missing"), 8);

  const std::string bytes = vztest::ReadFileBytes(dir_.str() + "/vzSoft/Software/vzSDK.ini");
  // The file starts with the UTF-16LE mark, uses CRLF lines with a blank line between sections,
  // writes the root section as "[]" and stores true as 1.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(vz::DecodeTextFile(bytes),
            "[]\r\nUser=operator\r\nName=\xE5\x89\x8D\xE9\x97\xA8\r\n\r\n[Dev/Cam1]\r\nPort=-5000\r\nAutoConnect=1\r\n");
  // Keys hold stored logins: only their user reads them.
  struct stat st {};
  ASSERT_EQ(::stat((dir_.str() + "/vzSoft/Software/vzSDK.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A name containing '=' and an empty name are both refused, so each write returns false.
TEST_F(RegStore, RefusedNamesAndUnwritableFoldersAnswerFalse) {
  EXPECT_FALSE(vz::RegWriteString("s", "a=b", "x", "Software\\T"));
  EXPECT_FALSE(vz::RegWriteString("s", "", "x", "Software\\T"));
  // A file where the key's folder should be.
  std::filesystem::create_directories(dir_ / "vzSoft");
  // A regular file sits where the key's folder must be created, so the write fails and the read
  // returns its default of 3.
  vztest::WriteFileBytes(dir_ / "vzSoft" / "Blocked", "not a folder");
  EXPECT_FALSE(vz::RegWriteInteger("s", "n", 1, "Blocked\\T"));
  EXPECT_EQ(vz::RegReadInteger("s", "n", 3, "Blocked\\T"), 3);
}

std::string ValueName(int thread, int index) {
  std::string name = "t";
  name += std::to_string(thread);
  name += '_';
  name += std::to_string(index);
  return name;
}

// Four threads write 15 distinct names each into one file, and all 60 values must survive, so
// concurrent read-modify-write cycles on the file must not lose one another's updates.
TEST_F(RegStore, ConcurrentWritersKeepEveryValue) {
  constexpr int kThreads = 4;
  constexpr int kWrites = 15;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kWrites; ++i) {
        vz::RegWriteInteger("Load", ValueName(t, i), t * 100 + i, "Software\\C");
      }
    });
  }
  for (auto& th : threads) th.join();
  TIniFile ini(vz::RegFilePath("Software\\C"));
  EXPECT_EQ(ini.Keys("Load").size(), static_cast<size_t>(kThreads * kWrites));
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kWrites; ++i) {
      EXPECT_EQ(ini.ReadInteger("Load", ValueName(t, i), -1), t * 100 + i);
    }
  }
}

// A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config; only HOME is restored here,
// while TearDown restores XDG_CONFIG_HOME.
TEST_F(RegStore, RelativeConfigHomeIsIgnored) {
  const char* home = std::getenv("HOME");
  const std::string oldHome = home ? home : "";
  ::setenv("HOME", dir_.str().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
  EXPECT_EQ(vz::RegFilePath("A\\B"), dir_.str() + "/.config/vzSoft/A/B.ini");
  if (home) {
    ::setenv("HOME", oldHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

// Section and key lookups ignore case, a non-numeric value answers the default, and so does a
// missing file.
TEST(IniReadInteger, ReadsAFileOrAnswersTheDefault) {
  vztest::TempDir dir;
  const std::string path = (dir / "DevLst.ini").string();
  vztest::WriteFileBytes(path, "[DevLst]\r\nCount=12\r\nBad=x\r\n");
  EXPECT_EQ(vz::IniReadInteger(path, "devlst", "count", -1), 12);
  EXPECT_EQ(vz::IniReadInteger(path, "DevLst", "Bad", -1), -1);
  EXPECT_EQ(vz::IniReadInteger((dir / "none.ini").string(), "DevLst", "Count", -2), -2);
}

}  // namespace
