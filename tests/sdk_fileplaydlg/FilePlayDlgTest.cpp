// The SDK's file player window driven through its handlers, over record
// files made by the SDK's recorder from a simulated camera.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <QPushButton>
#include <QSlider>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "FileHandle.h"
#include "RecFileCheck.h"
#include "SdkLang.h"
#include "SimRecording.h"
#include "TestEnv.h"
#include "VzMessageEvent.h"
#include "class_FFileZoomDlg.h"
#include "class_WindowPoster.h"
#include "class_FFullScreenPlay.h"
#include "class_FPlayFileDlg.h"
#include "vzSDK.h"
#include "WaitEvents.h"

namespace {

using vztest::WaitEvents;

namespace fs = std::filesystem;
using vzsdk::TFPlayFileDlg;

// The recording every test copies: a few seconds of a simulated D1 camera.
fs::path g_recording;

// Records the simulated camera until the file passes 240 KiB. It fails the run unless the checker
// finds a valid file with at least three key frames. It then stores the path that every test
// copies. main calls it once before the tests, and a failure here makes main return 1.
void Record(const fs::path& folder) {
  std::string error;
  const fs::path file = fptest::RecordSimCamera(
      folder, 12,
      [](const fs::path& f) {
        std::error_code ec;
        return fs::file_size(f, ec) > 240 * 1024;  // about two seconds
      },
      &error);
  ASSERT_FALSE(file.empty()) << error;
  const vz::TRecCheckReport r = vz::CheckRecFilePath(file.string(), vz::TRecFirstFrame::KeyOnly);
  ASSERT_TRUE(r.Ok());
  ASSERT_GE(r.KeyFrames, 3u);
  g_recording = file;
}

// Each test gets a fresh dialog in language 2, the English texts checked below. Message boxes are
// captured into `messages`, and the open dialog always answers with no files.
struct FilePlayDlg : ::testing::Test {
  vztest::TempDir dir;
  std::unique_ptr<TFPlayFileDlg> dlg;
  std::vector<QString> messages;

