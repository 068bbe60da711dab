// The console's PTZ and colour panel and its alarm handling against two
// simulated devices: a four-channel recorder (channels 0 and 2 placed on
// panes 1 and 2) and a camera (pane 3). What the panel sends is read back
// from the simulator's journal.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../client/ClientTestSupport.h"
#include "DevControlPanel.h"
#include "DevSim.h"
#include "ConsoleSkin.h"
#include "DspItem.h"
#include "ElideLabel.h"
#include "IniFile.h"
#include "LangFile.h"
#include "LangMgr.h"
#include "Main_Self.h"
#include "SimDevControl.h"
#include "SplitWindowEx.h"
#include "TestEnv.h"
#include "class_App.h"
#include "class_ConnectEngine.h"
#include "class_DevLst.h"
#include "RecIdx.h"
#include "StorageRoots.h"
#include "class_DiskMgr.h"
#include "vzSDK.h"

namespace {

using vztest::WaitEvents;

// The device indexes follow the order of the camera specs in SetUp: the recorder spec comes first
// and the camera second. The addresses are the PTZ addresses given to recorder channels 0 and 2
// and to the camera, and they are read back from the journal to tell channels apart.
constexpr int kDvr = 0, kCam = 1;
constexpr uint8_t kAddrDvr0 = 10, kAddrDvr2 = 12, kAddrCam = 1;

class DevControl : public testing::Test {
 protected:
  // SetUp runs in a fixed order. The simulator starts and gets its PTZ addresses and firmware
  // versions. Next the app is configured and the panes are placed and saved, and only then is the
  // window created and shown. It waits until every pane is connected and streaming, then clears
  // both journals, so each test sees only the commands it sends itself.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    // Played sound is written to a file in the temporary folder, which the alarm test reads back.
    vztest::SendSoundToFile(dir_.path());
    vzsim::SimOptions o;
    o.stateDir = (dir_ / "sim").string();
    o.devices = 2;
    for (const char* spec : {"dvr:h264:qcif:5:128:5", "ipc:h264:qcif:5:128:5"}) {
      vzsim::SimCamera cam;
      std::string error;
      ASSERT_TRUE(vzsim::ParseCamera(spec, &cam, &error)) << error;
      o.cameras.push_back(cam);
    }
    sim_ = std::make_unique<vzsim::DevSim>(o);
    ASSERT_TRUE(sim_->Start()) << sim_->Error();
    sim_->SetPtzAddress(kDvr, 0, kAddrDvr0);
    sim_->SetPtzAddress(kDvr, 2, kAddrDvr2);
    sim_->SetSoftVersion(kDvr, "V2.171.1849.02");  // scans by axis
    sim_->SetSoftVersion(kCam, "V2.171.1800.02");  // ends in "02" but older

    std::filesystem::create_directories(dir_ / "Sound");
    // The alarm test compares what was played against this copy of the alarm sound.
    std::filesystem::copy_file(std::filesystem::path(VZ_SOUND_DIR) / "Alm_MD.wav", dir_ / "Sound" / "Alm_MD.wav");
    app_ = std::make_unique<TApp>(clienttest::TestPaths(dir_, "devctl"));
    app_->LoadSettings();
    app_->UserName = "admin";
    app_->UserGroup = 0;
    app_->MainFormCreated = true;
    app_->Settings.IsRunAutoPlay = 1;
    // Only tests whose name contains "Recording" get a storage root and automatic alarm recording;
    // the others run with the settings LoadSettings gave.
    if (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()).find("Recording") !=
        std::string::npos) {
      // A storage root of its own and automatic alarm recordings of 3 s.
      recRoot_ = std::make_unique<vztest::TempDir>(vztest::ShortTempRoot());
      TStorageRoots roots;
      // The folder is marked as a storage root before it is set as root 0.
      ASSERT_TRUE(TStorageRoots::Mark(recRoot_->str()));
      ASSERT_TRUE(roots.SetRoot(0, recRoot_->str()));
      app_->DiskMgr()->ApplySettings(1, 1, "C", roots);
      app_->Settings.RecDisk = "C";
      app_->Settings.MinFreeSize = app_->Settings.MinDelSizeM = 1;
      app_->Settings.IsAlarmAutoRec = 1;
      app_->Settings.RecTimeLenAlm = 3;
    }
    // Log lines can arrive from other threads, so they are appended under logLock_, and LogLines
    // reads them under the same lock.
    app_->SetLogObserver([this](const std::string& line) {
      std::lock_guard<std::mutex> hold(logLock_);
      log_.push_back(line);
    });
    // Every record goes into play group 1 at the pane number given. Group 1 is then enabled with a
    // split of 4, so the three panes show on screen 1.
    Place(sim_->Port(kDvr), 0, 1);
    Place(sim_->Port(kDvr), 2, 2);
    Place(sim_->Port(kCam), 0, 3);
    TDevLst& lst = *app_->DevLst();
    lst.Groups[1].Used = true;
    lst.Groups[1].SplitNum = 4;
    ASSERT_TRUE(lst.SaveGroups());
    ASSERT_TRUE(lst.SaveDevices());

