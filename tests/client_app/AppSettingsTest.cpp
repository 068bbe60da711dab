// The settings file, the stored credentials and the autostart entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "AppAutostart.h"
#include "AppCredentials.h"
#include "AppSettings.h"
#include "AppTestEnv.h"
#include "IniFile.h"
#include "LogWriter.h"
#include "RegStore.h"
#include "TestEnv.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder holding the settings file, with defaults pointing into
// it, so no test sees another's files.
class AppSettingsTest : public testing::Test {
 protected:
  vztest::TempDir dir_;
  // Members are initialised in declaration order, so dir_ must stay declared before ini_ and
  // defaults_, which both read it.
  std::string ini_ = (dir_ / "vzSurveillance.ini").string();
  // The first field is the folder searched for Sound/ (see the sound test). The second is the
  // SnapshotFolder given to a missing SnapshotPath.
  TAppSettingsDefaults defaults_{dir_.str() + "/", dir_.str() + "/vzSnapshot/"};
};

// A missing file makes LoadAppSettings return Missing. It writes only the activation delay and
// gives every other field its built-in default.
TEST_F(AppSettingsTest, FirstStartWritesTheActivationDelayAndReadsEveryDefault) {
  TAppSettings s;
  EXPECT_EQ(LoadAppSettings(ini_, defaults_, s), TSettingsFile::Missing);
  // Exact bytes: a BOM, then UTF-16LE text with CRLF line ends, one section and one key.
  EXPECT_EQ(vztest::ReadFileBytes(ini_), apptest::Utf16File("[SysParam]\r\nNVRActiveDelay=30\r\n"));
  EXPECT_EQ(s.NVRActiveDelay, 30);
  EXPECT_EQ(s.MinFreeSize, 3000);
  EXPECT_EQ(s.MinDelSizeM, 3000);
  EXPECT_EQ(s.RecDisk, "C");
  EXPECT_EQ(s.SnapshotPath, defaults_.SnapshotFolder);
  EXPECT_EQ(s.IsRunAutoPlay, 1);
  EXPECT_EQ(s.IsRunAutoLogin, 0);
  EXPECT_EQ(s.IsAlarmAutoRec, 0);
  EXPECT_EQ(s.IsImgEqualScaling, 0);
  EXPECT_EQ(s.IsAutoAdjustTime, 1);
  EXPECT_EQ(s.RecTimeLenAlm, 10);
  EXPECT_EQ(s.RecTimeLenNml, 600);
  EXPECT_EQ(s.IsFullScreen, 0);
  EXPECT_EQ(s.IsFullScreenToDeskTop, 0);
  EXPECT_EQ(s.AlmSoundActive, 1);
  EXPECT_EQ(s.AlmSoundPriority, 0);
  EXPECT_EQ(s.AlmSoundFileName_MD, "");  // no Sound/ folder here
  EXPECT_EQ(s.AlmSoundFileName_DI, "");
  EXPECT_EQ(s.DDrawMode, 0);
  EXPECT_EQ(s.IsForcedSubStream, 0);
  EXPECT_EQ(s.Reboot.Pack(), 0u);
  EXPECT_EQ(s.CycleInterval, "10");
  EXPECT_EQ(s.CycleActive, 0);

  // Read again: the value is there now and nothing is rewritten.
  const auto written = fs::last_write_time(ini_);
  // The delay is now stored, so the second load returns Read and leaves the modification time
  // unchanged.
  EXPECT_EQ(LoadAppSettings(ini_, defaults_, s), TSettingsFile::Read);
  EXPECT_EQ(fs::last_write_time(ini_), written);
}

// The input is plain single-byte text with LF line ends. A stored delay of 0 is replaced by 30 and
// written back, while keys of other sections survive and IsRunAutoPlay=0 is still read.
TEST_F(AppSettingsTest, ActivationDelayOfZeroIsWrittenBackBesideTheOtherKeys) {
  vztest::WriteFileBytes(ini_, "[SysParam]\nNVRActiveDelay=0\nIsRunAutoPlay=0\n[Other]\nKeep=1\n");
  TAppSettings s;
  LoadAppSettings(ini_, defaults_, s);
  TIniFile back(ini_);
  // The fallback -1 separates a missing key from the written 30.
  EXPECT_EQ(back.ReadInteger("SysParam", "NVRActiveDelay", -1), 30);
  EXPECT_EQ(back.ReadString("Other", "Keep", ""), "1");
  EXPECT_EQ(s.IsRunAutoPlay, 0);
}

