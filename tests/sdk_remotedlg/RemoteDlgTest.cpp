// The remote record search and playback windows driven through their
// handlers (no exec()) against the simulator; the export's refusals; and,
// with VZ_SCREENSHOT_DIR set, pictures of both windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimeEdit>
#include <QTreeWidget>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "DevSim.h"
#include "RemoteSimSupport.h"
#include "SdkLang.h"
#include "SimHttp.h"
#include "TestEnv.h"
#include "class_FPlayRemoteDlg.h"
#include "class_FRemoteRecSearchDlg.h"
#include "vzSDK.h"
#include "WaitEvents.h"

namespace {

using vztest::WaitEvents;

namespace fs = std::filesystem;
using vzsdk::TFPlayRemoteDlg;
using vzsdk::TFRemoteRecSearchDlg;

using remotetest::kFirst;

// Does nothing unless VZ_SCREENSHOT_DIR is set and non-empty. Pending events are processed first
// so the grab shows the latest paint.
void Shoot(QWidget& w, const char* name) {
  const char* dir = std::getenv("VZ_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') return;
  QApplication::processEvents();
  w.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
}

class RemoteDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh camera with its HTTP side running and 40 recordings of three seconds
    // each, starting 600 seconds apart from kFirst.
    sim_ = remotetest::StartCamera((dir_.path() / "sim").string(), "h264:d1:25:1024:25");
    ASSERT_TRUE(sim_->StartHttp()) << sim_->Error();
    ASSERT_TRUE(sim_->MakeRecordings(0, 40, 3, kFirst, 600, true)) << sim_->Error();
  }

  vz::TRemoteTarget Target() const { return remotetest::TargetOf(*sim_); }

  void SearchAll(TFRemoteRecSearchDlg& dlg) {
    vz::TRemoteTarget t = Target();
    // With noWebPort_ set, the dialog gets no web port and has to learn it from the device during
    // the search.
    if (noWebPort_) t.WebPort = 0;
    dlg.SetTarget(t);
    // The folder is given with a trailing '/'.
    dlg.SetDownloadFolder((dir_.path() / "Download").string() + "/");
    dlg.dtDate1->setDate(QDate(2024, 1, 2));
    dlg.dtTime1->setTime(QTime(0, 0, 0));
    dlg.dtDate2->setDate(QDate(2024, 1, 3));
    dlg.dtTime2->setTime(QTime(23, 59, 59));
    // The click only starts the search, so the button is off while it runs and events are pumped
    // until it finishes.
    dlg.BtnSearchClick();
    EXPECT_FALSE(dlg.BtnSearch->isEnabled());  // while it runs
    ASSERT_TRUE(WaitEvents([&] { return !dlg.Searching(); }));
  }

  std::vector<vztest::TRemotePlayCtrl> Controls() const { return remotetest::ControlsOf(*sim_); }

  vztest::TempDir dir_{vztest::ShortTempRoot()};
  std::unique_ptr<vzsim::DevSim> sim_;
  bool noWebPort_ = false;
};

