// Log texts from a language file, and translations that take values.
#include <gtest/gtest.h>

#include "AppText.h"
#include "IniFile.h"

namespace {

TEST(AppText, PlaceholdersAreReplacedAsText) {
  EXPECT_EQ(SubstituteText("%s %s", {"DevSetup", "10.0.0.1"}), "DevSetup 10.0.0.1");
  EXPECT_EQ(SubstituteText("Group %d", {"3"}), "Group 3");
  // More placeholders than values stay as they are; a value is never read as
  // a format.
  EXPECT_EQ(SubstituteText("%s-%n-%s-%5.2f", {"%s%n"}), "%s%n-%n-%s-%5.2f");
  EXPECT_EQ(SubstituteText("100%% %", {}), "100% %");
}

TEST(AppText, LogTextsTakeTheKeysPresentAndKeepTheBuiltInOthers) {
  TIniFile lang;
  lang.WriteString("LogRes", "ConnFailure", "连接失败");
  lang.WriteString("LogRes", "AlmType7", "视频遮挡");
  lang.WriteString("LogRes", "AlmType12", "其他报警");
  lang.WriteString("LogRes", "NoRecDisk", "没有可用的录像磁盘：录像已停止");
  lang.WriteString("Message", "ProgramRun", "not this section");
  TAppLogTexts texts;
  texts.Load(lang);
  EXPECT_EQ(texts.ConnFailure, "连接失败");
  EXPECT_EQ(texts.AlarmTypeNames[7], "视频遮挡");
  EXPECT_EQ(texts.ProgramRun, "Program started");
  EXPECT_EQ(texts.LocalUser, "User");
  EXPECT_EQ(texts.NoRecDisk, "没有可用的录像磁盘：录像已停止");
  EXPECT_EQ(texts.RecDiskBack, "Recording disk available again");
  EXPECT_EQ(texts.AlarmTypeName(8), "Video lost");
  EXPECT_EQ(texts.AlarmTypeName(12), "其他报警");
  EXPECT_EQ(texts.AlarmTypeName(13), "Alarm type 13");
  EXPECT_EQ(texts.AlarmTypeName(-1), "Alarm type -1");
}

}  // namespace