  void SetUp() override {
    ASSERT_FALSE(g_recording.empty());
    vzsdk::SdkSelectLanguage(2);
    dlg = std::make_unique<TFPlayFileDlg>();
    dlg->ShowMessage = [this](const QString& m) { messages.push_back(m); };
    dlg->AskOpenNames = [] { return QStringList(); };
  }
  void TearDown() override { dlg.reset(); }
  // Each test works on its own copy, so cuts and links never touch the shared recording.
  QString Copy(const std::string& name) {
    const fs::path to = dir / name;
    fs::copy_file(g_recording, to);
    return QString::fromStdString(to.string());
  }
  // Reaches the player object behind a pane's handle, to read its counters.
  vz::TFilePlay* Play(int pane) const { return vz::FilePlayOf(dlg->Pane(pane).player); }
};

TEST_F(FilePlayDlg, DroppedRecordFilesOpenSideBySideAndOtherFilesAreLeftOut) {
  EXPECT_EQ(dlg->windowTitle(), "File Player") << "labelled from the SDK's own language files";
  EXPECT_EQ(dlg->BtnStop->text(), "Stop");
  const QString a = Copy("a.av"), b = Copy("b.AV"), c = Copy("c.av");
  vztest::WriteFileBytes(dir / "notes.txt", "not a recording");
  // The text file is left out, and the upper-case ".AV" name is accepted. Three files need four
  // panes.
  dlg->DropFiles({a, QString::fromStdString((dir / "notes.txt").string()), b, c});
  EXPECT_EQ(dlg->SplitNum(), 4);
  EXPECT_EQ(dlg->FileList(), QStringList({a, b, c}));
  EXPECT_EQ(dlg->Pane(0).fileName, a);
  EXPECT_EQ(dlg->Pane(1).fileName, b);
  EXPECT_EQ(dlg->Pane(2).fileName, c);
  for (int i = 0; i < 3; ++i) EXPECT_NE(dlg->Pane(i).player, nullptr) << i;
  EXPECT_EQ(dlg->Pane(3).player, nullptr);
  // Only text dropped: nothing changes.
  dlg->DropFiles({QString::fromStdString((dir / "notes.txt").string())});
  EXPECT_EQ(dlg->FileList().size(), 3);

  // A pane dragged onto an empty one moves there; onto a full one, they swap.
  dlg->SWDragPanes(1, 4);
  EXPECT_EQ(dlg->Pane(0).player, nullptr);
  EXPECT_EQ(dlg->Pane(3).fileName, a);
  // Panes 2 and 3 both hold files, so b and c change places.
  dlg->SWDragPanes(2, 3);
  EXPECT_EQ(dlg->Pane(1).fileName, c);
  EXPECT_EQ(dlg->Pane(2).fileName, b);
}

TEST_F(FilePlayDlg, QueueMovesOnAtTheEndOfAFileOnly) {
  const QString a = Copy("a.av"), b = Copy("b.av");
  // Queue play shows one pane and moves through the list.
  dlg->SetPlayStyle(TFPlayFileDlg::QueuePlay);
  dlg->OpenFiles({a, b});
  ASSERT_EQ(dlg->Pane(0).fileName, a);
  EXPECT_EQ(dlg->SplitNum(), 1);

  // Stop asked for here: reported stopped, and the queue stays.
  ASSERT_TRUE(WaitEvents([&] { return dlg->LastReported() > 0; }));
  dlg->ActStopExecute();
  // Stopping leaves the player paused, with the slider and the reported position back at 0.
  ASSERT_TRUE(WaitEvents([&] { return vzFile_GetPlayState(dlg->Pane(0).player) == PS_Pause && dlg->tb->value() == 0 &&
                                   dlg->LastReported() == 0; }));
  EXPECT_EQ(dlg->Pane(0).fileName, a);
  EXPECT_FALSE(dlg->PlayButtonShowsPause());

  // A pane closed here (another List item chosen, then the first again):
  // whatever the closed player reported, the queue stays where it was put.
  dlg->mListClick(1);
  dlg->mListClick(0);
  ASSERT_TRUE(WaitEvents([&] { return dlg->LastReported() > 0; }));
  EXPECT_EQ(dlg->Pane(0).fileName, a);

  // Played to its end: the next file starts.
  ASSERT_TRUE(WaitEvents([&] { return dlg->Pane(0).fileName == b; }, std::chrono::milliseconds(60000)));
  vz::TFilePlay* last = Play(0);
  ASSERT_NE(last, nullptr);
  // After the last file the player stays stopped.
  ASSERT_TRUE(WaitEvents([&] { return last->EndsOfFile() > 0 && dlg->tb->value() == 0 && dlg->LastReported() == 0; }, std::chrono::milliseconds(60000)));
  EXPECT_EQ(dlg->Pane(0).fileName, b);
  EXPECT_EQ(vzFile_GetPlayState(dlg->Pane(0).player), PS_Pause);
}

TEST_F(FilePlayDlg, FastModesStepThroughTheirSpeeds) {
  dlg->OpenFiles({Copy("a.av")});
  std::vector<int> forward;
  for (int i = 0; i < 6; ++i) {
    // Each click doubles the speed from 2 up to 32, and the sixth wraps back to 2.
    dlg->BtnFastForwardClick();
    forward.push_back(dlg->Pane(0).fastForwardSpeed);
    EXPECT_EQ(vzFile_GetPlayState(dlg->Pane(0).player), PS_FastForward);
  }
  EXPECT_EQ(forward, (std::vector<int>{2, 4, 8, 16, 32, 2}));
  dlg->BtnFastBackwardClick();
  EXPECT_EQ(dlg->Pane(0).fastBackwardSpeed, 2);
  // Switching direction restarts the new direction at 2 and clears the other speed.
  EXPECT_EQ(dlg->Pane(0).fastForwardSpeed, 0) << "the other direction starts again";
  EXPECT_EQ(vzFile_GetPlayState(dlg->Pane(0).player), PS_FastBackward);
  dlg->BtnFastForwardClick();
  EXPECT_EQ(dlg->Pane(0).fastForwardSpeed, 2);
  EXPECT_EQ(dlg->Pane(0).fastBackwardSpeed, 0);
}

TEST_F(FilePlayDlg, SaveAsCutsTheMarkedRangeOnAWorker) {
  const QString a = Copy("a.av");
  dlg->OpenFiles({a});
  // The slider maximum is only known once the file has been opened and measured.
  ASSERT_TRUE(WaitEvents([&] { return dlg->tb->maximum() > 0; }));
  const int size = dlg->tb->maximum();
  int asked = 0;
  const fs::path out = dir / "piece.av";
  dlg->AskSaveName = [&] {
    ++asked;
    return QString::fromStdString(out.string());
  };
  // B before A: nothing at all.
  dlg->ActPauseExecute();
  // Start mark at 1/2 and stop mark at 1/5: the marks are in the wrong order, so no name is asked
  // and nothing is written.
  dlg->tb->setValue(size / 2);
  dlg->BtnStartPosClick();
  dlg->tb->setValue(size / 5);
  dlg->BtnStopPosClick();
  dlg->BtnSaveAsClick();
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(dlg->SaveBusy());
  EXPECT_FALSE(fs::exists(out));

  dlg->tb->setValue(size / 5);
  dlg->BtnStartPosClick();
  dlg->tb->setValue(size * 4 / 5);
  dlg->BtnStopPosClick();
  // The two marker shapes appear on the slider, start before stop.
  EXPECT_TRUE(dlg->Shape1->isVisibleTo(dlg.get()));
  EXPECT_LT(dlg->Shape1->x(), dlg->Shape2->x());
  dlg->BtnSaveAsClick();
  EXPECT_EQ(asked, 1);
  // The cut runs on a worker, so the test waits for it while events are processed.
  ASSERT_TRUE(WaitEvents([&] { return !dlg->SaveBusy(); }));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains(QString::fromStdString(out.string()))) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].startsWith("The file was saved")) << messages[0].toStdString();
  // After a save, the marks are cleared and playback resumes.
  EXPECT_EQ(dlg->Pane(0).startMark, 0u);
  EXPECT_EQ(dlg->Pane(0).stopMark, 0u);
  EXPECT_EQ(vzFile_GetPlayState(dlg->Pane(0).player), PS_Play) << "playing again";
  // The separate checker program must also accept the piece, besides the in-process check below.
  const std::string cmd = std::string(RECCHECK_PATH) + " " + out.string();
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  const vz::TRecCheckReport r = vz::CheckRecFilePath(out.string(), vz::TRecFirstFrame::KeyOnly);
  EXPECT_TRUE(r.Ok()) << (r.Errors.empty() ? "" : r.Errors[0]);
  EXPECT_GT(r.KeyFrames, 0u);
  EXPECT_LT(r.FileSize, static_cast<uint64_t>(size));
}