    // The window is created only after the device and group lists are saved.
    window_ = std::make_unique<TFMain>();
    window_->SetApp(app_.get());
    window_->resize(1366, 768);
    window_->show();
    panel_ = window_->DevControl;
    ASSERT_NE(panel_, nullptr);
    // Each pane is waited for on its own, so a failure names the pane.
    for (int pane = 1; pane <= 3; ++pane) {
      ASSERT_TRUE(WaitEvents([&] { return Ready(pane); })) << "pane " << pane;
    }
    ASSERT_TRUE(WaitEvents([&] { return Streaming(); }));
    // The journals are cleared last; otherwise commands sent while connecting would count in every
    // test's expectations.
    sim_->ClearJournal(kDvr);
    sim_->ClearJournal(kCam);
  }
  // The window is destroyed before the app it was given through SetApp, and the simulator after
  // both.
  void TearDown() override {
    window_.reset();
    app_.reset();
    sim_.reset();
  }

  // Place adds a record for one channel of the simulated device at the given port. The record is
  // named after its pane, with PlayGroup 1 and PlayIndex equal to the pane, and it replaces any
  // record with the same key.
  void Place(int port, uint8_t chl, uint16_t pane) {
    auto r = TDevLst::NewRecord();
    vz::SetField(r->DevName, "Cam" + std::to_string(pane));
    vz::SetField(r->SvrIP, "127.0.0.1");
    vz::SetField(r->DevIP, "127.0.0.1");
    vz::SetField(r->UserName, "admin");
    vz::SetField(r->Password, "admin");
    r->DataPort = static_cast<uint16_t>(port);
    r->Chl = chl;
    r->DevType = vz::kOwnDevType;
    r->PlayGroup = 1;
    r->PlayIndex = pane;
    app_->DevLst()->AddOrReplace(std::move(r));
  }
  // Finds the record shown on a pane of screen 1 by turning the pane item's data into a record id;
  // gives nullptr when no record has that id.
  const TDevRecord* PaneRecord(int pane) {
    return app_->DevLst()->FindById(vz::TConnectEngine::IdOfPane(window_->Screen(1)->Items(pane)->Data()));
  }
  // Connected and its firmware version read.
  bool Ready(int pane) {
    // A pane is ready only when all of these hold: its record exists and has a player, its connect
    // worker has stopped, the SDK reports the handle connected, and the panel has read a firmware
    // version for it.
    const TDevRecord* r = PaneRecord(pane);
    return r != nullptr && r->Player != nullptr && !window_->Engine()->WorkerRunning(r->Id) &&
           vzNet_IsConnect(static_cast<vzNetHandle>(r->Player)) && !panel_->VersionOf(r->Id).empty();
  }
  // Every pane's stream is started on its device: an alarm raised from now
  // on reaches them (one raised earlier is not sent on a later stream).
  bool Streaming() const { return sim_->Stats(kDvr).streaming >= 2 && sim_->Stats(kCam).streaming >= 1; }
  // The three placed panes show their cameras' pictures.
  bool PicturesShown() {
    for (int pane = 1; pane <= 3; ++pane) {
      // More than 20 distinct colours in a pane counts as a picture; any pane at or under that
      // keeps the wait going.
      if (clienttest::Colours(clienttest::PaneImage(window_->Screen(1), pane)) <= 20) return false;
    }
    return true;
  }
  // The language manager reads the supplied language files, copied to dir.
  static void UseSuppliedLanguages(const TLangMgrSettings& settings, const vztest::TempDir& dir) {
    for (const char* file : {"en.ini", "cn.ini", "tw.ini"}) {
      std::filesystem::copy_file(std::filesystem::path(VZ_LANG_SOURCE_DIR) / file, dir.path() / file);
    }
    // Only the folder changes, with a trailing slash. The rest of the settings stay as they were,
    // and the calling test restores them afterwards.
    TLangMgrSettings mine = settings;
    mine.Folder = dir.str() + "/";
    LangMgr().Configure(mine);
  }
  void Select(int pane) {
    // The panel is opened first and then the pane is selected. The panel must be enabled for that
    // pane, which has a device.
    window_->BtnDevControl->click();
    window_->SelectPane(pane);
    ASSERT_TRUE(window_->PnlDevControl->isEnabled());
  }
  void Press(QToolButton* b) {
    // A press is the pressed and released signals back to back; each direction or lens button then
    // sends a start command and a stop command.
    emit b->pressed();
    emit b->released();
  }
  // Waits until the device has received n PTZ commands and hands them over.
  std::vector<vzsim::SimPtzCommand> Ptz(int device, size_t n) {
    // The whole journal is parsed again on every poll. On timeout the commands seen so far are
    // returned, so callers check the count themselves.
    std::vector<vzsim::SimPtzCommand> got;
    WaitEvents([&] {
      got = vzsim::PtzCommands(sim_->Journal(device));
      return got.size() >= n;
    });
    return got;
  }
  std::vector<vzsim::SimColourCommand> Colours(int device, size_t n) {
    std::vector<vzsim::SimColourCommand> got;
    WaitEvents([&] {
      got = vzsim::ColourCommands(sim_->Journal(device));
      return got.size() >= n;
    });
    return got;
  }
  int LogLines(const std::string& text) {
    std::lock_guard<std::mutex> hold(logLock_);
    int n = 0;
    // Each line counts once, however many times it holds the text.
    for (const std::string& l : log_) n += l.find(text) != std::string::npos;
    return n;
  }

  vztest::TempDir dir_;
  // Set only for tests whose name contains "Recording".
  std::unique_ptr<vztest::TempDir> recRoot_;
  std::unique_ptr<vzsim::DevSim> sim_;
  std::unique_ptr<TApp> app_;
  std::unique_ptr<TFMain> window_;
  // Owned by the window; valid until TearDown resets window_.
  TDevControlPanel* panel_ = nullptr;
  std::mutex logLock_;
  std::vector<std::string> log_;  // guarded by logLock_
};

