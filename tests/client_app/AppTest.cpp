// The application object: what it creates, the shared block, login, the log,
// the scheduled reboot and the companion program.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppAutostart.h"
#include "AppCompanion.h"
#include "AppPaths.h"
#include "FileUtils.h"
#include "AppTestEnv.h"
#include "IniFile.h"
#include "LogWriter.h"
#include "RegStore.h"
#include "ShareMem.h"
#include "TestEnv.h"
#include "class_App.h"
#include "class_Dbf.h"
#include "class_DevLst.h"
#include "vzSDK.h"
#include "../common_util/WaitFor.h"

namespace {

namespace fs = std::filesystem;

using utiltest::WaitFor;

// Paths() gives each call its own instance and shared-memory names from the process id plus a
// counter. Two TApp objects in one test, or tests in parallel processes, then never share a block
// or a per-user store key.
class AppTest : public testing::Test {
 protected:
  TAppPaths Paths() const {
    static std::atomic<int> counter{0};
    const int n = counter++;
    TAppPaths p;
    p.ProgramFolder = dir_.str() + "/";
    p.IniPath = p.ProgramFolder + "vzSurveillance.ini";
    p.LogFolder = p.ProgramFolder + "vzLog/";
    p.SnapshotFolder = p.ProgramFolder + "vzSnapshot/";
    p.InstanceName = "vzAppTest" + std::to_string(::getpid()) + "_" + std::to_string(n);
    // This path is never run; tests compare it in the shared block and in the autostart entry.
    p.ExePath = "/opt/vz/bin/vzSurveillance";
    p.ShareName = "/vzt_app_" + std::to_string(::getpid()) + "_" + std::to_string(n);
    p.DiskShareName = p.ShareName + "_disk";
    return p;
  }

  vztest::TempDir dir_;
};

// Constructing a TApp creates db.dat, the settings file, GroupLst.ini and vzLog/ in the program
// folder. The settings file holds only the activation delay.
TEST_F(AppTest, FirstStartCreatesTheDefaultFiles) {
  TApp app(Paths());
  for (const char* name : {"db.dat", "vzSurveillance.ini", "GroupLst.ini"}) {
    EXPECT_TRUE(fs::is_regular_file(dir_ / name)) << name;
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "vzLog"));
  EXPECT_EQ(vztest::ReadFileBytes(dir_ / "vzSurveillance.ini"),
            apptest::Utf16File("[SysParam]\r\nNVRActiveDelay=30\r\n"));
  EXPECT_EQ(app.Settings.SnapshotPath, dir_.str() + "/vzSnapshot/");
  EXPECT_EQ(app.UserName, "");
  // Nothing is stored yet, so automatic login fails.
  EXPECT_FALSE(app.TryAutoLogin());
  // No language has been applied yet, so the title is the instance name.
  EXPECT_EQ(app.Title, app.Paths().InstanceName);
  EXPECT_FALSE(app.IsWin7);
}

// The block is 516 bytes: the title at 0, the executable path at 256, and four bytes after them.
// NewlyCreated being false shows TApp created the block first.
TEST_F(AppTest, SharedBlockHoldsTitleAndPathAtFixedOffsets) {
  const TAppPaths paths = Paths();
  TApp app(paths);
  TShareMem reader;
  ASSERT_TRUE(reader.Create(paths.ShareName, 516));
  EXPECT_FALSE(reader.NewlyCreated());
  char* block = static_cast<char*>(reader.Memory());
  // 0x5A fills the last four bytes so that any write into them would show.
  std::memset(block + 512, 0x5A, 4);  // the last four bytes are never written

  TIniFile lang;
  lang.WriteString("TFAboutDlg", "txtSoftwareName.Caption", "网络视频监控");
  lang.WriteString("LogRes", "ProgramRun", "程序启动 %s");
  lang.WriteString("LogRes", "AlmType1", "移动侦测");
  lang.WriteString("LogRes", "LocalUser", "用户");
  // The title comes from the TFAboutDlg caption and the log texts from LogRes keys. A missing key
  // such as ProgramClose keeps its built-in English text.
  app.ApplyLanguage(lang);
  EXPECT_STREQ(block, "网络视频监控");
  EXPECT_STREQ(block + 256, "/opt/vz/bin/vzSurveillance");
  EXPECT_EQ(std::memcmp(block + 512, "\x5A\x5A\x5A\x5A", 4), 0);
  EXPECT_EQ(app.LogTexts.ProgramRun, "程序启动 %s");
  EXPECT_EQ(app.LogTexts.ProgramClose, "Program closed");  // absent: built-in text
  EXPECT_EQ(app.LogTexts.AlarmTypeNames[1], "移动侦测");
  EXPECT_EQ(app.LogTexts.LocalUser, "用户");

  // Without a title the instance name; a title longer than its field is
  // refused, never cut.
  app.ApplyLanguage(TIniFile());
  EXPECT_EQ(std::string(block), paths.InstanceName);
  TIniFile longTitle;
  // 256 characters plus a terminator exceed the 256-byte field, so the title is blanked while the
  // path field stays intact.
  longTitle.WriteString("TFAboutDlg", "txtSoftwareName.Caption", std::string(256, 'T'));
  app.ApplyLanguage(longTitle);
  EXPECT_STREQ(block, "");
  EXPECT_STREQ(block + 256, "/opt/vz/bin/vzSurveillance");
}

