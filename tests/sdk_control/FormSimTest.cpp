// The operator form (IvzPlay) against the simulator: its buttons' sequences
// as the device sees them, the hardware variant's row, presets, colour
// clamps, the automatic scan by firmware version, snapshots, skin and logo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "AxSimSupport.h"
#include "AxLayoutFile.h"
#include "RegStore.h"
#include "SdkLang.h"
#include "class_FDevSetupDlg.h"
#include "class_FLocalSetupDlg.h"
#include "class_FLoginDlg.h"
#include "class_FMain.h"
#include "class_ImageButton.h"

namespace {

namespace fs = std::filesystem;
using vzsdk::TFMain;

// Command code that `PtzSent` matches journal entries against to pick out the PTZ packets.
constexpr uint32_t kPtz = 13;
// Command code counted by `CmdCountIs` in the colour test: one entry per colour value the form
// sends.
constexpr uint32_t kSetColours = 24;

// Reads a little-endian 32-bit field; for example bytes 29 00 00 00 give 41. A packet too short
// for the field yields 0xFFFFFFFF, so it never equals an expected small value. The top byte is
// widened to `uint32_t` before the 24-bit shift because `uint8_t` promotes to `int`, where a high
// bit shifted that far would overflow.
uint32_t U32(const std::vector<uint8_t>& p, std::size_t at) {
  if (p.size() < at + 4) return 0xFFFFFFFFu;
  return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (static_cast<uint32_t>(p[at + 3]) << 24);
}

// The PTZ commands the device received: {command, speed, point}.
std::vector<std::array<uint32_t, 3>> PtzSent(const vzsim::DevSim& sim, int device, std::size_t expect = 0) {
  // With the default expect of 0 no count check runs, so callers that expect nothing sent still
  // get the journal as it stands.
  if (expect > 0) axtest::CmdCountIs(sim, device, kPtz, static_cast<int>(expect));
  std::vector<std::array<uint32_t, 3>> out;
  for (const auto& e : sim.Journal(device)) {
    // A PTZ packet is recorded even when it is too short for these offsets; its missing fields
    // then read as 0xFFFFFFFF.
    if (e.cmd == kPtz) out.push_back({U32(e.packet, 24), U32(e.packet, 36), U32(e.packet, 40)});
  }
  return out;
}

// `SimControls` supplies `sim_`, `dir_` and `Aim`, which points a form at one simulated device.
class Form : public axtest::SimControls {
 protected:
  // The journal is cleared only after a connection succeeds, so the connect traffic is never
  // counted by a test's later checks.
  std::unique_ptr<TFMain> Connected(int device = 0) {
    auto f = std::make_unique<TFMain>();
    f->resize(1100, 600);
    Aim(*f, device);
    f->BtnConnClick();
    EXPECT_TRUE(f->AxNet_IsConnect());
    sim_->ClearJournal(device);
    return f;
  }
};

TEST_F(Form, ConnectSwapsButtonsAndPlaysChannelOne) {
  auto f = Connected();
  EXPECT_FALSE(f->BtnConn->isVisibleTo(f.get()));
  EXPECT_TRUE(f->BtnDisconn->isVisibleTo(f.get()));
  // Polled rather than checked once, since the stream masks need not be set yet when
  // `BtnConnClick` returns.
  ASSERT_TRUE(axtest::WaitFor([&] { return sim_->StreamMasks(0) == std::vector<uint32_t>{1, 1, 0}; }));
  f->BtnDisconnClick();
  EXPECT_TRUE(f->BtnConn->isVisibleTo(f.get()));
  EXPECT_FALSE(f->AxNet_IsConnect());
}

// The configuration window is the library's modal one: a timer finds it
// among the top-level widgets and closes it. Without a connection the
// button opens nothing.
TEST_F(Form, DeviceSetupOpensTheConfigurationWindowOnlyWhenConnected) {
  // `click()` does not return while the modal dialog runs its own event loop, so the 10 ms timer
  // fires inside that loop, counts the visible setup dialog and rejects it, letting `click()`
  // return. When no dialog opens, `click()` returns at once and `seen` stays 0. The timer is local
  // and stops when the lambda returns.
  const auto clickCounting = [](TFMain& f) {
    int seen = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<vzsdk::TFDevSetupDlg*>(w);
        if (d == nullptr || !d->isVisible()) continue;
        ++seen;
        d->reject();
      }
    });
    poll.start(10);
    f.BtnDevSetup->click();
    return seen;
  };
  {
    // A form that was aimed but never connected: the button must open nothing.
    TFMain idle;
    Aim(idle, 0);
    EXPECT_EQ(clickCounting(idle), 0);
  }
  auto f = Connected();
  EXPECT_EQ(clickCounting(*f), 1);
  // After a disconnect the same form must again open nothing.
  f->BtnDisconnClick();
  EXPECT_EQ(clickCounting(*f), 0);
}