// Keeps only the codes, in journal order, so whole sequences can be compared.
std::vector<uint32_t> Codes(const std::vector<vzsim::SimPtzCommand>& cmds) {
  std::vector<uint32_t> out;
  for (const auto& c : cmds) out.push_back(c.code);
  return out;
}

// Fourteen buttons, each pressed once on the camera's pane, give 28 commands with codes 1 to 28 in
// button order: Up sends 1 and 2, Down 3 and 4, and so on up to FocusFar's 27 and 28. Each command
// carries the camera's address and zero speed, preset and axis.
TEST_F(DevControl, EveryDirectionAndLensButtonStartsAndStops) {
  Select(3);
  TDevControlPanel& p = *panel_;
  const std::vector<QToolButton*> buttons = {
      p.BtnPTZUp,      p.BtnPTZDown,        p.BtnPTZLeft,      p.BtnPTZRight,    p.BtnPTZLeftUp,
      p.BtnPTZRightUp, p.BtnPTZLeftDown,    p.BtnPTZRightDown, p.BtnPTZIrisClose, p.BtnPTZIrisOpen,
      p.BtnPTZZoomIn,  p.BtnPTZZoomOut,     p.BtnPTZFocusNear, p.BtnPTZFocusFar};
  for (QToolButton* b : buttons) Press(b);
  const auto got = Ptz(kCam, 28);
  std::vector<uint32_t> want;
  for (uint32_t code = 1; code <= 28; ++code) want.push_back(code);
  EXPECT_EQ(Codes(got), want);
  for (const auto& c : got) {
    EXPECT_EQ(c.address, kAddrCam);
    EXPECT_EQ(c.speed, 0u);
    EXPECT_EQ(c.preset, 0u);
    EXPECT_EQ(c.axis, 0u);
  }
  EXPECT_TRUE(sim_->Journal(kDvr).empty()) << "nothing reaches the other device";
  // The log gets one line per press, not per command: 14 presses, 28 commands.
  EXPECT_EQ(LogLines("PTZ control 127.0.0.1"), 14);
}

