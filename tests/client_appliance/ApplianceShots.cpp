// Pictures of the appliance and utility dialogs for docs/screenshots,
// written only when VZ_SCREENSHOT_DIR names a folder (run under Xvfb with a
// CJK font).
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>

#include "AboutDlg.h"
#include "AppSim.h"
#include "WaitEvents.h"
#include "DialogsTestLang.h"
#include "FakeNmcli.h"
#include "LangForm.h"
#include "NVRManageDlg.h"
#include "NetCfgDlg.h"
#include "SuggestionDlg.h"
#include "TestEnv.h"
#include "ZoomDlg.h"

namespace {

// Showing the dialog first gives it its layout and size; the picture goes to the folder named by
// VZ_SCREENSHOT_DIR, and the result is false when the file cannot be written.
bool Save(QWidget& dlg, const QString& file) {
  dlg.show();  // lays the dialog out; grab() paints it
  return dlg.grab().save(qEnvironmentVariable("VZ_SCREENSHOT_DIR") + "/" + file);
}

// Each language gets a fresh Languages object, so the about box is built with that language
// already selected, and the suffix picks both the language and the file name. The zoom dialog is
// shot once, with a 64 by 48 frame at 48,32 inside a 640 by 480 window.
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

namespace {

// For each language, a double with a 704 by 576 picture serves loopback on its own port. Two
// address-only entries fill the list, while the loopback entry alone carries a port in UserRole.
// The shot is taken after three pictures have been shown, so the view holds a real picture.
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
    // Answering through done at once keeps a modal login prompt out of the connect path.
    dlg.OnAskLogin = [](auto done) { done(QStringLiteral("admin"), QStringLiteral("admin")); };
    dlg.resize(960, 660);
    dlg.show();
    dlg.BtnConnClick();
    ASSERT_TRUE(vztest::WaitEvents([&] { return dlg.PicturesShown() >= 3; }));
    EXPECT_TRUE(dlg.grab().save(qEnvironmentVariable("VZ_SCREENSHOT_DIR") + QStringLiteral("/nvrmanage_%1.png").arg(suffix)));
  }
}

}  // namespace

namespace {

// The fake nmcli goes first on PATH so the dialog reads its connections, and each shot waits until
// the dialog has finished reading.
TEST(ApplianceShots, NetworkSettingsInEnglishAndChinese) {
  if (qEnvironmentVariableIsEmpty("VZ_SCREENSHOT_DIR")) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  vztest::TempDir dir;
  appltest::WriteFakeNmcli(dir.str());
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString(dir.str()) + ":" + oldPath);
  qputenv("FAKE_NMCLI_LOG", QByteArray::fromStdString(dir.str() + "/calls.log"));
  for (const char* suffix : {"en", "cn"}) {
    dlgtest::Languages langs;
    langs.Select(suffix == std::string("en") ? "English" : "简体中文");
    TFNetCfgDlg dlg(nullptr, &langs.Mgr());
    ASSERT_TRUE(vztest::WaitEvents([&] { return !dlg.Busy(); }));
    EXPECT_TRUE(Save(dlg, QStringLiteral("netcfg_%1.png").arg(suffix)));
  }
  // Restoring PATH keeps later tests in this process from running the fake.
  qputenv("PATH", oldPath);
}

}  // namespace

namespace {

// Contact, suggestion text, one attachment and the success message are filled in, so the shot
// shows a completed form in each language.
TEST(ApplianceShots, SuggestionInEnglishAndChinese) {
  if (qEnvironmentVariableIsEmpty("VZ_SCREENSHOT_DIR")) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  for (const char* suffix : {"en", "cn"}) {
    dlgtest::Languages langs;
    const bool en = suffix == std::string("en");
    langs.Select(en ? "English" : "简体中文");
    vz::TMailSettings s{"smtp://mail.example.net", "feedback", "x", "feedback@example.net", "support@example.net"};
    TFSuggestionDlg dlg(s, QStringLiteral("vzSurveillance"), nullptr, &langs.Mgr());
    dlg.edtContact->setText(QString::fromUtf8(en ? "Li Si, +86 10 1234 5678" : "李四，010-12345678"));
    dlg.memSuggestion->setPlainText(QString::fromUtf8(en ? "Please add a 5 x 5 layout." : "希望增加 5 x 5 画面布局。"));
    dlg.lstAttachment->addItem(QStringLiteral("/home/operator/vzSnapshot/20261213_151000.jpg"));
    // The text comes from the selected language's SendSucceed entry, so each shot shows it in its
    // own language.
    dlg.lblMsg->setText(dlg.LangForm->GetMsg(QStringLiteral("SendSucceed")));
    EXPECT_TRUE(Save(dlg, QStringLiteral("suggestion_%1.png").arg(suffix)));
  }
}

}  // namespace