TEST_F(AppTest, AutoLoginWithStoredCredentialsAndTheDialogsChoiceSaved) {
  const TAppPaths paths = Paths();
  {
    TApp app(paths);
    EXPECT_FALSE(app.TryAutoLogin());  // off by default
    // With "Auto Login" ticked, the credentials go to the per-user store with mode 0600 and
    // IsRunAutoLogin is saved. The next TApp then loads both.
    app.AcceptLogin("admin", "qmvtx", 0, true);  // "Auto Login" ticked: saved
    EXPECT_EQ(apptest::ModeOf(vz::RegFilePath("SoftWare\\" + paths.InstanceName)), 0600u);
  }
  {
    TApp app(paths);
    EXPECT_EQ(app.Settings.IsRunAutoLogin, 1);
    EXPECT_EQ(app.UserName, "admin");
    EXPECT_TRUE(app.TryAutoLogin());
    EXPECT_EQ(app.UserGroup, 0);
    // A wrong stored password drops automatic login for this run only.
    app.Password = "wrong";
    EXPECT_FALSE(app.TryAutoLogin());
    EXPECT_EQ(app.Settings.IsRunAutoLogin, 1);
    // Unchanged choice: nothing is written.
    const auto before = fs::last_write_time(paths.IniPath);
    app.AcceptLogin("admin", "qmvtx", 0, true);
    EXPECT_EQ(fs::last_write_time(paths.IniPath), before);
  }
}

// SaveSettings creates or deletes the autostart entry from IsRunWithDesktop, using InstanceName
// and ExePath. LoadSettings gives back 1 after the entry was written.
TEST_F(AppTest, SaveSettingsWritesAndRemovesTheAutostartEntry) {
  const TAppPaths paths = Paths();
  TApp app(paths);
  EXPECT_EQ(app.IsRunWithDesktop, 0);
  app.IsRunWithDesktop = 1;
  ASSERT_TRUE(app.SaveSettings());
  EXPECT_TRUE(AutostartEnabled(paths.InstanceName, paths.ExePath));
  app.LoadSettings();
  EXPECT_EQ(app.IsRunWithDesktop, 1);
  app.IsRunWithDesktop = 0;
  ASSERT_TRUE(app.SaveSettings());
  EXPECT_FALSE(fs::exists(AutostartEntryPath(paths.InstanceName)));
}