// The set and go buttons open the same keypad, at x 2 and x 64. OK hides it whether it sent
// anything or not. The text is cleared when the keypad opens again, and number key 6 types "7".
// Only two commands reach the device: set 256 as code 40 and go 7 as code 41, while 257 is
// refused.
TEST_F(DevControl, PresetsUpTo256AreSentAndTheKeypadHides) {
  Select(3);
  TDevControlPanel& p = *panel_;
  p.BtnPTZSetPoint->click();
  ASSERT_TRUE(p.PnlPTZSetGo->isVisible());
  EXPECT_EQ(p.PnlPTZSetGo->pos(), QPoint(2, 173));
  p.edtptzPoint->setText("256");
  p.SpeedButton1->click();
  EXPECT_FALSE(p.PnlPTZSetGo->isVisible());
  p.BtnPTZGoPoint->click();
  EXPECT_EQ(p.PnlPTZSetGo->pos(), QPoint(64, 173));
  EXPECT_TRUE(p.edtptzPoint->text().isEmpty());
  p.edtptzPoint->setText("257");
  p.SpeedButton1->click();
  EXPECT_FALSE(p.PnlPTZSetGo->isVisible()) << "hidden also when nothing was sent";
  p.BtnPTZGoPoint->click();
  p.BtnPTZNumber[6]->click();
  EXPECT_EQ(p.edtptzPoint->text(), "7");
  // The status timer's ActState, once a second, leaves the keypad open;
  // another pane closes it.
  window_->ActState();
  EXPECT_TRUE(p.PnlPTZSetGo->isVisible());
  // Selecting another pane closes the keypad. Selecting pane 3 again opens nothing until Go is
  // clicked.
  window_->SelectPane(2);
  EXPECT_FALSE(p.PnlPTZSetGo->isVisible());
  window_->SelectPane(3);
  p.BtnPTZGoPoint->click();
  p.BtnPTZNumber[6]->click();
  p.SpeedButton1->click();
  // Waiting for 2 and then asserting exactly 2 also shows that nothing was sent for 257.
  const auto got = Ptz(kCam, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].code, 40u);
  EXPECT_EQ(got[0].preset, 256u);
  EXPECT_EQ(got[1].code, 41u);
  EXPECT_EQ(got[1].preset, 7u);
}

// Each Add or Dec click sends the current values of all the labels, with the stepped one clamped.
// The first command therefore carries brightness 255 beside the hue 100 and saturation 50 set by
// hand, and the second keeps brightness 255 with contrast 0. Reset sends 128 for all five values
// and sets the labels to it.
TEST_F(DevControl, ColoursClampAtTheEndsAndResetSendsNeutral) {
  Select(3);
  TDevControlPanel& p = *panel_;
  p.lblBrightnessSize->setText("253");
  p.lblHueSize->setText("100");
  p.lblSaturationSize->setText("50");
  p.BtnBrightnessAdd->click();
  EXPECT_EQ(p.lblBrightnessSize->text(), "255");
  window_->ActState();
  EXPECT_EQ(p.lblBrightnessSize->text(), "255") << "the once-a-second ActState keeps what was just set";
  p.lblContrastSize->setText("3");
  p.BtnContastDec->click();
  EXPECT_EQ(p.lblContrastSize->text(), "0");
  p.BtnResetColor->click();
  const auto got = Colours(kCam, 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].brightness, 255);
  EXPECT_EQ(got[0].hue, 100);
  EXPECT_EQ(got[0].saturation, 50);
  EXPECT_EQ(got[1].contrast, 0);
  EXPECT_EQ(got[1].brightness, 255);
  for (uint8_t v : {got[2].brightness, got[2].contrast, got[2].hue, got[2].saturation, got[2].sharpness}) {
    EXPECT_EQ(v, 128);
  }
  EXPECT_EQ(p.lblHueSize->text(), "128");
  EXPECT_EQ(LogLines("Colour adjustment 127.0.0.1"), 2) << "reset writes no log entry";
}

