// TFSysParamDlg driven through its handlers: the settings in and out, the
// reboot bytes, the alarm-sound switch, the rule list per language, browsing
// and playing a sound.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <filesystem>
#include <functional>

#include "DialogsTestLang.h"
#include "SysParamDlg.h"
#include "TestEnv.h"
#include "WaitEvents.h"

namespace {

// The reboot schedule is rule 12 at 03:30 every 7 days. Alarm sounds are off, so their controls
// start disabled.
TAppSettings Sample() {
  TAppSettings s;
  s.SnapshotPath = "/srv/snap/";
  s.IsRunAutoLogin = 1;
  s.IsRunAutoPlay = 0;
  s.IsImgEqualScaling = 1;
  s.IsAutoAdjustTime = 0;
  s.IsFullScreen = 1;
  s.IsFullScreenToDeskTop = 1;
  s.DDrawMode = 1;
  s.IsForcedSubStream = 1;
  s.Reboot = TRebootSchedule{12, 3, 30, 7};
  s.AlmSoundActive = 0;
  s.AlmSoundPriority = 2;
  s.AlmSoundFileName_MD = "/srv/md.wav";
  s.AlmSoundFileName_DI = "/srv/di.wav";
  return s;
}

// The days list holds 255 entries and shows "7". The full-screen-to-desktop box is hidden, yet its
// value 1 still comes back from GetSettings below.
TEST(SysParamDlg, SettingsComeBackAsShownAndTheRebootBytesFollowTheControls) {
  dlgtest::Languages langs;
  TFSysParamDlg dlg(nullptr, &langs.Mgr());
  dlg.SetSettings(Sample(), true);
  EXPECT_EQ(dlg.PC->currentIndex(), 0);
  EXPECT_EQ(dlg.cbTimReboot->currentIndex(), 12);
  EXPECT_EQ(dlg.dtLblTimRebootHM->time(), QTime(3, 30));
  EXPECT_EQ(dlg.cbTimeReboot_days->count(), 255);
  EXPECT_EQ(dlg.cbTimeReboot_days->currentText(), "7");
  EXPECT_TRUE(dlg.cbTimeReboot_days->isEnabled());
  EXPECT_TRUE(dlg.chkIsFullScreenToDeskTop->isHidden());

  // Alarm sounds off: their controls are disabled but keep their values.
  EXPECT_FALSE(dlg.edtAlmSoundFileName_MD->isEnabled());
  // The play button and the priority group are disabled along with the file edits.
  EXPECT_FALSE(dlg.BtnAlmSoundPlay_DI->isEnabled());
  EXPECT_FALSE(dlg.rgAlmTouchPriority->isEnabled());
  // Every field read back equals the sample. This includes the hidden box and the sound files,
  // whose edits are disabled.
  TAppSettings out;
  bool boot = false;
  dlg.GetSettings(out, boot);
  EXPECT_TRUE(boot);
  const TAppSettings in = Sample();
  EXPECT_EQ(out.SnapshotPath, in.SnapshotPath);
  EXPECT_EQ(out.IsRunAutoLogin, 1);
  EXPECT_EQ(out.IsRunAutoPlay, 0);
  EXPECT_EQ(out.IsImgEqualScaling, 1);
  EXPECT_EQ(out.IsAutoAdjustTime, 0);
  EXPECT_EQ(out.IsFullScreen, 1);
  EXPECT_EQ(out.IsFullScreenToDeskTop, 1);
  EXPECT_EQ(out.DDrawMode, 1);
  EXPECT_EQ(out.IsForcedSubStream, 1);
  EXPECT_EQ(out.Reboot.Pack(), in.Reboot.Pack());
  EXPECT_EQ(out.AlmSoundActive, 0);
  EXPECT_EQ(out.AlmSoundPriority, 2);
  EXPECT_EQ(out.AlmSoundFileName_MD, "/srv/md.wav");
  EXPECT_EQ(out.AlmSoundFileName_DI, "/srv/di.wav");
  // Turning the switch on enables the file edits and the priority group again.
  dlg.chkAlmSoundActive->click();
  EXPECT_TRUE(dlg.edtAlmSoundFileName_MD->isEnabled());
  EXPECT_TRUE(dlg.rgAlmTouchPriority->isEnabled());

  // Rule 12, 7 days, 03:30 -> 12, 3, 30, 7; back to rule 1 -> days 0, list at "1", disabled.
  dlg.cbTimReboot->setCurrentIndex(0);
  // Index 0 was set just before, so this is a real change and the dialog's handler runs even if 12
  // was already current.
  dlg.cbTimReboot->setCurrentIndex(12);
  dlg.cbTimeReboot_days->setCurrentIndex(6);
  dlg.dtLblTimRebootHM->setTime(QTime(3, 30));
  // Pack puts rule, hour, minute and days in bytes 0 to 3: 12, 3, 30 and 7 give 0x071E030C.
  EXPECT_EQ(dlg.Reboot.Pack(), 12u | 3u << 8 | 30u << 16 | 7u << 24);
  dlg.cbTimReboot->setCurrentIndex(1);
  // Going back to rule 1 zeroes the days byte and keeps hour and minute, giving 0x001E0301.
  EXPECT_EQ(dlg.Reboot.Pack(), 1u | 3u << 8 | 30u << 16);
  EXPECT_EQ(dlg.cbTimeReboot_days->currentText(), "1");
  EXPECT_FALSE(dlg.cbTimeReboot_days->isEnabled());
}

// The thirteen rule names come from the form's cbW1.Text split on '/'. They are used only when
// there are exactly thirteen parts; otherwise the default list stays, whose thirteenth item is
// w_Interval.
TEST(SysParamDlg, TheRuleListTakesALanguagesTextsOnlyWhenThereAreThirteen) {
  struct Case {
    const char* what;
    const char* extra;  // the form's section in en.ini
    const char* rule12;
  } cases[] = {
      {"no cbW1.Text", "", "w_Interval"},
      {"twelve items", "cbW1.Text=a/b/c/d/e/f/g/h/i/j/k/l\n", "w_Interval"},
      {"fourteen items", "cbW1.Text=a/b/c/d/e/f/g/h/i/j/k/l/m/n\n", "w_Interval"},
      {"thirteen items", "cbW1.Text=a/b/c/d/e/f/g/h/i/j/k/l/every few days\n", "every few days"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case writes its own English language file with the form's section.
    dlgtest::Languages langs(std::string("[General]\nLanguage=English\n[TFSysParamDlg]\n") + c.extra);
    TFSysParamDlg dlg(nullptr, &langs.Mgr());
    ASSERT_EQ(dlg.cbTimReboot->count(), 13);
    EXPECT_EQ(dlg.cbTimReboot->itemText(12), c.rule12);
  }
  // The language files supplied with the program give the rule list and the alarm priority buttons
  // their texts.
  dlgtest::Languages supplied;
  supplied.Select("简体中文");
  TFSysParamDlg cn(nullptr, &supplied.Mgr());
  EXPECT_EQ(cn.cbTimReboot->itemText(12), "每隔几天");
  EXPECT_EQ(cn.AlmTouchPriority[1]->text(), "移动侦测");
}

TEST(SysParamDlg, BrowseReplacesTheTextsAndPlayPlaysTheFile) {
  vztest::TempDir dir;
  // Sound output goes to a file in the temp dir, which the play step below reads as played.raw.
  vztest::SendSoundToFile(dir.path());
  dlgtest::Languages langs;
  TFSysParamDlg dlg(nullptr, &langs.Mgr());
  TAppSettings s = Sample();
  s.AlmSoundActive = 1;
  dlg.SetSettings(s, false);

  QString initial;
  QString chosen = "/media/sounds/new.wav";
  // The lambda records the start it is given, which is the edit's current text. It answers at
  // once. An empty answer leaves the edit as it was.
  dlg.OnAskFileName = [&](const QString& start, std::function<void(const QString&)> answer) {
    initial = start;
    answer(chosen);
  };
  dlg.BtnAlmSoundFileName_MD->click();
  EXPECT_EQ(initial, "/srv/md.wav");
  EXPECT_EQ(dlg.edtAlmSoundFileName_MD->text(), "/media/sounds/new.wav");
  chosen.clear();  // cancelled: the text stays
  dlg.BtnAlmSoundFileName_DI->click();
  EXPECT_EQ(dlg.edtAlmSoundFileName_DI->text(), "/srv/di.wav");

  // The folder comes back without a trailing slash; the edit shows it with one.
  dlg.OnAskFolder = [](const QString& start, std::function<void(const QString&)> answer) {
    EXPECT_EQ(start, "/srv/snap/");
    answer("/data/shots");
  };
  dlg.BtnSnapShotPath->click();
  EXPECT_EQ(dlg.edtSnapshotPath->text(), "/data/shots/");

  // The shipped motion sound, through the dialog's own player, lands in the file.
  const std::string sound = std::string(VZ_SOUND_SOURCE_DIR) + "/Alm_MD.wav";
  dlg.edtAlmSoundFileName_MD->setText(QString::fromStdString(sound));
  // The wait passes once at least 40000 bytes of the played sound have reached the file.
  dlg.BtnAlmSoundPlay_MD->click();
  EXPECT_TRUE(vztest::WaitEvents([&] { return vztest::ReadFileBytes(dir / "played.raw").size() >= 40000; }))
      << vztest::ReadFileBytes(dir / "played.raw").size() << " bytes played";
}

}  // namespace