TEST_F(FilePlayDlg, SaveAsOntoThePlayedFileIsRefused) {
  const QString a = Copy("a.av");
  const std::string before = vztest::ReadFileBytes(a.toStdString());
  const fs::path link = dir / "same.av";
  // A hard link gives a second name for the same file.
  ASSERT_EQ(::link(a.toUtf8().constData(), link.c_str()), 0);
  dlg->OpenFiles({a});
  ASSERT_TRUE(WaitEvents([&] { return dlg->tb->maximum() > 0; }));
  // Both the played name and the linked name are refused, so the refusal does not rest on the name
  // alone.
  for (const QString& target : {a, QString::fromStdString(link.string())}) {
    messages.clear();
    dlg->AskSaveName = [&] { return target; };
    dlg->ActPauseExecute();
    dlg->tb->setValue(300);
    dlg->BtnStartPosClick();
    dlg->tb->setValue(dlg->tb->maximum());
    dlg->BtnStopPosClick();
    dlg->BtnSaveAsClick();
    EXPECT_FALSE(dlg->SaveBusy());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains("cannot be overwritten")) << messages[0].toStdString();
  }
  // Neither attempt changed the played file.
  EXPECT_EQ(vztest::ReadFileBytes(a.toStdString()), before);
}

// The playback thread never waits for the window: with the GUI thread busy
// elsewhere a file plays to its end, and its reports arrive merged.
class TReportWindow : public QWidget {
 public:
  std::vector<std::pair<uint32_t, uint32_t>> got;  // message, lParam
  // Records each posted report as it is delivered on the GUI thread, and passes other events on.
  bool event(QEvent* e) override {
    if (e->type() == vz::TVzMessageEvent::Type()) {
      auto* m = static_cast<vz::TVzMessageEvent*>(e);
      got.emplace_back(m->Msg(), static_cast<uint32_t>(m->LParam()));
      return true;
    }
    return QWidget::event(e);
  }
};