TEST_F(Form, HardwareVariantClosesTheGapAndDropsTheSidePanel) {
  // The variant flag is read when the form is built, so it is written true just before
  // construction and reset to false right after, leaving later forms in their normal variant.
  ASSERT_TRUE(vz::RegWriteBool("vzSDK", "IsHardType_Morvel", true, "SoftWare\\vzSoft"));
  TFMain f;
  ASSERT_TRUE(vz::RegWriteBool("vzSDK", "IsHardType_Morvel", false, "SoftWare\\vzSoft"));
  EXPECT_TRUE(f.HardwareVariant());
  EXPECT_FALSE(f.PnlControl->isVisibleTo(&f));
  EXPECT_FALSE(f.BtnTalk->isVisibleTo(&f));
  const vzsdk::TImageButton* row[] = {f.BtnConn,   f.BtnRec,        f.BtnSnapShot,   f.BtnClearAlarm, f.BtnMute,
                                      f.BtnPlayLocal, f.BtnPlayRemote, f.BtnDevSetup, f.BtnLocalSetup, f.BtnLanguage};
  // The ten buttons sit 78 pixels apart from x = 6, so for example `BtnLanguage` (index 9) must
  // sit at 6 + 78 × 9 = 708.
  for (std::size_t i = 0; i < std::size(row); ++i) EXPECT_EQ(row[i]->x(), 6 + 78 * static_cast<int>(i)) << i;
}

TEST_F(Form, ColourButtonsStepAndClamp) {
  auto f = Connected();
  // 253 plus one step lands on the upper clamp of 255.
  f->SetBrightness(253);
  f->BtnColorAdd[0]->click();
  EXPECT_EQ(f->GetBrightness(), 255);
  EXPECT_EQ(f->LblColor[0]->text(), QStringLiteral("255"));
  f->BtnColorAdd[0]->click();  // already 255: nothing more is sent
  f->SetBrightness(3);
  f->BtnColorDec[0]->click();
  EXPECT_EQ(f->GetBrightness(), 0);
  // Of the five calls above, the second add sends nothing, so the count of 4 means the two
  // `SetBrightness` calls, the first add and the decrement each sent one colour set.
  EXPECT_TRUE(axtest::CmdCountIs(*sim_, 0, kSetColours, 4));
  f->BtnResetColorClick();
  EXPECT_EQ(f->GetBrightness(), 128);
  // The last label is checked too, so the reset is shown to cover the fourth colour as well as
  // brightness.
  EXPECT_EQ(f->LblColor[3]->text(), QStringLiteral("128"));
}

TEST_F(Form, PresetsUpTo256AndThePadClosesEitherWay) {
  auto f = Connected();
  const struct {
    const char* text;
    bool sent;
  } cases[] = {{"256", true}, {"257", false}, {"", false}};
  for (const auto& c : cases) {
    // Cleared on each pass so that `PtzSent` sees only the current case's commands.
    sim_->ClearJournal(0);
    f->BtnGotoPointClick();
    ASSERT_TRUE(f->PnlPTZSetGo->isVisibleTo(f.get()));
    f->edtptzPoint->setText(QString::fromLatin1(c.text));
    f->BtnPointOKClick();
    EXPECT_FALSE(f->PnlPTZSetGo->isVisibleTo(f.get()));
    const auto sent = PtzSent(*sim_, 0, c.sent ? 1 : 0);
    if (c.sent) {
      ASSERT_EQ(sent.size(), 1u) << c.text;
      // 41 is the command the goto pad sends; 40, checked below, is what the set pad sends.
      EXPECT_EQ(sent[0][0], 41u);
      EXPECT_EQ(sent[0][2], 256u);
    } else {
      EXPECT_TRUE(sent.empty()) << c.text;
    }
  }
  f->BtnSetPointClick();
  // Button index 6 enters "7": the pad's numbers are one-based.
  f->BtnPointClick(f->BtnPoint[6]);
  EXPECT_EQ(f->edtptzPoint->text(), QStringLiteral("7"));
  f->BtnPointOKClick();
  ASSERT_EQ(PtzSent(*sim_, 0, 1).size(), 1u);
  // `PtzSent` is called again with no expected count, so it just reads the same journal once more.
  EXPECT_EQ(PtzSent(*sim_, 0)[0][0], 40u);
}