TEST_F(RemoteDlg, SearchListsFortyRowsAndEnablesByRow) {
  TFRemoteRecSearchDlg dlg;
  dlg.show();
  SearchAll(dlg);
  ASSERT_EQ(dlg.lv->topLevelItemCount(), 40);
  // The numbers in the first column count down and are right-aligned to three places: the oldest
  // file, row 0, shows " 40" and the newest, row 39, shows "  1".
  EXPECT_EQ(dlg.lv->topLevelItem(0)->text(0), QStringLiteral(" 40"));
  EXPECT_EQ(dlg.lv->topLevelItem(0)->text(1), QStringLiteral("/mnt/rec/20240102_130405_0.av"));
  EXPECT_EQ(dlg.lv->topLevelItem(0)->text(3), QStringLiteral("2024-01-02 13:04:05"));
  // 13:04:08 is three seconds after the start, the length given to MakeRecordings.
  EXPECT_EQ(dlg.lv->topLevelItem(0)->text(4), QStringLiteral("2024-01-02 13:04:08"));
  EXPECT_EQ(dlg.lv->topLevelItem(39)->text(0), QStringLiteral("  1"));
  EXPECT_EQ(dlg.lv->topLevelItem(39)->text(4), QStringLiteral("Recording"));
  EXPECT_EQ(dlg.lv->topLevelItem(39)->text(5), QString());
  EXPECT_TRUE(dlg.BtnSearch->isEnabled());
  // With no row selected, neither Download nor Play is enabled; selecting a row enables both.
  EXPECT_FALSE(dlg.BtnDownload->isEnabled());
  EXPECT_FALSE(dlg.BtnPlay->isEnabled());
  dlg.lv->setCurrentItem(dlg.lv->topLevelItem(3));
  EXPECT_TRUE(dlg.BtnDownload->isEnabled());
  EXPECT_TRUE(dlg.BtnPlay->isEnabled());
  Shoot(dlg, "remote_search.png");
  if (std::getenv("VZ_SCREENSHOT_DIR") != nullptr) {
    // Index 0 switches the window's texts to Chinese, and the status column changes with it.
    vzsdk::SdkSelectLanguage(0);  // the same window in Chinese
    EXPECT_EQ(dlg.lv->topLevelItem(39)->text(4), QStringLiteral("正在录像"));
    Shoot(dlg, "remote_search_cn.png");
    vzsdk::SdkSelectLanguage(2);
  }

  // Play opens the playback window for the selected row.
  vz::TRemoteRecEntry opened;
  // The hook replaces opening the real player, so the test can see which entry would be played.
  dlg.OpenPlayer = [&](const vz::TRemoteTarget&, const vz::TRemoteRecEntry& e) { opened = e; };
  dlg.BtnPlayClick();
  EXPECT_EQ(opened.FileName, dlg.Entries()[3].FileName);
  QString folder;
  dlg.OpenFolder = [&](const QString& f) { folder = f; };
  dlg.BtnOpenClick();
  EXPECT_EQ(folder.toStdString(), dlg.DownloadFolder());
  // The folder exists by the time Open reports it.
  EXPECT_TRUE(fs::is_directory(dlg.DownloadFolder()));

  // A device that refuses the search lists nothing, and the button comes back.
  sim_->SetFault(0, vzsim::Fault::ResultZero, 0, vz::kCmdRemoteSearch);
  // The refused search empties the list that the previous search filled and gives the Search
  // button back.
  dlg.BtnSearchClick();
  ASSERT_TRUE(WaitEvents([&] { return !dlg.Searching(); }));
  EXPECT_EQ(dlg.lv->topLevelItemCount(), 0);
  EXPECT_TRUE(dlg.BtnSearch->isEnabled());
}

TEST_F(RemoteDlg, DownloadsWithProgressAndCancelsOnClose) {
  auto dlg = std::make_unique<TFRemoteRecSearchDlg>();
  dlg->show();
  // Has to be set before SearchAll, which reads it when building the target.
  noWebPort_ = true;  // the device names its web port itself
  SearchAll(*dlg);
  ASSERT_EQ(dlg->lv->topLevelItemCount(), 40);
  // The web port was left at 0 in the target, yet afterwards it matches the simulator's HTTP port.
  EXPECT_EQ(dlg->Target().WebPort, static_cast<int>(sim_->HttpPort(0)));  // read from the device
  dlg->lv->setCurrentItem(dlg->lv->topLevelItem(0));
  dlg->BtnDownloadClick();
  // The list and the Download button stay locked until the download ends.
  EXPECT_FALSE(dlg->lv->isEnabled());
  EXPECT_FALSE(dlg->BtnDownload->isEnabled());
  ASSERT_TRUE(WaitEvents([&] { return !dlg->Downloading(); }));
  EXPECT_EQ(dlg->LastDownloadResult(), static_cast<int>(vz::TRemoteDownload::TResult::Done));
  const fs::path file = dir_.path() / "Download" / "_mnt_rec_20240102_130405_0.av";
  EXPECT_EQ(dlg->LastDownload(), file.string());
  // A finished download has exactly the size listed for the row, and the progress bar sits at its
  // maximum.
  EXPECT_EQ(fs::file_size(file), dlg->Entries()[0].FileSize);
  EXPECT_EQ(dlg->pb->value(), dlg->pb->maximum());
  EXPECT_TRUE(dlg->lv->isEnabled());

  // Closing the window while the device holds back the rest cancels it.
  sim_->Http(0)->SetFilePause(8192, 60000);
  // The device now pauses for 60 s after 8192 bytes, so this download cannot end on its own during
  // the test.
  dlg->lv->setCurrentItem(dlg->lv->topLevelItem(1));
  dlg->BtnDownloadClick();
  // LastDownload already names the second file right after the click, before any bytes arrive.
  const std::string second = dlg->LastDownload();
  ASSERT_TRUE(WaitEvents([&] { return dlg->pb->value() >= 8; }));
  // Closing the window cancels the download before close returns; once the dialog is destroyed,
  // neither the file nor its ".part" remains.
  dlg->close();
  EXPECT_FALSE(dlg->Downloading());
  dlg.reset();
  EXPECT_FALSE(fs::exists(second));
  EXPECT_FALSE(fs::exists(second + ".part"));
}