TEST_F(AppTest, WriteLogFormatsTheObserverLineAndAppendsToTheStore) {
  TApp app(Paths());
  std::vector<std::string> lines;
  app.SetLogObserver([&](const std::string& line) { lines.push_back(line); });
  ASSERT_TRUE(app.WriteLog(1, "admin", app.LogTexts.ProgramRun));
  ASSERT_EQ(lines.size(), 1u);
  // The time is real, so only the length, the opening "[" and the fixed tail are checked.
  // "[YYYY-MM-DD hh:mm:ss" is 20 characters, so index 20 is the closing bracket.
  EXPECT_EQ(lines[0].size(), std::string("[2024-01-01 00:00:00]---admin Program started").size());
  EXPECT_EQ(lines[0].substr(0, 1), "[");
  EXPECT_EQ(lines[0].substr(20), "]---admin Program started");
  // The text is copied as it is, with no printf-style expansion, so "%s%n" stays literal.
  EXPECT_EQ(TApp::LogLine(TClockTime{2024, 1, 2, 3, 4, 5}, "u", "%s%n"), "[2024-01-02 03:04:05]---u %s%n");

  TLogLst found;
  ASSERT_TRUE(app.Dbf()->SearchLog(found, 1, 1e9, 0));
  ASSERT_EQ(found.Count(), 1);
  // The store keeps text and user name as separate fields, not the formatted line.
  EXPECT_EQ(found.Get(0)->TextView(), "Program started");
  EXPECT_EQ(found.Get(0)->UserNameView(), "admin");
}

// A device with a live player and a command that reports failure at 03:00:02 on a Monday. The
// attempt must first free every player, log the failure and not run again that day.
TEST_F(AppTest, FailedRebootIsLoggedAfterEveryPlayerWasFreedAndNotRepeatedThatDay) {
  TApp app(Paths());
  auto record = std::make_unique<TDevRecord>();
  std::strcpy(record->DevIP, "127.0.0.1");
  record->DataPort = 7000;
  record->PlayGroup = 1;
  record->PlayIndex = 1;
  vzNetHandle player = nullptr;
  ASSERT_TRUE(vzNet_Init(&player, 11, 0, 0, 0, 0));
  record->Player = player;
  const int index = app.DevLst()->AddOrReplace(std::move(record));
  ASSERT_GE(index, 0);

  std::atomic<int> commands{0};
  std::atomic<bool> freedFirst{false};
  app.SetRebootCommand([&] {
    ++commands;
    // Records whether the device's player was already freed when the command ran.
    freedFirst = app.DevLst()->Get(index)->Player == nullptr;  // disconnected before the command
    return false;
  });
  TClockTime now{2024, 1, 1, 3, 0, 2};  // a Monday
  app.SetClock([&] { return now; });
  // The expectations below show that a failed reboot sets StopCompanion back to false.
  app.StopCompanion = true;
  // Rule 8 (Monday–Friday) at 03:00 with no day interval.
  const uint32_t weekdays = TRebootSchedule{8, 3, 0, 0}.Pack();
  EXPECT_EQ(app.PollScheduledReboot(), TApp::TRebootState::None);
  ASSERT_TRUE(app.RebootCheck(weekdays));
  ASSERT_TRUE(app.StartScheduledReboot());
  // A second start while the first is still running is refused.
  EXPECT_FALSE(app.StartScheduledReboot());  // one at a time
  TApp::TRebootState state;
  // The assignment inside the lambda keeps the first state that is not Running for the check
  // below.
  ASSERT_TRUE(WaitFor([&] { return (state = app.PollScheduledReboot()) != TApp::TRebootState::Running; }));
  EXPECT_EQ(state, TApp::TRebootState::Failed);
  // The Failed result is reported once; the next poll is back to None.
  EXPECT_EQ(app.PollScheduledReboot(), TApp::TRebootState::None);
  EXPECT_EQ(commands, 1);
  EXPECT_TRUE(freedFirst);
  EXPECT_FALSE(app.StopCompanion);
  EXPECT_EQ(app.DevLst()->Get(index)->Player, nullptr);
  EXPECT_NE(vztest::ReadFileBytes(vz::LogFilePath()).find("reboot command failed"), std::string::npos);
  // The rest of the window and the same day: no new attempt; the next day
  // tries again.
  now.Second = 3;
  EXPECT_FALSE(app.RebootCheck(weekdays));
  // On the next day the window's first second qualifies again.
  now.Day = 2;
  now.Second = 0;
  EXPECT_TRUE(app.RebootCheck(weekdays));
  app.SetRebootCommand([] { return true; });
  ASSERT_TRUE(app.StartScheduledReboot());
  ASSERT_TRUE(WaitFor([&] { return (state = app.PollScheduledReboot()) != TApp::TRebootState::Running; }));
  // A command that succeeds ends in Rebooting instead of Failed.
  EXPECT_EQ(state, TApp::TRebootState::Rebooting);
}