TEST_F(Form, AutomaticScanFollowsTheFirmwareVersion) {
  {
    // The old form sends a single command 33 whose second field is 10.
    auto f = Connected(0);  // "V2.118": the old form
    f->BtnAutoClick();
    auto sent = PtzSent(*sim_, 0, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 33u);
    EXPECT_EQ(sent[0][1], 10u);
  }
  // Set before connecting, so that device 1 answers with the newer firmware text when the form
  // connects.
  ASSERT_TRUE(sim_->SetFirmwareVersionText(1, "V2.180.0002"));
  auto f = Connected(1);
  // The up press and release supply commands 1 and 2, which come ahead of the scan in the journal.
  f->PtzMouseDown(f->BtnUp);
  f->PtzMouseUp(f->BtnUp);
  f->BtnAutoClick();
  auto sent = PtzSent(*sim_, 1, 3);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0][0], 1u);
  EXPECT_EQ(sent[1][0], 2u);
  EXPECT_EQ(sent[2][0], 33u);
  EXPECT_EQ(sent[2][1], 2u);  // scan mode 2: vertical
  // With the vertical scan running, the up and down buttons are shown pressed and left is not.
  EXPECT_TRUE(f->BtnUp->isDown());
  EXPECT_TRUE(f->BtnDown->isDown());
  EXPECT_FALSE(f->BtnLeft->isDown());
  f->BtnAutoClick();
  // A second click stops the scan: a fourth command, 34, with 0 in its second field.
  sent = PtzSent(*sim_, 1, 4);
  EXPECT_EQ(sent.back()[0], 34u);
  EXPECT_EQ(sent.back()[1], 0u);
}

TEST_F(Form, SnapshotsStayInsideTheirFolder) {
  auto f = Connected();
  // Starts channel 1 before any snapshot is asked for.
  ASSERT_TRUE(f->AxNet_Play(1, 0));
  const QString root = QString::fromStdString((dir_ / "snaps").string()) + QLatin1Char('/');
  // `RunLocalSetup` stands in for the modal setup dialog: it picks a folder through `AskFolder`,
  // sets the draw mode and reports the dialog accepted.
  f->RunLocalSetup = [&](vzsdk::TFLocalSetupDlg& d) {
    // The folder is returned without its trailing slash, so the check below shows that the form
    // adds one back.
    d.AskFolder = [&](const QString&, const QString&) { return root.chopped(1); };
    d.BtnPathSnapshotClick();
    d.cbDDrawMode->setCurrentIndex(1);
    return true;
  };
  f->BtnLocalSetupClick();
  EXPECT_EQ(f->SnapshotFolder(), root);
  EXPECT_EQ(f->DDrawMode(), 1);
  EXPECT_EQ(vz::RegReadString("LocalSetup", "PathSnapshot", ""), root.toStdString());

  QStringList opened;
  f->OpenFile = [&](const QString& file) { opened << file; };
  // An IP containing "../" would put a snapshot named after the IP outside the folder. Nothing may
  // be opened, and no file named after it may appear one level up in `dir_`.
  f->SetDevIP(QStringLiteral("../outside"));
  f->BtnSnapShotClick();
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_FALSE(fs::exists(dir_ / ("outside_" + std::to_string(sim_->Port(0)))));
  f->SetDevIP(QStringLiteral("127.0.0.1"));
  // Clicked repeatedly until a file is opened, since the first click may come before the form can
  // save a picture.
  ASSERT_TRUE(axtest::WaitFor([&] {
    f->BtnSnapShotClick();
    return !opened.isEmpty();
  }));
  EXPECT_TRUE(opened[0].startsWith(root + QStringLiteral("127.0.0.1_")));
  EXPECT_TRUE(QFileInfo::exists(opened[0]));
}

TEST_F(Form, SkinEditsGoToTheUsersFolderAndTheLogoIsFetched) {
  ASSERT_TRUE(sim_->StartHttp()) << sim_->Error();
  TFMain f;
  // A filled 79×35 image, so that `BtnSaveClick` has a real picture to write for this button.
  f.BtnConn->PicDefault = QImage(79, 35, QImage::Format_RGB32);
  f.BtnConn->PicDefault.fill(Qt::darkBlue);
  f.BtnSaveClick();
  EXPECT_TRUE(QFileInfo::exists(TFMain::UserSkinFolder() + QStringLiteral("BtnConn_PicDefault.png")));
  // The user's skin folder must differ from the library's, and only the user's receives the saved
  // picture.
  EXPECT_NE(TFMain::UserSkinFolder(), TFMain::LibrarySkinFolder());
  EXPECT_FALSE(QFileInfo::exists(TFMain::LibrarySkinFolder() + QStringLiteral("BtnConn_PicDefault.png")));
  f.BtnClearClick();
  EXPECT_TRUE(f.BtnConn->PicDefault.isNull());
  f.BtnLoadClick();
  EXPECT_FALSE(f.BtnConn->PicDefault.isNull());

  // Points the logo fetch at the simulator's HTTP server on this machine.
  f.SetSvrIP(QStringLiteral("127.0.0.1"));
  f.SetWebPort(QString::number(sim_->HttpPort(0)));
  f.TimLogo->start();
  ASSERT_TRUE(axtest::WaitFor([&] { return !f.ImgLogo->pixmap().isNull(); }));
  // Once the logo has arrived the timer is stopped, so it is not fetched again.
  EXPECT_FALSE(f.TimLogo->isActive());
}

