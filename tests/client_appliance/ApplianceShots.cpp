// Pictures of the appliance and utility dialogs for docs/screenshots,
// written only when VZ_SCREENSHOT_DIR names a folder (run under Xvfb with a
// CJK font).
#include <gtest/gtest.h>

#include <QPixmap>

#include "AboutDlg.h"
#include "DialogsTestLang.h"
#include "ZoomDlg.h"

namespace {

bool Save(QWidget& dlg, const QString& file) {
  dlg.show();  // lays the dialog out; grab() paints it
  return dlg.grab().save(qEnvironmentVariable("VZ_SCREENSHOT_DIR") + "/" + file);
}

TEST(ApplianceShots, UtilityDialogsInEnglishAndChinese) {
  if (qEnvironmentVariableIsEmpty("VZ_SCREENSHOT_DIR")) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  for (const char* suffix : {"en", "cn"}) {
    dlgtest::Languages langs;
    langs.Select(suffix == std::string("en") ? "English" : "简体中文");
    TFAboutDlg about(nullptr, &langs.Mgr());
    about.SetVersions(vz::ReadAboutVersions("/proc/self/exe"));
    about.SetLogo(QPixmap(QStringLiteral(VZ_LOGO_FILE)));
    EXPECT_TRUE(Save(about, QStringLiteral("about_%1.png").arg(suffix)));
  }
  TFZoomDlg zoom(nullptr, QStringLiteral("Zoom"));
  zoom.resize(640, 480);
  zoom.SetFrame(QRect(48, 32, 64, 48));
  EXPECT_TRUE(Save(zoom, QStringLiteral("zoom.png")));
}

}  // namespace
