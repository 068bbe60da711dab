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

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>

#include "AppSim.h"
#include "NVRManageDlg.h"

namespace {

TEST(ApplianceShots, ViewerShowingTheDoublesScreen) {
  if (qEnvironmentVariableIsEmpty("VZ_SCREENSHOT_DIR")) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  for (const char* suffix : {"en", "cn"}) {
    vzsim::AppSimOptions o;
    o.udp = false;
    o.pictureWidth = 704;
    o.pictureHeight = 576;
    vzsim::AppSim sim(o);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    dlgtest::Languages langs;
    langs.Select(suffix == std::string("en") ? "English" : "简体中文");
    TFNVRManageDlg dlg(nullptr, &langs.Mgr());
    for (const char* other : {"10.0.0.21", "10.0.0.22"}) new QListWidgetItem(QString::fromLatin1(other), dlg.LstNVR);
    auto* item = new QListWidgetItem(QStringLiteral("127.0.0.1"), dlg.LstNVR);
    item->setData(Qt::UserRole, static_cast<int>(sim.TcpPort()));
    dlg.LstNVR->setCurrentItem(item);
    dlg.OnAskLogin = [](auto done) { done(QStringLiteral("admin"), QStringLiteral("admin")); };
    dlg.resize(960, 660);
    dlg.show();
    dlg.BtnConnClick();
    QElapsedTimer t;
    t.start();
    while (dlg.PicturesShown() < 3 && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GE(dlg.PicturesShown(), 3);
    EXPECT_TRUE(dlg.grab().save(qEnvironmentVariable("VZ_SCREENSHOT_DIR") + QStringLiteral("/nvrmanage_%1.png").arg(suffix)));
  }
}

}  // namespace