TEST_F(Form, LoginDialogNeedsBothTexts) {
  vzsdk::TFLoginDlg d;
  d.SetUserName(QStringLiteral("admin"));
  d.BtnOKClick();
  EXPECT_NE(d.result(), QDialog::Accepted);
  // A password of only spaces is refused just like a missing one.
  d.SetPassword(QStringLiteral("   "));
  d.BtnOKClick();
  EXPECT_NE(d.result(), QDialog::Accepted);
  d.SetPassword(QStringLiteral("x"));
  d.BtnOKClick();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.cmbStreamType->count(), 3);
  EXPECT_EQ(d.EdtUserName->maxLength(), 20);
}

}  // namespace

namespace {

TEST(FormWebPort, RemoteSearchTakesTheDevicesOwnWebPortUnlessTheHostNamedOne) {
  vzsdk::TFMain f;
  // A result of 0 means the remote search keeps each device's own web port.
  EXPECT_EQ(f.RemoteWebPort(), 0);  // the property's default "80": the device's own port
  f.SetWebPort(QStringLiteral("8080"));
  EXPECT_EQ(f.RemoteWebPort(), 8080);
  // An empty port text falls back to "80", which again maps to 0.
  f.SetWebPort(QString());
  EXPECT_EQ(f.GetWebPort(), QStringLiteral("80"));
  EXPECT_EQ(f.RemoteWebPort(), 0);
  // 99999 is beyond the port range and also maps to 0.
  f.SetWebPort(QStringLiteral("99999"));
  EXPECT_EQ(f.RemoteWebPort(), 0);
}

}  // namespace

namespace {

// With VZ_SCREENSHOT_DIR set: the panel's two dialogs in Chinese.
TEST(FormPictures, LoginAndLocalSetupDialogs) {
  const char* dir = std::getenv("VZ_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  vzsdk::SdkSelectLanguage(0);
  vzsdk::TFLoginDlg login;
  login.SetUserName(QStringLiteral("admin"));
  login.show();
  // Lets the shown dialog lay itself out and paint before `grab()`.
  QApplication::processEvents();
  EXPECT_TRUE(login.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/control_login_cn.png")));
  vzsdk::TFLocalSetupDlg setup;
  setup.SetValues(QStringLiteral("/srv/vz/record/"), QStringLiteral("/srv/vz/snapshot/"), 0);
  setup.show();
  QApplication::processEvents();
  EXPECT_TRUE(setup.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/control_localsetup_cn.png")));
  vzsdk::SdkSelectLanguage(2);
}

}  // namespace

namespace {

TEST(FormLayoutFile, RearrangesByNameAndIgnoresWhatDoesNotFit) {
  vztest::TempDir dir;
  vzsdk::TFMain f;
  const QRect conn = f.BtnConn->geometry();
  vztest::WriteFileBytes(dir / "vzSDK.dat",
                         "[BtnTalk]\nVisible=0\n"
                         "[BtnRec]\nLeft=300\nTop=4\nWidth=90\nHeight=30\nCaption=Record\n"
                         "[BtnConn]\nLeft=-5\nWidth=999999\n"
                         "[TimLogo]\nEnabled=1\nInterval=5\n"
                         "[NoSuchThing]\nVisible=0\n");
  // Four is the number of sections that name an existing object, `BtnConn` included even though
  // its values are refused. The `NoSuchThing` section is not counted.
  EXPECT_EQ(vzsdk::ApplyLayoutFile(&f, QString::fromStdString((dir / "vzSDK.dat").string())), 4);
  EXPECT_FALSE(f.BtnTalk->isVisibleTo(&f));
  EXPECT_EQ(f.BtnRec->geometry(), QRect(300, 4, 90, 30));
  EXPECT_EQ(f.BtnRec->text(), QStringLiteral("Record"));
  EXPECT_EQ(f.BtnConn->geometry(), conn);  // out of range: left as it was
  EXPECT_TRUE(f.TimLogo->isActive());
  EXPECT_EQ(f.TimLogo->interval(), 10);  // 5 ms is below the floor
  // A file that does not exist applies nothing and returns 0.
  EXPECT_EQ(vzsdk::ApplyLayoutFile(&f, QString::fromStdString((dir / "missing.dat").string())), 0);
}

}  // namespace