// With Sound/Alm_MD.wav present under the program folder, the MD sound defaults to its full path.
// No DI file exists there, so that one stays empty.
TEST_F(AppSettingsTest, SoundFilesDefaultToTheProgramFolderWhenPresent) {
  fs::create_directories(dir_ / "Sound");
  vztest::WriteFileBytes(dir_ / "Sound" / "Alm_MD.wav", "RIFF");
  TAppSettings s;
  LoadAppSettings(ini_, defaults_, s);
  EXPECT_EQ(s.AlmSoundFileName_MD, dir_.str() + "/Sound/Alm_MD.wav");
  EXPECT_EQ(s.AlmSoundFileName_DI, "");
  // A stored file that is gone gives no sound either.
  vztest::WriteFileBytes(ini_, "[SysParam]\nAlmSoundFileName_DI=/nonexistent/di.wav\n");
  LoadAppSettings(ini_, defaults_, s);
  EXPECT_EQ(s.AlmSoundFileName_DI, "");
}

// Every key that SaveAppSettings owns is written in a fixed order and compared byte for byte.
// Reordering, renaming or adding a key changes these golden bytes.
TEST_F(AppSettingsTest, RoundTripAndGoldenBytes) {
  TAppSettings s;
  LoadAppSettings(ini_, defaults_, s);
  s.MinFreeSize = 5000;
  s.MinDelSizeM = 2000;
  // Saved as "DE": the drive letters are put in slot order on save, as NormalizeRecDisk does
  // below.
  s.RecDisk = "ED";
  s.SnapshotPath = "/srv/snap/";
  s.IsRunAutoPlay = 0;
  s.IsRunAutoLogin = 1;
  s.IsAlarmAutoRec = 1;
  s.IsImgEqualScaling = 1;
  s.IsAutoAdjustTime = 0;
  s.RecTimeLenAlm = 25;
  s.RecTimeLenNml = 1200;
  s.IsFullScreen = 1;
  s.IsFullScreenToDeskTop = 1;
  s.AlmSoundActive = 0;
  s.AlmSoundPriority = 2;
  s.DDrawMode = 1;
  s.IsForcedSubStream = 1;
  // Rule 12 (a day interval) at 03:30, every 7 days, written as four separate Reboot.* keys.
  s.Reboot = TRebootSchedule{12, 3, 30, 7};
  s.CycleInterval = "25";  // the main window's key: not written by Save settings
  ASSERT_TRUE(SaveAppSettings(ini_, s));
  EXPECT_EQ(vztest::ReadFileBytes(ini_),
            apptest::Utf16File("[SysParam]\r\nNVRActiveDelay=30\r\nMinFreeSize=5000\r\nMinDelSizeM=2000\r\n"
                               "RecDisk=DE\r\nSnapshotPath=/srv/snap/\r\nIsRunAutoPlay=0\r\nIsRunAutoLogin=1\r\n"
                               "IsAlarmAutoRec=1\r\nIsImgEqualScaling=1\r\nIsAutoAdjustTime=0\r\n"
                               "RecTimeLenAlm=25\r\nRecTimeLenNml=1200\r\nIsFullScreen=1\r\n"
                               "IsFullScreenToDeskTop=1\r\nAlmSoundActive=0\r\nAlmSoundPriority=2\r\n"
                               "AlmSoundFileName_MD=\r\nAlmSoundFileName_DI=\r\nDDrawMode=1\r\n"
                               "IsForcedSubStream=1\r\nReboot.W=12\r\nReboot.start_h=3\r\nReboot.start_m=30\r\n"
                               "Reboot.days=7\r\n"));
  // The saved file gets mode 0644.
  EXPECT_EQ(apptest::ModeOf(ini_), 0644u);

  TAppSettings back;
  LoadAppSettings(ini_, defaults_, back);
  // The expected values change to what a load gives back: RecDisk in slot order, and CycleInterval
  // at its default "10" because Save settings did not write it.
  s.RecDisk = "DE";
  s.CycleInterval = "10";
  EXPECT_EQ(back.MinFreeSize, s.MinFreeSize);
  EXPECT_EQ(back.MinDelSizeM, s.MinDelSizeM);
  EXPECT_EQ(back.RecDisk, s.RecDisk);
  EXPECT_EQ(back.SnapshotPath, s.SnapshotPath);
  EXPECT_EQ(back.IsRunAutoPlay, s.IsRunAutoPlay);
  EXPECT_EQ(back.IsRunAutoLogin, s.IsRunAutoLogin);
  EXPECT_EQ(back.IsAlarmAutoRec, s.IsAlarmAutoRec);
  EXPECT_EQ(back.IsImgEqualScaling, s.IsImgEqualScaling);
  EXPECT_EQ(back.IsAutoAdjustTime, s.IsAutoAdjustTime);
  EXPECT_EQ(back.RecTimeLenAlm, s.RecTimeLenAlm);
  EXPECT_EQ(back.RecTimeLenNml, s.RecTimeLenNml);
  EXPECT_EQ(back.IsFullScreen, s.IsFullScreen);
  EXPECT_EQ(back.IsFullScreenToDeskTop, s.IsFullScreenToDeskTop);
  EXPECT_EQ(back.AlmSoundActive, s.AlmSoundActive);
  EXPECT_EQ(back.AlmSoundPriority, s.AlmSoundPriority);
  EXPECT_EQ(back.DDrawMode, s.DDrawMode);
  EXPECT_EQ(back.IsForcedSubStream, s.IsForcedSubStream);
  EXPECT_EQ(back.Reboot.Pack(), s.Reboot.Pack());
  EXPECT_EQ(back.CycleInterval, "10");

  // The main window's keys go their own way and survive Save settings.
  back.CycleInterval = "30";
  back.CycleActive = 1;
  ASSERT_TRUE(SavePlayParam(ini_, back));
  ASSERT_TRUE(SaveAppSettings(ini_, back));
  TAppSettings again;
  LoadAppSettings(ini_, defaults_, again);
  EXPECT_EQ(again.CycleInterval, "30");
  EXPECT_EQ(again.CycleActive, 1);
}