// Pan presses (5, 6) make the next auto scan use axis 1, and tilt presses (1, 2) use axis 2. Each
// on-click sends 33 with that axis and each off-click sends 34 with axis 0. An off-click also
// resets the remembered axis, so an on-click right after it, with no press between, sends 33 with
// axis 3.
TEST_F(DevControl, AxisScanOnNewFirmwareOnly) {
  TDevControlPanel& p = *panel_;
  // The recorder's firmware scans by axis: the last pan or tilt press chooses it.
  Select(1);
  Press(p.BtnPTZLeft);
  p.BtnPTZAuto->click();
  // While an axis scan runs, both buttons of that axis are shown checked; switching axis unchecks
  // the other pair.
  EXPECT_TRUE(p.BtnPTZLeft->isChecked() && p.BtnPTZRight->isChecked());
  p.BtnPTZAuto->click();
  Press(p.BtnPTZUp);
  p.BtnPTZAuto->click();
  EXPECT_TRUE(p.BtnPTZUp->isChecked() && p.BtnPTZDown->isChecked());
  EXPECT_FALSE(p.BtnPTZLeft->isChecked());
  p.BtnPTZAuto->click();
  p.BtnPTZAuto->click();  // alone: both axes
  p.BtnPTZAuto->click();
  auto got = Ptz(kDvr, 10);
  // Pairs of code and axis, in the order the clicks above send them.
  const std::vector<std::pair<uint32_t, uint32_t>> want = {{5, 0},  {6, 0},  {33, 1}, {34, 0}, {1, 0},  {2, 0},
                                                           {33, 2}, {34, 0}, {33, 3}, {34, 0}};
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].code, want[i].first) << i;
    EXPECT_EQ(got[i].axis, want[i].second) << i;
  }
  // The camera's older firmware: no axis.
  Select(3);
  Press(p.BtnPTZLeft);
  p.BtnPTZAuto->click();
  p.BtnPTZAuto->click();
  got = Ptz(kCam, 4);
  // The same clicks on the older firmware send the same codes with axis 0, and the Left button is
  // unchecked at the end.
  ASSERT_EQ(Codes(got), (std::vector<uint32_t>{5, 6, 33, 34}));
  for (const auto& c : got) EXPECT_EQ(c.axis, 0u);
  EXPECT_FALSE(p.BtnPTZLeft->isChecked());
}

// Pane 2 shows recorder channel 2 and pane 1 shows channel 0. The colour command names the
// channel, and the PTZ commands carry the channel's PTZ address.
TEST_F(DevControl, ARecorderPaneSteersItsOwnChannel) {
  TDevControlPanel& p = *panel_;
  Select(2);
  Press(p.BtnPTZZoomOut);
  p.BtnSharpnessAdd->click();
  const auto colours = Colours(kDvr, 1);
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(colours[0].channel, 2);
  Select(1);
  Press(p.BtnPTZZoomOut);
  // Each pane's channel has a queue of its own: order holds per channel.
  std::vector<uint32_t> ch2, ch0;
  // Commands of the two channels may interleave in the journal; only the order within each
  // channel, start 23 then stop 24, is checked.
  for (const auto& c : Ptz(kDvr, 4)) {
    if (c.address == kAddrDvr2) ch2.push_back(c.code);
    if (c.address == kAddrDvr0) ch0.push_back(c.code);
  }
  EXPECT_EQ(ch2, (std::vector<uint32_t>{23, 24}));
  EXPECT_EQ(ch0, (std::vector<uint32_t>{23, 24}));
}