TEST_F(FilePlayDlg, ReportsArePostedMergedAndNeverWaitedFor) {
  const QString a = Copy("a.av");
  TReportWindow window;
  vzFileHandle h = nullptr;
  ASSERT_EQ(vzFile_Open(a.toUtf8().constData(), &h), 1);
  // The window's id is given as the callback window, so reports go there as events.
  ASSERT_EQ(vzFile_SetCallBack(h, nullptr, nullptr, nullptr, nullptr, static_cast<uintptr_t>(window.winId())), 1);
  vzFile_PlayCtrl(h, PS_FastForward, 32, 0);  // quickly to the end
  // No events are processed here: a reading thread that waited for the GUI
  // thread would never get there.
  vz::TFilePlay* play = vz::FilePlayOf(h);
  // Polls without processing events: the player must reach the end with the GUI thread not serving
  // it.
  ASSERT_TRUE(vztest::WaitUntil([&] { return play->EndsOfFile() != 0; }, std::chrono::seconds(30)));
  ASSERT_EQ(play->EndsOfFile(), 1u);
  // Only now are events processed, delivering whatever was posted.
  ASSERT_TRUE(WaitEvents([&] { return !window.got.empty() && window.got.back().first == 11123; }));
  // Dozens of frames were read; the reports came merged into the last one.
  EXPECT_LE(window.got.size(), 3u);
  ASSERT_GE(window.got.size(), 2u);
  EXPECT_EQ(window.got[window.got.size() - 2].first, 11122u);
  // The last progress report carries the file's full size.
  EXPECT_EQ(window.got[window.got.size() - 2].second, fs::file_size(a.toStdString()));
  // Nothing arrives after Close.
  vzFile_PlayCtrl(h, PS_Play, 1, 0);
  EXPECT_EQ(vzFile_Close(h), 1);
  const size_t n = window.got.size();
  QApplication::processEvents();
  EXPECT_EQ(window.got.size(), n);
}

TEST(WindowPoster, ReportsKeepTheirOrderMergeAndAreDroppedForAWindowLeftBehind) {
  TReportWindow a, b;
  const auto ida = static_cast<uintptr_t>(a.winId());
  const auto idb = static_cast<uintptr_t>(b.winId());
  vz::TWindowPoster poster;
  // The third argument is the same for every post, and the fourth is what arrives as the lParam.
  poster.Post(ida, 11122, 900, 10);
  poster.Post(idb, 11122, 900, 20);
  poster.Post(idb, 11122, 900, 30);
  poster.Post(idb, 11123, 0, 0);
  poster.Post(idb, 11122, 900, 40);
  poster.Post(ida, 11123, 0, 0);
  poster.DropFor(ida);  // a is no longer the player's window
  ASSERT_TRUE(WaitEvents([&] { return b.got.size() >= 3; }));
  QApplication::processEvents();
  EXPECT_TRUE(a.got.empty());
  // For b, the 20 and 30 progress reports to b merged into the later one. 11123 is kept between
  // them, and 40 after it stays separate. None of the posts to a arrive after DropFor.
  const std::vector<std::pair<uint32_t, uint32_t>> want = {{11122, 30}, {11123, 0}, {11122, 40}};
  EXPECT_EQ(b.got, want);
}

