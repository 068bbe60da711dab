// The about box and the zoom window driven offscreen.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>

#include "AboutDlg.h"
#include "DialogsTestLang.h"
#include "ZoomDlg.h"

namespace {

TEST(AboutDlg, ShowsBothVersionsAndPrefixesTheSdkLabels) {
  const struct {
    const char* language;
    const char* title;
  } cases[] = {{"English", "About"}, {"简体中文", "关于"}};
  for (const auto& c : cases) {
    dlgtest::Languages langs;
    langs.Select(c.language);
    TFAboutDlg dlg(nullptr, &langs.Mgr());
    dlg.SetVersions(vz::TAboutVersions{"1.2.3", "1.2.3.0", "1.0.0", "1.0.0.0", "/x/libvzSDK.so.1.0.0"});
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.title)) << c.language;
    EXPECT_EQ(dlg.txtSoftVersion->text(), "1.2.3");
    EXPECT_EQ(dlg.txtSDKFileVersion->text(), "1.0.0.0");
    EXPECT_EQ(dlg.lblSDKSoftVersion->text(), "SDK " + dlg.lblSoftVersion->text()) << c.language;
    EXPECT_EQ(dlg.lblSDKFileVersion->text(), "SDK " + dlg.lblFileVersion->text()) << c.language;
    EXPECT_NE(dlg.lblSoftVersion->text(), "") << c.language;
  }
}

TEST(ZoomDlg, FrameDragsReaimTheTargetsAndThePanelStaysBottomRight) {
  TFZoomDlg dlg(nullptr, QStringLiteral("Zoom"));
  dlg.resize(704, 576);
  dlg.show();
  EXPECT_EQ(dlg.PnlZoom->geometry().bottomRight(), QPoint(703, 575));
  EXPECT_EQ(dlg.Frame(), (vz::TZoomRect{0, 0, 32, 32}));
  EXPECT_NE(dlg.Target(1).DspHandle, 0u);
  EXPECT_NE(dlg.Target(3).DspHandle, dlg.Target(2).DspHandle);

  dlg.SetFrame(QRect(190, 100, 64, 64));  // dragged to the corner
  EXPECT_EQ(dlg.Frame(), (vz::TZoomRect{138, 57, 202, 121}));
  const vzRect f = dlg.Target(3).DspRect;
  EXPECT_EQ(f.Left, -140);
  EXPECT_EQ(f.Top, -59);
  const vzRect v = dlg.Target(1).DspRect;
  // The frame's right and bottom edges are the panel's: the view ends at the dialog's.
  EXPECT_EQ(v.Right, 704);
  EXPECT_EQ(v.Bottom, 576);

  dlg.resize(900, 700);
  EXPECT_EQ(dlg.PnlZoom->geometry().bottomRight(), QPoint(899, 699));
  EXPECT_EQ(dlg.Target(1).DspRect.Right, 900);
  dlg.close();
}

}  // namespace

namespace {

// A player the console freed or replaced is never called again: the dialog
// forgets it and closes (the handle here is never dereferenced: the dialog
// is not shown, so no target was added).
TEST(ZoomDlg, ForgetsAPlayerThatIsNoLongerTheRecords) {
  auto* player = reinterpret_cast<vzNetHandle>(static_cast<uintptr_t>(0x1000));
  vzNetHandle current = player;
  TFZoomDlg dlg(player, QStringLiteral("Zoom"));
  dlg.PlayerOf = [&] { return current; };
  EXPECT_TRUE(dlg.CheckPlayer());
  current = reinterpret_cast<vzNetHandle>(static_cast<uintptr_t>(0x2000));  // reconnected: a new player
  EXPECT_FALSE(dlg.CheckPlayer());
  current = player;  // even an equal address later is not taken back
  EXPECT_TRUE(dlg.CheckPlayer());
  EXPECT_EQ(dlg.Target(1).DspHandle, 0u);
}

}  // namespace