// An alarm for recorder channel 2 lights item state 3 on pane 2 only. The played output must match
// the sound file's bytes after its first 44, byte for byte.
TEST_F(DevControl, AnAlarmOfChannel2LightsOnlyItsPaneOnceWithItsSound) {
  TSplitWindowEx* grid = window_->Screen(1);
  sim_->RaiseAlarm(kDvr, 2, 1);
  ASSERT_TRUE(WaitEvents([&] { return grid->Items(2)->GetState(3); }));
  ASSERT_TRUE(WaitEvents([&] { return LogLines("Motion detection 127.0.0.1") >= 1; }));
  // Both recorder players received the event; it was handled once.
  const std::string wav = vztest::ReadFileBytes(dir_ / "Sound" / "Alm_MD.wav");
  // The played file grows as the sound plays; the wait ends once it holds as many bytes as the
  // sound file after its first 44.
  ASSERT_TRUE(WaitEvents([&] { return vztest::ReadFileBytes(dir_ / "played.raw").size() >= wav.size() - 44; }));
  EXPECT_EQ(vztest::ReadFileBytes(dir_ / "played.raw"), wav.substr(44)) << "the sound's samples reached the output";
  EXPECT_EQ(LogLines("Motion detection"), 1);
  // Pane 1 shows the same recorder's channel 0 and stays unlit.
  EXPECT_FALSE(grid->Items(1)->GetState(3));
  EXPECT_FALSE(grid->Items(3)->GetState(3));

  // Clearing the alarm: the device is told, the pane goes dark, the log says so.
  window_->SelectPane(2);
  // The alarm button must be enabled on the selected alarmed pane before it is clicked.
  ASSERT_TRUE(window_->BtnAlarm->isEnabled());
  window_->BtnAlarm->click();
  EXPECT_TRUE(WaitEvents([&] { return !grid->Items(2)->GetState(3); }));
  EXPECT_EQ(LogLines("Alarm cleared 127.0.0.1"), 1);
}

// SetUp gave this test a storage root and alarm recordings of 3 s because its name contains
// "Recording". The test waits up to 60 s for the single index entry to be closed. It then checks
// the entry's kind, channel and port, and runs an external checker on the file.
TEST_F(DevControl, AutomaticAlarmRecordingIsAnAlarmFileInTheIndex) {
  sim_->RaiseAlarm(kDvr, 2, 2);
  // The recording ends 3 s after the alarm; its index entry is kind 2.
  std::vector<TRecIdxAt> entries;
  const auto ended = [&] {
    entries.clear();
    std::error_code ec;
    // The error_code form of the iterator gives no entries instead of throwing while the index
    // folder does not exist yet, so the poll keeps going.
    for (const auto& f : std::filesystem::directory_iterator(app_->DiskMgr()->IndexFolder(), ec)) {
      for (const TRecIdxAt& e : ReadAllRecIdx(f.path().string())) entries.push_back(e);
    }
    // The wait needs exactly one entry with a non-zero End; an open recording or a second one
    // keeps it waiting.
    return entries.size() == 1 && entries[0].Rec.End > 0;
  };
  ASSERT_TRUE(WaitEvents(ended, std::chrono::seconds(60))) << entries.size() << " index entries";
  const TRecIdx& r = entries[0].Rec;
  EXPECT_EQ(r.Kind, 2);
  EXPECT_EQ(r.Chl, 2);
  EXPECT_EQ(r.Port, sim_->Port(kDvr));
  // Paths in the index start with the disk letter "C" given to ApplySettings. Dropping the first
  // two characters and prefixing the root gives the file on disk: "C:/a/b" becomes the root
  // followed by "/a/b".
  ASSERT_EQ(r.Path.rfind("C:/", 0), 0u) << r.Path;
  const std::string file = recRoot_->str() + r.Path.substr(2);
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  // The checker gets the path in single quotes, so spaces in the temporary folder stay one
  // argument. Exit status 0 means it accepted the file as an alarm recording.
  const std::string cmd = std::string(VZ_RECCHECK_EXE) + " -q --alarm '" + file + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

}  // namespace