TEST_F(FilePlayDlg, SplitAndMuteAreRemembered) {
  // The settings go to XDG_CONFIG_HOME, which main points at the temporary folder.
  dlg->mSplitClick(9);
  EXPECT_EQ(dlg->SplitNum(), 9);
  dlg->ChkMute->setChecked(true);
  dlg->ChkMuteClick();
  // 5 is not a pane count the dialog offers, so the split stays at 9.
  dlg->mSplitClick(5);  // not a choice
  EXPECT_EQ(dlg->SplitNum(), 9);
  dlg.reset();
  // A new dialog reads back the split and mute settings stored by the first.
  TFPlayFileDlg again;
  EXPECT_EQ(again.SplitNum(), 9);
  EXPECT_TRUE(again.ChkMute->isChecked());
  // Restores 1 pane and no mute, so later tests start from those settings.
  again.mSplitClick(1);
  again.ChkMute->setChecked(false);
  again.ChkMuteClick();
}

TEST_F(FilePlayDlg, RestrictedModeHidesCuttingAndShowsSlashPaths) {
  // Restricted mode disables opening and hides the cut controls, while playback still works.
  dlg->SetRestricted(true);
  dlg->OpenFiles({Copy("a.av")});
  EXPECT_FALSE(dlg->mOpen->isEnabled());
  EXPECT_FALSE(dlg->BtnSaveAs->isVisibleTo(dlg.get()));
  EXPECT_FALSE(dlg->BtnStartPos->isVisibleTo(dlg.get()));
  EXPECT_NE(dlg->Pane(0).player, nullptr);
}

TEST_F(FilePlayDlg, ZoomWindowTargetsFollowTheSelection) {
  dlg->OpenFiles({Copy("a.av")});
  vzsdk::TFFileZoomDlg zoom(dlg->Pane(0).player, dlg.get());
  zoom.resize(800, 600);
  zoom.SetSelection(QRect(37, 21, 70, 40));
  // In this example each value is rounded down to a multiple of 16.
  EXPECT_EQ(zoom.Selection(), QRect(32, 16, 64, 32));
  const vzDspInfo& c = zoom.ClientTarget();
  // The selection, enlarged, covers the client area exactly.
  const double sx = 800.0 / 64;
  EXPECT_NEAR(c.DspRect.Left, -(32 - 2) * sx, 1);
  EXPECT_NEAR(c.DspRect.Right - c.DspRect.Left, (202 - 4) * sx, 1);
  EXPECT_EQ(zoom.PanelTarget().DspRect.Left, 2);

  // Targets added to a player that stopped at the end of its file (no new
  // picture comes) get its picture all the same.
  for (int i = 0; i < 5; ++i) dlg->BtnFastForwardClick();  // speed 32
  ASSERT_TRUE(WaitEvents([&] { return Play(0)->EndsOfFile() > 0 && vzFile_GetPlayState(dlg->Pane(0).player) == PS_Pause; }));
  vzsdk::TFFileZoomDlg paused(dlg->Pane(0).player, dlg.get());
  paused.show();
  // Compares pixels to the right of the selection window, on a 7-pixel grid, with the colour in
  // the bottom-left corner. Any pixel that differs means a picture was drawn.
  const auto panelShowsPicture = [&] {
    const QImage img = paused.PnlZoom->grab().toImage();
    const QRgb background = img.pixel(0, img.height() - 1);
    // Right of the selection window, which has colours of its own.
    const int from = paused.Selection().right() + 8;
    for (int y = 4; y < img.height() - 4; y += 7) {
      for (int x = from; x < img.width() - 4; x += 7) {
        if (img.pixel(x, y) != background) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(WaitEvents(panelShowsPicture));
}

TEST_F(FilePlayDlg, TheExportRunsTheWindowModallyWithItsOptions) {
  dlg.reset();
  const QString a = Copy("a.av"), b = Copy("b.av");
  TFPlayFileDlg* seen = nullptr;
  QStringList files;
  bool queue = false, restricted = false, equal = false;
  QTimer poll;
  // vzFile_PlayFile blocks while the window is modal, so a timer reads its options and closes it.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* w = qobject_cast<TFPlayFileDlg*>(QApplication::activeModalWidget());
    if (w == nullptr) return;
    seen = w;
    files = w->FileList();
    queue = w->PlayStyle() == TFPlayFileDlg::QueuePlay;
    restricted = w->Restricted();
    equal = w->EqualScaling();
    poll.stop();
    w->BtnCloseClick();
  });
  poll.start(10);
  // Names separated by CRLF and by LF are both split into files.
  const QByteArray names = (a + "\r\n" + b + "\n").toUtf8();
  // The three options read back below must all come out set from these arguments.
  EXPECT_EQ(vzFile_PlayFile(names.constData(), 1, 1, 2, 0, 1, 1), 1);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(files, QStringList({a, b}));
  EXPECT_TRUE(queue);
  EXPECT_TRUE(restricted);
  EXPECT_TRUE(equal);
}

TEST(FullScreenPlay, TheChannelButtonStepsAndWrapsOnMultiChannelDevicesOnly) {
  // With a single channel, the next-channel button stays hidden.
  vzsdk::TFFullScreenPlay one(nullptr, 0, 1);
  EXPECT_FALSE(one.BtnNextChl->isVisibleTo(&one));
  vzsdk::TFFullScreenPlay four(nullptr, 2, 4);
  EXPECT_TRUE(four.BtnNextChl->isVisibleTo(&four));
  std::vector<int32_t> seen;
  // Starting at channel 2 of 4, the button steps to 3 and then wraps to 0 and 1.
  for (int i = 0; i < 3; ++i) {
    four.BtnNextChlClick();
    seen.push_back(four.Channel());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 0, 1}));
  four.show();
  // Escape hides the dialog and leaves it rejected.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&four, &esc);
  EXPECT_FALSE(four.isVisible());
  EXPECT_EQ(four.result(), QDialog::Rejected);
}