// Each out-of-range value leaves its field at the DefaultAppSettings value and logs "key=value is
// outside ...". The other checked fields must stay at their defaults too.
TEST_F(AppSettingsTest, ValuesOutOfRangeAreRefusedWithALogLine) {
  struct Case {
    const char* key;
    const char* value;
  };
  // Just past each edge: W 13 and -1, hour 24, minute 60, interval 256, DDrawMode 2, priority 3
  // and -1, and a normal recording length of 70000.
  const Case cases[] = {{"Reboot.W", "13"},       {"Reboot.W", "-1"},        {"Reboot.start_h", "24"},
                        {"Reboot.start_m", "60"}, {"Reboot.days", "256"},    {"DDrawMode", "2"},
                        {"AlmSoundPriority", "3"}, {"AlmSoundPriority", "-1"}, {"RecTimeLenNml", "70000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    vztest::WriteFileBytes(ini_, std::string("[SysParam]\nNVRActiveDelay=30\n") + c.key + "=" + c.value + "\n");
    TAppSettings s;
    LoadAppSettings(ini_, defaults_, s);
    const TAppSettings d = DefaultAppSettings(defaults_);
    EXPECT_EQ(s.Reboot.Pack(), d.Reboot.Pack());
    EXPECT_EQ(s.DDrawMode, d.DDrawMode);
    EXPECT_EQ(s.AlmSoundPriority, d.AlmSoundPriority);
    EXPECT_EQ(s.RecTimeLenNml, d.RecTimeLenNml);
    // The log file keeps the lines of earlier cases, so the search looks for this case's exact
    // key=value text.
    const std::string log = vztest::ReadFileBytes(vz::LogFilePath());
    EXPECT_NE(log.find(std::string(c.key) + "=" + c.value + " is outside"), std::string::npos);
  }
  // The edges are taken.
  vztest::WriteFileBytes(ini_, "[SysParam]\nNVRActiveDelay=30\nReboot.W=12\nReboot.start_h=23\nReboot.start_m=59\n"
                               "DDrawMode=1\nAlmSoundPriority=2\n");
  TAppSettings s;
  LoadAppSettings(ini_, defaults_, s);
  EXPECT_EQ(s.Reboot.Pack(), (TRebootSchedule{12, 23, 59, 0}.Pack()));
  EXPECT_EQ(s.DDrawMode, 1);
  EXPECT_EQ(s.AlmSoundPriority, 2);
}

TEST_F(AppSettingsTest, UnreadableFileGivesDefaultsAndIsNeverOverwritten) {
  // A folder in place of the file makes it exist but be unreadable.
  fs::create_directories(ini_);  // something that is no readable file
  TAppSettings s;
  s.IsRunAutoLogin = 1;
  // Unreadable resets every field to its default, even one the caller set beforehand:
  // IsRunAutoLogin goes back to 0 and the delay is still 30.
  EXPECT_EQ(LoadAppSettings(ini_, defaults_, s), TSettingsFile::Unreadable);
  EXPECT_EQ(s.IsRunAutoLogin, 0);
  EXPECT_EQ(s.NVRActiveDelay, 30);
  EXPECT_TRUE(fs::is_directory(ini_));
  // Save refuses to write there, and the folder is left in place.
  EXPECT_FALSE(SaveAppSettings(ini_, s));
  EXPECT_TRUE(fs::is_directory(ini_));
}

// Letters are upper-cased, then A and B, digits and other signs are dropped and duplicates merged,
// in sorted order. In "a:b1cZz?E", c becomes C, Z and z become one Z, and E stays, giving "CEZ".
TEST(AppSettingsRecDisk, KeepsSlotLettersOnlyInSlotOrder) {
  EXPECT_EQ(NormalizeRecDisk("ED"), "DE");
  EXPECT_EQ(NormalizeRecDisk("a:b1cZz?E"), "CEZ");
  EXPECT_EQ(NormalizeRecDisk(""), "");
}

// Credentials go to the per-user store under ConfigHome, in vzSoft/SoftWare/<name>.ini.
TEST(AppCredentials, StoredWithMode0600EvenOverAnOlderFile) {
  const fs::path file = vz::RegFilePath(CredentialsKey("vzSurveillanceCred"));
  EXPECT_EQ(file, apptest::ConfigHome() / "vzSoft/SoftWare/vzSurveillanceCred.ini");
  // Another value of the same key written earlier, in a file readable by
  // others, stays; the file becomes the owner's alone.
  ASSERT_TRUE(vz::RegWriteString("Language", "vzSurveillance", "en.ini", CredentialsKey("vzSurveillanceCred")));
  // The file is made readable by group and others (0644) before SaveCredentials runs.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // Saving narrows an existing file to 0600 and keeps its other keys, such as Language.
  ASSERT_TRUE(SaveCredentials("vzSurveillanceCred", {"admin", "qmvtx"}));
  EXPECT_EQ(apptest::ModeOf(file), 0600u);
  const TAppCredentials back = LoadCredentials("vzSurveillanceCred");
  EXPECT_EQ(back.UserName, "admin");
  EXPECT_EQ(back.Password, "qmvtx");
  EXPECT_EQ(vz::RegReadString("Language", "vzSurveillance", "", CredentialsKey("vzSurveillanceCred")), "en.ini");
  EXPECT_EQ(TIniFile(file.string()).ReadString("SysParam", "Password", ""), "qmvtx");
}

// The entry lives at autostart/<name>.desktop under ConfigHome. Turning it off when no entry
// exists still succeeds.
TEST(AppAutostart, EntryWrittenOnlyWhenItDiffersAndDeletedWhenOff) {
  const std::string exe = "/opt/vz soft/$HOME/vzSurveillance";
  const fs::path entry = AutostartEntryPath("vzAutoTest");
  EXPECT_EQ(entry, apptest::ConfigHome() / "autostart/vzAutoTest.desktop");
  EXPECT_FALSE(AutostartEnabled("vzAutoTest", exe));
  ASSERT_TRUE(SyncAutostart(false, "vzAutoTest", exe));  // nothing to delete
  EXPECT_FALSE(fs::exists(entry));

  ASSERT_TRUE(SyncAutostart(true, "vzAutoTest", exe));
  EXPECT_TRUE(AutostartEnabled("vzAutoTest", exe));
  // In the Exec value the path is wrapped in double quotes, and the $ is preceded by two
  // backslashes as read back, so the space and $HOME stay literal.
  EXPECT_EQ(TIniFile(entry.string()).ReadString("Desktop Entry", "Exec", ""),
            "\"/opt/vz soft/\\\\$HOME/vzSurveillance\"");
  // The same path again: the entry is left as it is.
  struct stat before {};
  ::stat(entry.c_str(), &before);
  ASSERT_TRUE(SyncAutostart(true, "vzAutoTest", exe));
  struct stat after {};
  ::stat(entry.c_str(), &after);
  // The same inode after a second sync with the same path shows the file was not replaced.
  EXPECT_EQ(before.st_ino, after.st_ino);
  // Another executable: rewritten to it.
  EXPECT_FALSE(AutostartEnabled("vzAutoTest", "/usr/bin/vzSurveillance"));
  ASSERT_TRUE(SyncAutostart(true, "vzAutoTest", "/usr/bin/vzSurveillance"));
  EXPECT_TRUE(AutostartEnabled("vzAutoTest", "/usr/bin/vzSurveillance"));
  // Off: deleted.
  ASSERT_TRUE(SyncAutostart(false, "vzAutoTest", "/usr/bin/vzSurveillance"));
  EXPECT_FALSE(fs::exists(entry));
  // A path with a line break could not be started by the entry: refused.
  EXPECT_FALSE(SyncAutostart(true, "vzAutoTest", "/tmp/a\nb"));
  EXPECT_FALSE(fs::exists(entry));
}

}  // namespace
