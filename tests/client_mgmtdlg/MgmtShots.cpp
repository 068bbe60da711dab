// Pictures of the device and system parameter dialogs for docs/screenshots,
// written only when VZ_SCREENSHOT_DIR names a folder (run under Xvfb with a
// CJK font).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QTreeWidget>

#include "DevManageDlg.h"
#include "DevTree.h"
#include "DevTreeView.h"
#include "DialogsTestLang.h"
#include "MgmtTestUtil.h"
#include "SysParamDlg.h"
#include "TestEnv.h"

namespace {

// show() lays the dialog out before grab() paints it. The picture goes into VZ_SCREENSHOT_DIR
// under the given file name, and the result is whether the save succeeded.
bool Save(QWidget& dlg, const QString& file) {
  dlg.show();  // lays the dialog out; grab() paints it
  return dlg.grab().save(qEnvironmentVariable("VZ_SCREENSHOT_DIR") + "/" + file);
}

TEST(MgmtShots, DeviceAndSystemParameterDialogsInEnglishAndChinese) {
  if (qEnvironmentVariableIsEmpty("VZ_SCREENSHOT_DIR")) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  const struct {
    const char* language;
    const char* suffix;
    const char* group;
  } shots[] = {{"English", "en", "Group %1"}, {"简体中文", "cn", "分组 %1"}};
  for (const auto& c : shots) {
    // A fresh language set and folder each round keep one language's texts and files apart from
    // the other's.
    dlgtest::Languages langs;
    langs.Select(c.language);
    vztest::TempDir dir;
    {
      TDevLst files(dir.str());
      vz::SetField(files.Groups[0].Name, QString::fromUtf8(c.group).arg(0).toStdString());
      for (int g = 1; g <= 3; ++g) {
        files.Groups[g].Used = true;
        // Group 1 gets 4 panes and groups 2 and 3 get 9, so both pane counts appear in the
        // picture.
        files.Groups[g].SplitNum = g == 1 ? 4 : 9;
        vz::SetField(files.Groups[g].Name, QString::fromUtf8(c.group).arg(g).toStdString());
      }
      for (uint8_t i = 0; i < 3; ++i) files.AddOrReplace(mgmttest::Rec("192.168.1.64", 8000, i, 1, i + 1));
      files.AddOrReplace(mgmttest::Rec("192.168.1.70", 8000, 0, 2, 1));
      files.AddOrReplace(mgmttest::Rec("cam.example.net", 7000, 0, 3, 1));
      ASSERT_TRUE(files.SaveGroups());
      ASSERT_TRUE(files.SaveDevices());
    }
    TFDevManageDlg dev(dir.str(), nullptr, &langs.Mgr());
    const TDevRecord* r = dev.Working().Find("192.168.1.64", 8000, 1);
    ASSERT_NE(r, nullptr);
    dev.tvDev->setCurrentItem(DevTree::FindDevNode(dev.tvDev, r->Id));
    dev.ShowMsg(QString::fromUtf8(c.suffix == std::string("en") ? "192.168.1.64 is online." : "192.168.1.64 在线"));
    EXPECT_TRUE(Save(dev, QStringLiteral("devmanage_%1.png").arg(c.suffix)));

    TAppSettings s;
    s.SnapshotPath = "/home/operator/vzSnapshot/";
    // The schedule reads as rule 12 at 03:30 every 7 days, the same bytes as the reboot schedule
    // test's first case.
    s.Reboot = TRebootSchedule{12, 3, 30, 7};
    s.AlmSoundPriority = 1;
    s.AlmSoundFileName_MD = "/usr/share/vzSurveillance/Sound/Alm_MD.wav";
    s.AlmSoundFileName_DI = "/usr/share/vzSurveillance/Sound/Alm_DI.wav";
    TFSysParamDlg sys(nullptr, &langs.Mgr());
    sys.SetSettings(s, true);
    EXPECT_TRUE(Save(sys, QStringLiteral("sysparam_%1.png").arg(c.suffix)));
    // The third picture is taken after sys.PC->setCurrentIndex(1).
    sys.PC->setCurrentIndex(1);
    EXPECT_TRUE(Save(sys, QStringLiteral("sysparam_alarm_%1.png").arg(c.suffix)));
  }
}

}  // namespace