TEST_F(AppTest, CompanionStartedFromTheProgramFolderAndEndedOnQuit) {
  const TAppPaths paths = Paths();
  const fs::path pidFile = dir_ / "companion.pid";
  pid_t pid = -1;
  {
    TApp app(paths);
    // The companion is the file <InstanceName>Mgr. It is absent here, so nothing starts and
    // nothing is reported.
    EXPECT_FALSE(app.StartCompanion());  // no such file: nothing, no report
    const fs::path program = dir_ / (paths.InstanceName + "Mgr");
    // The pid goes to a temporary name and is then moved into place, so the test never reads a
    // half-written file. Because the file appears in dir_, the companion's working folder is the
    // program folder.
    vztest::WriteFileBytes(program, "#!/bin/sh\necho $$ > companion.pid.tmp\nmv companion.pid.tmp companion.pid\n"
                                    "exec sleep 600\n");
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(app.StartCompanion());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(pidFile); }));  // started in its own folder
    pid = app.Companion().Pid();
    EXPECT_EQ(std::stoi(vztest::ReadFileBytes(pidFile)), pid);
    EXPECT_FALSE(app.StartCompanion());  // one copy
    // Both flags set before destruction make TApp end the companion.
    app.Closing = app.StopCompanion = true;
  }
  // kill(pid, 0) still succeeds on an unreaped child, so -1 shows the process was both ended and
  // waited for.
  EXPECT_EQ(::kill(pid, 0), -1);  // ended and collected
}

TEST_F(AppTest, CompanionKeepsRunningWhenQuitWasNotConfirmed) {
  const TAppPaths paths = Paths();
  const fs::path program = dir_ / (paths.InstanceName + "Mgr");
  vztest::WriteFileBytes(program, "#!/bin/sh\nexec sleep 600\n");
  fs::permissions(program, fs::perms::owner_all);
  pid_t pid = -1;
  {
    TApp app(paths);
    ASSERT_TRUE(app.StartCompanion());
    pid = app.Companion().Pid();
  }
  // Without Closing and StopCompanion, destruction leaves the companion running. The test kills it
  // itself.
  EXPECT_EQ(::kill(pid, 0), 0);  // as after a scheduled reboot
  ::kill(pid, SIGKILL);
}

// Installed, the program folder holds data only and the companion lies
// beside the client's executable (here the test's); a copy in the program
// folder comes first. Either way it runs in the program folder.
TEST_F(AppTest, CompanionFoundInTheProgramFolderElseBesideTheExecutable) {
  // The pid makes the name unique, because the copy beside the test executable sits in a folder
  // shared by every run.
  const std::string name = "vzCompanionProbe" + std::to_string(::getpid());
  const fs::path beside = fs::path(vz::FolderOf(vz::ExePath())) / name;
  const fs::path inFolder = dir_ / name;
  // Each copy writes where it lies into its working folder and waits.
  auto write = [](const fs::path& at) {
    // Each copy writes its own path into "ran" in its working folder and then keeps running.
    vztest::WriteFileBytes(at, "#!/bin/sh\necho " + at.string() + " > ran.tmp\nmv ran.tmp ran\nexec sleep 600\n");
    fs::permissions(at, fs::perms::owner_all);
  };
  struct Case {
    bool inFolder, beside;
    const fs::path* expected;  // null: nothing started
  } cases[] = {{false, false, nullptr}, {false, true, &beside}, {true, true, &inFolder}};
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove(dir_ / "ran", ec);
    if (c.inFolder) write(inFolder);
    if (c.beside) write(beside);
    TAppCompanion companion(dir_.str() + "/", name);
    const bool started = companion.Start();
    std::string ran;
    if (started && WaitFor([&] { return fs::exists(dir_ / "ran"); })) ran = vztest::ReadFileBytes(dir_ / "ran");
    // Stopping and deleting both copies before the checks means the next case begins with no copy
    // present.
    companion.Stop();
    fs::remove(inFolder, ec);
    fs::remove(beside, ec);
    EXPECT_EQ(started, c.expected != nullptr) << c.inFolder << c.beside;
    if (c.expected != nullptr) {
      EXPECT_EQ(ran, c.expected->string() + "\n");
    }
    EXPECT_FALSE(companion.Running());
  }
}

}  // namespace