TEST_F(RemoteDlg, PlaybackWindowPlaysAndSendsItsControls) {
  vz::TRemoteRecEntry entry;
  // Builds the entry for the recording that starts at kFirst straight from the simulator's list.
  for (const vzsim::SimRecording& r : sim_->Recordings(0)) {
    if (r.start == kFirst) {
      entry.FileName = r.name;
      entry.StartTime = r.start;
      entry.EndTime = r.end;
      entry.FileSize = r.size;
    }
  }
  TFPlayRemoteDlg dlg(Target(), entry);
  dlg.show();
  // Plays until 20 pictures are shown and the seek position has moved past 256.
  ASSERT_TRUE(WaitEvents([&] { return dlg.Player().Pictures() >= 20 && dlg.SeekPosition() > 256; }));
  EXPECT_EQ(dlg.SeekMaximum(), entry.FileSize);
  // The slider counts whole KiB of the file: FileSize / 1024.
  EXPECT_EQ(dlg.tb->maximum(), static_cast<int>(entry.FileSize / 1024));
  Shoot(dlg, "remote_play.png");
  sim_->ClearJournal(0);
  // The nine expected controls map to the clicks in order: five fast-forwards (state 5: 2, 4, 8,
  // 16, 2), one fast-backward (state 4, speed 2), one step (state 7, speed 1), one pause (state 2,
  // speed 1), and the stop that close sends (state 3, speed 1).
  for (int i = 0; i < 5; ++i) dlg.BtnFastForwardClick();
  dlg.BtnFastBackwardClick();
  dlg.BtnStepForwardClick();
  dlg.BtnPauseClick();
  // The link state is kept only for the failure message below.
  const auto link = dlg.Player().Link();
  dlg.close();  // sends stop with the last speed
  // The device reads them on its own thread.
  ASSERT_TRUE(vztest::WaitUntil([&] { return Controls().size() >= 9; }))
      << Controls().size() << " controls; link " << static_cast<int>(link) << " before the close, "
      << static_cast<int>(dlg.Player().Link()) << " after";
  std::vector<vztest::TRemotePlayCtrl> c = Controls();
  ASSERT_EQ(c.size(), 9u);
  const uint32_t expectSpeed[] = {2, 4, 8, 16, 2, 2, 1, 1, 1};
  const uint32_t expectState[] = {5, 5, 5, 5, 5, 4, 7, 2, 3};
  for (size_t i = 0; i < c.size(); ++i) {
    EXPECT_EQ(c[i].Speed, expectSpeed[i]) << i;
    EXPECT_EQ(c[i].State, expectState[i]) << i;
  }
}

TEST(RemoteDlgExport, RefusesOffTheGuiThread) {
  std::atomic<int> result{-1};
  // Run on a thread other than the one that created QApplication, the export must return 0.
  std::thread t([&] { result = vzNet_SearchPlay("127.0.0.1", 1, "admin", "admin", "", "", 2, 80); });
  t.join();
  EXPECT_EQ(result.load(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  // A short temporary root keeps the simulator's paths short.
  vztest::TempDir dir(vztest::ShortTempRoot());
  vztest::SendSoundToFile(dir.path());
  // Home and config folders point into the temporary directory, so no settings are read from or
  // written to the real user's.
  setenv("VZ_HOME", dir.str().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  // QApplication has to exist before any test creates a widget.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