namespace {

// Pictures for docs/screenshots, written only when VZ_SCREENSHOT_DIR names a
// folder (run under Xvfb).
// The panel's captions come from the console's section of the language
// file: every supplied language reaches them. With VZ_SCREENSHOT_DIR the
// panel is also pictured in Chinese.
TEST_F(DevControl, CaptionsFollowTheLanguage) {
  // The language settings are saved first and restored at the end, so later tests see the language
  // they began with.
  const TLangMgrSettings before = LangMgr().Settings();
  vztest::TempDir langDir;
  UseSuppliedLanguages(before, langDir);
  TDevControlPanel& p = *panel_;
  // Looks a caption up by object name; a missing object gives an empty string, so the expectation
  // fails instead of the test crashing.
  const auto text = [&p](const char* name) {
    const QObject* o = p.findChild<QObject*>(QString::fromLatin1(name));
    return o == nullptr ? QString() : o->property("text").toString();
  };
  const struct {
    const char *language, *iris, *go, *sharpness, *ok;
  } cases[] = {
      {"简体中文", "光圈", "调用", "锐度", "确定"},
      {"繁體中文", "光圈", "呼叫", "銳利度", "確定"},
      {"English", "Iris", "GO", "Sharpness", "OK"},
  };
  // Each case selects a language by its display name and reads the captions straight away, so the
  // switch has to reach the panel before SelectByName returns.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    LangMgr().SelectByName(QString::fromUtf8(c.language));
    EXPECT_EQ(text("lblIris"), QString::fromUtf8(c.iris));
    EXPECT_EQ(p.BtnPTZGoPoint->text(), QString::fromUtf8(c.go));
    EXPECT_EQ(text("lblSharpness"), QString::fromUtf8(c.sharpness));
    EXPECT_EQ(p.SpeedButton1->text(), QString::fromUtf8(c.ok));
  }
  if (!qEnvironmentVariableIsEmpty("VZ_SCREENSHOT_DIR")) {
    LangMgr().SelectByName(QStringLiteral("简体中文"));
    Select(3);
    p.lblBrightnessSize->setText("140");  // the keypad stays closed: every caption shows
    EXPECT_TRUE(WaitEvents([&] { return PicturesShown(); }));
    EXPECT_TRUE(window_->grab().save(qEnvironmentVariable("VZ_SCREENSHOT_DIR") + "/console_ptz_colour_cn.png"));
  }
  // Restores the settings saved at the start, folder included.
  LangMgr().Configure(before);
}

