// The login step: the dialog on a first start, automatic login afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AppLogin.h"
#include "IniFile.h"
#include "LoginDlg.h"
#include "RegStore.h"
#include "TestEnv.h"
#include "class_App.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, and the per-user settings store lives under it through
// XDG_CONFIG_HOME.
class AppLoginTest : public testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1); }

  // Program files go under home/. The share name carries the process id, so concurrent test
  // processes do not share one block.
  TAppPaths Paths() const {
    TAppPaths p;
    p.ProgramFolder = (dir_ / "home").string() + "/";
    p.IniPath = p.ProgramFolder + "vzSurveillance.ini";
    p.LogFolder = p.ProgramFolder + "vzLog/";
    p.SnapshotFolder = p.ProgramFolder + "vzSnapshot/";
    p.InstanceName = "vzLoginTest";
    p.ExePath = "/opt/vz/bin/vzSurveillance";
    p.ShareName = "/vzt_login_" + std::to_string(::getpid());
    return p;
  }

  vztest::TempDir dir_;
};

// Cancel makes RunLogin return false, yet the default files already exist by then.
TEST_F(AppLoginTest, FirstStartShowsTheDialogAndCancelEndsTheProgram) {
  fs::create_directories(dir_ / "home");
  TApp app(Paths());
  bool shown = false;
  EXPECT_FALSE(RunLogin(app, [&](TFLoginDlg& dlg) {
    shown = true;
    // The zero timer fires from the event loop after the hook returns, so the click reaches a
    // dialog already running.
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.BtnCancel->click(); });
  }));
  EXPECT_TRUE(shown);
  for (const char* name : {"db.dat", "vzSurveillance.ini", "GroupLst.ini"}) {
    EXPECT_TRUE(fs::is_regular_file(dir_ / "home" / name)) << name;
  }
}

TEST_F(AppLoginTest, TickedAutoLoginStoresTheLoginForTheNextStart) {
  fs::create_directories(dir_ / "home");
  {
    TApp app(Paths());
    ASSERT_TRUE(RunLogin(app, [](TFLoginDlg& dlg) {
      // A first start with an empty store offers the box unticked.
      EXPECT_FALSE(dlg.chkAutoLogin->isChecked());
      QTimer::singleShot(0, &dlg, [&dlg] {
        dlg.SetUserName("admin");
        dlg.SetPassword("qmvtx");
        dlg.chkAutoLogin->setChecked(true);
        dlg.BtnOK->click();
      });
    }));
    EXPECT_EQ(app.UserName, "admin");
    EXPECT_EQ(app.UserGroup, 0);
    EXPECT_EQ(app.Settings.IsRunAutoLogin, 1);
  }
  // The ticked login is stored in the settings file named after InstanceName.
  EXPECT_EQ(TIniFile((dir_ / "config/vzSoft/SoftWare/vzLoginTest.ini").string()).ReadString("SysParam", "UserName", ""),
            "admin");
  // A second application object on the same folders logs in from that store and never shows the
  // dialog.
  TApp again(Paths());
  EXPECT_TRUE(RunLogin(again, [](TFLoginDlg&) { ADD_FAILURE() << "no dialog expected"; }));
  EXPECT_EQ(again.UserName, "admin");
}

}  // namespace