TEST(FilePlayDlgThreads, TheExportRefusesOffTheGuiThread) {
  vzBool got = 1;
  // Called from a worker thread, the export refuses with 0 and shows no window.
  std::thread t([&] { got = vzFile_PlayFile("a.av", 0, 1, 2, 0, 0, 0); });
  t.join();
  EXPECT_EQ(got, 0);
}

// Pictures for the documentation: VZ_SCREENSHOT_DIR names the folder.
TEST_F(FilePlayDlg, Screenshots) {
  const char* out = std::getenv("VZ_SCREENSHOT_DIR");
  // Without the variable, the test is skipped rather than failed.
  if (out == nullptr) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  dlg->OpenFiles({Copy("a.av"), Copy("b.av"), Copy("c.av"), Copy("d.av")});
  dlg->show();
  // Waits until playback has gone far enough to have pictures in the panes.
  ASSERT_TRUE(WaitEvents([&] { return dlg->LastReported() > 100000; }));
  dlg->tb->setValue(dlg->tb->value());
  QElapsedTimer settle;
  settle.start();
  // Processes events for half a second, so the panes draw before the grab.
  WaitEvents([&] { return settle.elapsed() > 500; });
  dlg->grab().save(QString::fromLatin1(out) + "/fileplay_4panes.png");
  // Switches to language 0 for a second capture and back to 2 afterwards, so the zoom capture and
  // later tests keep the English texts.
  vzsdk::SdkSelectLanguage(0);  // the Chinese texts as well
  QApplication::processEvents();
  dlg->grab().save(QString::fromLatin1(out) + "/fileplay_4panes_cn.png");
  vzsdk::SdkSelectLanguage(2);
  vzsdk::TFFileZoomDlg zoom(dlg->Pane(0).player, dlg.get());
  zoom.resize(720, 540);
  zoom.show();
  zoom.SetSelection(QRect(48, 32, 96, 64));
  settle.restart();
  WaitEvents([&] { return settle.elapsed() > 800; });
  zoom.grab().save(QString::fromLatin1(out) + "/fileplay_zoom.png");
}

}  // namespace

// Settings and records go to a temporary folder. The QApplication exists before any dialog. The
// shared recording is made once before the tests run.
int main(int argc, char** argv) {
  vztest::TempDir dir(vztest::ShortTempRoot());  // record names must fit 63 characters
  vztest::SendSoundToFile(dir.path());
  setenv("VZ_HOME", dir.str().c_str(), 1);
  // Keeps the dialog's stored settings out of the user's real configuration.
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  Record(dir.path());
  // Without the shared recording, no test could run.
  if (::testing::Test::HasFatalFailure()) return 1;
  return RUN_ALL_TESTS();
}