// The console's own captions, hints and popup items follow the language: the
// expected texts are those of each language file. With VZ_SCREENSHOT_DIR the
// console with its live panes is pictured in Chinese.
TEST_F(DevControl, ConsoleCaptionsFollowTheLanguage) {
  const TLangMgrSettings before = LangMgr().Settings();
  vztest::TempDir langDir;
  UseSuppliedLanguages(before, langDir);
  TFMain& w = *window_;
  // control name -> the text it shows for that key
  const struct {
    const char* key;
    // Each control's text is read through a function, so it is taken after the language switch.
    std::function<QString()> shown;
  } controls[] = {
      {"BtnLive.Caption", [&w] { return w.BtnLive->text(); }},
      {"BtnSystem.Caption", [&w] { return w.BtnSystem->text(); }},
      {"BtnConnect.Caption", [&w] { return w.BtnConnect->text(); }},
      {"BtnRemotePlay.Hint", [&w] { return w.BtnRemotePlay->toolTip(); }},
      {"BtnNVRManage.Caption", [&w] { return w.BtnNVRManage->text(); }},
      {"BtnExit.Hint", [&w] { return w.BtnExit->toolTip(); }},
      {"BtnSplit16.Hint", [&w] { return w.BtnSplit[6]->toolTip(); }},
      {"BtnCycle.Hint", [&w] { return w.BtnCycle->toolTip(); }},
      {"mFullScreenOpen.Caption", [&w] { return w.mFullScreenOpen->text(); }},
      {"mMute.Caption", [&w] { return w.mMute->text(); }},
      {"ActNetCfg.Caption", [&w] { return w.ActNetCfg->text(); }},
  };
  const struct {
    const char *language, *file;
  } languages[] = {{"简体中文", "cn.ini"}, {"繁體中文", "tw.ini"}, {"English", "en.ini"}};
  std::set<std::string> seen;  // every language gives the captions texts of its own
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    TIniFile ini;
    // The expected texts come from the same copied file the manager reads, loaded through
    // LoadLangFile.
    ASSERT_TRUE(vz::LoadLangFile((langDir.path() / l.file).string(), &ini));
    LangMgr().SelectByName(QString::fromUtf8(l.language));
    for (const auto& c : controls) {
      // The key is read from the TFMain section; an empty result means the key is missing, and
      // that stops this language.
      const std::string expected = ini.ReadString("TFMain", c.key, "");
      ASSERT_FALSE(expected.empty()) << c.key;
      EXPECT_EQ(c.shown().toStdString(), expected) << c.key;
      seen.insert(expected);
    }
  }
  // Three languages times 11 keys give 33 texts, of which at most two may repeat.
  EXPECT_GE(seen.size(), 3 * std::size(controls) - 2);  // "Playback" is "回放" in both Chinese files
  // The status line never pushes the window wider: a long text is cut, and
  // whole in its tool tip.
  for (const char* language : {"English", "简体中文"}) {
    LangMgr().SelectByName(QString::fromUtf8(language));
    w.LblHint->setText("No usable recording disk: recording stopped. Free some space on the recording disk.");
    // Activating the layout lays the label out for the new text now, before it is measured.
    w.PnlDevCmd->layout()->activate();
    const auto* hint = dynamic_cast<const TElideLabel*>(w.LblHint);
    ASSERT_NE(hint, nullptr);
    // The label cut the text, it ends inside the panel, and the panel's minimum width does not
    // exceed its width.
    EXPECT_TRUE(hint->IsElided()) << language;
    EXPECT_LE(w.LblHint->geometry().right(), w.PnlDevCmd->width()) << language;
    EXPECT_LE(w.PnlDevCmd->minimumSizeHint().width(), w.PnlDevCmd->width()) << language;
  }
  if (!qEnvironmentVariableIsEmpty("VZ_SCREENSHOT_DIR")) {
    LangMgr().SelectByName(QStringLiteral("简体中文"));
    const auto skin = std::filesystem::path(VZ_SOUND_DIR).parent_path() / "skin" / "Image" / "";
    // Skin images are loaded from the skin folder beside the sound folder before the picture is
    // taken.
    TConsoleSkin::Load(QString::fromStdString(skin.string())).ApplyButtonImages(window_.get());
    // The resize is repeated on every poll until the width reads 1366.
    ASSERT_TRUE(WaitEvents([&w] {
      w.resize(1366, 768);
      return w.width() == 1366;
    }));
    EXPECT_TRUE(WaitEvents([&] { return PicturesShown(); }));
    // For the picture, the hint shows the app's connection failure text.
    w.LblHint->setText(QString::fromStdString("127.0.0.1 " + app_->LogTexts.ConnFailure));
    EXPECT_TRUE(w.grab().save(qEnvironmentVariable("VZ_SCREENSHOT_DIR") + "/console_4_cn.png"));
  }
  LangMgr().Configure(before);
}

// Writes two pictures, and only when VZ_SCREENSHOT_DIR is set: first the panel with its keypad
// open and a number typed, then the alarm lit on pane 2.
TEST_F(DevControl, Shots) {
  if (qEnvironmentVariableIsEmpty("VZ_SCREENSHOT_DIR")) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  const QString dir = qEnvironmentVariable("VZ_SCREENSHOT_DIR") + "/";
  TDevControlPanel& p = *panel_;
  Select(3);
  p.lblBrightnessSize->setText("140");
  p.BtnPTZGoPoint->click();
  p.BtnPTZNumber[4]->click();
  EXPECT_TRUE(WaitEvents([&] { return PicturesShown(); }));
  EXPECT_TRUE(window_->grab().save(dir + "console_ptz_colour.png"));
  p.PnlDevControlClick();
  sim_->RaiseAlarm(kDvr, 2, 1);
  ASSERT_TRUE(WaitEvents([&] { return window_->Screen(1)->Items(2)->GetState(3); }));
  window_->SelectPane(2);
  EXPECT_TRUE(WaitEvents([&] { return PicturesShown(); }));
  EXPECT_TRUE(window_->grab().save(dir + "console_alarm.png"));
}

}  // namespace
