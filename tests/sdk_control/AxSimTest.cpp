// The bare control against the simulator: what reaches the device (through
// its journal and start-stream masks), the panes, the events and the
// control's own bookkeeping.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <atomic>
#include <filesystem>

#include "AxSimSupport.h"
#include "NetApiGuard.h"
#include "SplitWindowEx.h"
#include "VzMessageEvent.h"
#include "class_FLoginDlg.h"
#include "vzSDK.h"

namespace {

using axtest::WaitFor;
using vzsdk::TIAxPlay;

// The command code the device journals for a colour change. The colour test counts these.
constexpr uint32_t kSetColours = 24;

class AxSim : public axtest::SimControls {};

TEST_F(AxSim, PlayMasksPickPanesAndStreams) {
  TIAxPlay c;
  c.resize(640, 480);
  Aim(c, 0);
  ASSERT_TRUE(c.AxNet_Connect());
  EXPECT_TRUE(c.AxNet_IsConnect());

  // Mask 0x5 selects channels 0 and 2, so two panes are used. Panes are numbered from 1.
  EXPECT_TRUE(c.AxNet_Play(0x5, 1));
  EXPECT_EQ(c.SplitWindow()->SplitNum(), 2);
  EXPECT_EQ(c.ChannelOfPane(1), 0);
  EXPECT_EQ(c.ChannelOfPane(2), 2);
  // The device's start-stream masks come in order: main-stream field, then the value following
  // Play's second argument, then the sub-stream field. Compare the sub-stream case below.
  ASSERT_TRUE(WaitFor([&] { return sim_->StreamMasks(0) == std::vector<uint32_t>{5, 1, 0}; }));

  // Three channels: the grid of four, so the third is shown too.
  EXPECT_TRUE(c.AxNet_Play(0x7, 0));
  EXPECT_EQ(c.SplitWindow()->SplitNum(), 4);
  EXPECT_EQ(c.ChannelOfPane(3), 2);
  // In the grid of four, pane 4 has no channel and reports -1.
  EXPECT_EQ(c.ChannelOfPane(4), -1);
  ASSERT_TRUE(WaitFor([&] { return sim_->StreamMasks(0) == std::vector<uint32_t>{7, 0, 0}; }));
  EXPECT_TRUE(c.AxNet_Disconn());
  EXPECT_FALSE(c.AxNet_IsConnect());
  // Disconnecting drops the player, so the handle is null again.
  EXPECT_EQ(c.NetHandle(), nullptr);
}

TEST_F(AxSim, LoginDialogChoosesTheSubStreamOrCancels) {
  TIAxPlay c;
  Aim(c, 0);
  // With no password set, Connect goes through RunLogin, which here stands in for the dialog.
  c.SetPassword(QString());
  c.RunLogin = [](vzsdk::TFLoginDlg&) { return false; };
  EXPECT_FALSE(c.AxNet_Connect());
  EXPECT_EQ(c.NetHandle(), nullptr);  // no player made for a cancelled login

  c.RunLogin = [](vzsdk::TFLoginDlg& d) {
    EXPECT_EQ(d.UserName(), QStringLiteral("admin"));
    d.SetPassword(QStringLiteral("admin"));
    // Index 2 of the stream-type box selects the sub-stream, as SubStream() confirms below.
    d.cmbStreamType->setCurrentIndex(2);
    d.BtnOKClick();
    return d.result() == QDialog::Accepted;
  };
  ASSERT_TRUE(c.AxNet_Connect());
  EXPECT_TRUE(c.SubStream());
  EXPECT_TRUE(c.AxNet_Play(0x5, 1));
  // The mask goes to the sub-stream field of the start packet.
  ASSERT_TRUE(WaitFor([&] { return sim_->StreamMasks(0) == std::vector<uint32_t>{0, 1, 5}; }));
}

// The audio mask lives in the player (the device keeps streaming its audio),
// so mute is seen there: silent while muted, the last mask played after.
TEST_F(AxSim, MuteSilencesThePlayerAndRestoresTheLastAudioMask) {
  TIAxPlay c;
  c.resize(640, 480);
  Aim(c, 0);
  ASSERT_TRUE(c.AxNet_Connect());
  ASSERT_TRUE(c.AxNet_Play(0x5, 0x4));
  const auto* player = vz::api::PlayerOf(c.NetHandle());
  ASSERT_NE(player, nullptr);
  // Set through the property system, the way a late-binding host would set it.
  c.setProperty("AudioMute", true);
  EXPECT_EQ(player->AudioPlayMask(), 0u);
  c.setProperty("AudioMute", false);
  // Unmuting restores 0x4, the audio mask given to Play, not every channel.
  EXPECT_EQ(player->AudioPlayMask(), 0x4u);
  EXPECT_TRUE(c.AxNet_Disconn());
}

TEST_F(AxSim, ColourPropertiesSendOnlyChangesAndClamp) {
  TIAxPlay c;
  Aim(c, 0);
  ASSERT_TRUE(c.AxNet_Connect());
  const int b = c.GetBrightness();
  // The journal is cleared after connecting, so only the colour commands sent from here on are
  // counted.
  sim_->ClearJournal(0);
  c.SetBrightness(b);
  // With a target of 0 the wait ends at once, so this checks the journal as it stands.
  EXPECT_TRUE(axtest::CmdCountIs(*sim_, 0, kSetColours, 0));  // unchanged: nothing sent
  // 300 is clamped to 255, and that change sends one command.
  c.SetBrightness(300);
  EXPECT_TRUE(axtest::CmdCountIs(*sim_, 0, kSetColours, 1));
  EXPECT_EQ(c.GetBrightness(), 255);
  // Setting the already clamped value again is no change, so the count stays at 1.
  c.SetBrightness(255);
  EXPECT_TRUE(axtest::CmdCountIs(*sim_, 0, kSetColours, 1));
  // -7 is clamped to 0, and being a change it sends the second command.
  c.SetContrast(-7);
  EXPECT_TRUE(axtest::CmdCountIs(*sim_, 0, kSetColours, 2));
  EXPECT_EQ(c.GetContrast(), 0);
  EXPECT_EQ(c.GetBrightness(), 255);  // the other four were sent as cached
}

TEST_F(AxSim, TwoControlsTakeOnlyTheirOwnPlayersMessagesAndAlarms) {
  TIAxPlay a;
  TIAxPlay b;
  Aim(a, 0);
  Aim(b, 1);
  ASSERT_TRUE(a.AxNet_Connect());
  ASSERT_TRUE(b.AxNet_Connect());
  ASSERT_TRUE(a.AxNet_Play(1, 0));
  ASSERT_TRUE(b.AxNet_Play(1, 0));
  int alarmsA = 0;
  int alarmsB = 0;
  // Each handler counts only its own control's alarms. a's handler also checks type 1, channel 2
  // and flag 0.
  QObject::connect(&a, &TIAxPlay::OnNet_Alarm, [&](int type, qlonglong, int chl, const QString&, int flag) {
    ++alarmsA;
    EXPECT_EQ(type, 1);
    EXPECT_EQ(chl, 2);
    EXPECT_EQ(flag, 0);
  });
  QObject::connect(&b, &TIAxPlay::OnNet_Alarm, [&](int, qlonglong, int, const QString&, int) { ++alarmsB; });

  // A connecting message for a's handle changes only a's split-window text. b holds a different
  // handle and must ignore it.
  vz::PostAppMessage(vz::kMsgConnecting, reinterpret_cast<uintptr_t>(a.NetHandle()), 0);
  ASSERT_TRUE(WaitFor([&] { return !a.SplitWindow()->Text().isEmpty(); }));
  EXPECT_TRUE(b.SplitWindow()->Text().isEmpty());
  // Connected is posted for b first and then a. a's text clears, which shows each control acts on
  // its own handle.
  vz::PostAppMessage(vz::kMsgConnected, reinterpret_cast<uintptr_t>(b.NetHandle()), 0);
  vz::PostAppMessage(vz::kMsgConnected, reinterpret_cast<uintptr_t>(a.NetHandle()), 0);
  ASSERT_TRUE(WaitFor([&] { return a.SplitWindow()->Text().isEmpty(); }));

  // Play returns once the request is sent; an alarm reaches only the stream
  // connections the device has started by the time it is raised.
  ASSERT_TRUE(WaitFor([&] { return sim_->Stats(0).streaming > 0 && sim_->Stats(1).streaming > 0; }));
  // The alarm is raised on device 0, the device a is aimed at.
  sim_->RaiseAlarm(0, 2, 1, 1);
  ASSERT_TRUE(WaitFor([&] { return alarmsA > 0; }));
  // Flushes queued events, so a stray alarm meant for b would have been delivered before the
  // check.
  QApplication::processEvents();
  EXPECT_EQ(alarmsB, 0);
}

TEST_F(AxSim, DataEventsHandOverCopiesAndSnapshotsReportTheirFate) {
  TIAxPlay c;
  c.resize(640, 480);
  c.show();
  Aim(c, 0);
  ASSERT_TRUE(c.AxNet_Connect());
  std::atomic<int> frames{0};
  std::atomic<bool> sizesMatch{true};
  // The receiver lives on this thread, so the queued lambda runs from the event loop that WaitFor
  // keeps pumping.
  QObject* receiver = new QObject;
  // A queued receiver reads the buffer after the reading thread moved on.
  QObject::connect(&c, &TIAxPlay::OnNet_VideoData, receiver,
                   [&](const QByteArray& buf, int len, int chl, int, int) {
                     // Each buffer must match its stated length, be non-empty and come from
                     // channel 0.
                     if (buf.size() != len || len <= 0 || chl != 0) sizesMatch = false;
                     ++frames;
                   }, Qt::QueuedConnection);
  ASSERT_TRUE(c.AxNet_Play(1, 0));
  ASSERT_TRUE(WaitFor([&] { return frames.load() >= 10; }));
  EXPECT_TRUE(sizesMatch.load());

  const std::string file = (dir_ / "snap.jpg").string();
  // Retried until a frame exists to save. The wait ends as soon as one save succeeds.
  ASSERT_TRUE(WaitFor([&] { return c.AxNet_SaveToJpg(0, QString::fromStdString(file)); }));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(c.AxNet_SaveToJpg(0, QString::fromStdString(file)));  // never over an existing file
  // Deleting the receiver drops its connection and any calls still queued for it.
  delete receiver;
  c.AxNet_Disconn();
  // After disconnecting there is no player, so a snapshot fails even to a new file.
  EXPECT_FALSE(c.AxNet_SaveToJpg(0, QString::fromStdString((dir_ / "after.jpg").string())));
}

TEST_F(AxSim, TalkStartsOnceAndEndsBeforeThePlayer) {
  TIAxPlay c;
  Aim(c, 0);
  ASSERT_TRUE(c.AxNet_Connect());
  ASSERT_TRUE(c.AxNet_Play(1, 1));
  c.SetTalk(true);
  ASSERT_TRUE(c.GetTalk());
  // Capture is detected by counting threads named vzWaveIn.
  ASSERT_TRUE(WaitFor([] { return vztest::ThreadsNamed("vzWaveIn") == 1; }));
  c.SetTalk(true);  // a second start keeps the one capture
  EXPECT_EQ(vztest::ThreadsNamed("vzWaveIn"), 1);
  // Talk packets reaching the device show that the captured audio is being sent.
  ASSERT_TRUE(WaitFor([&] { return !sim_->TalkPackets(0).empty(); }));
  EXPECT_TRUE(c.AxNet_Disconn());
  // Disconnecting ends talk too, and the capture thread is already gone when it returns, with no
  // wait.
  EXPECT_FALSE(c.GetTalk());
  EXPECT_EQ(vztest::ThreadsNamed("vzWaveIn"), 0);
}

TEST_F(AxSim, HostDisplayRecordsAreCopied) {
  TIAxPlay c;
  Aim(c, 0);
  // Before connecting, adding a display record fails.
  EXPECT_FALSE(c.AxNet_AddDspInfo(0));
  ASSERT_TRUE(c.AxNet_Connect());
  QWidget target;
  {
    vzDspInfo temporary{static_cast<uint64_t>(target.winId()), 0, {0, 0, 100, 80}};
    // The record's address is passed as an integer, as a host would pass it. The control must copy
    // the record, because it is overwritten below.
    ASSERT_TRUE(c.AxNet_AddDspInfo(reinterpret_cast<qulonglong>(&temporary)));
    ASSERT_TRUE(c.AxNet_AddDspInfo(reinterpret_cast<qulonglong>(&temporary)));  // same target: one copy
    temporary = vzDspInfo{};  // the host's record is gone
  }
  // Two adds for the same window leave exactly one owned copy.
  EXPECT_EQ(c.OwnedDspCount(), 1);
  ASSERT_TRUE(c.AxNet_Play(1, 0));
  vzDspInfo again{static_cast<uint64_t>(target.winId()), 0, {}};
  // Deletion matches even though this record has an empty rectangle. A second delete finds nothing
  // and fails.
  EXPECT_TRUE(c.AxNet_DelDspInfo(reinterpret_cast<qulonglong>(&again)));
  EXPECT_FALSE(c.AxNet_DelDspInfo(reinterpret_cast<qulonglong>(&again)));
  EXPECT_EQ(c.OwnedDspCount(), 0);
}

TEST(AxEvents, FormEventsAndTheSelectedPanesChannel) {
  auto* c = new TIAxPlay;
  int created = 0;
  int destroyed = 0;
  QList<int> selected;
  QObject::connect(c, &TIAxPlay::OnCreate, [&] { ++created; });
  QObject::connect(c, &TIAxPlay::OnDestroy, [&] { ++destroyed; });
  QObject::connect(c, &TIAxPlay::OnChannelSelect, [&](int chl) { selected << chl; });
  QApplication::processEvents();
  EXPECT_EQ(created, 1);  // raised from the event loop, after the host connected
  c->resize(400, 300);
  c->show();
  c->AxNet_Play(0x5, 0);  // no player: the panes are laid out all the same
  ASSERT_EQ(c->SplitWindow()->SplitNum(), 2);
  // Presses at the centre of pane 2, which shows channel 2 under mask 0x5.
  const QPoint centre = c->SplitWindow()->PaneRectOf(2).ToQRect().center();
  QMouseEvent press(QEvent::MouseButtonPress, centre, c->SplitWindow()->mapToGlobal(centre), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers at once, so the selection can be checked right after.
  QApplication::sendEvent(c->SplitWindow(), &press);
  EXPECT_EQ(selected, QList<int>{2});
  EXPECT_EQ(c->GetSelectChannel(), 2);
  // Deleting raises OnDestroy exactly once, while the counters it updates are still alive.
  delete c;
  EXPECT_EQ(destroyed, 1);
}

TEST(AxExports, RegistrationAnswersHonestly) {
  // object starts non-null, so the test can see DllGetClassObject clear it.
  void* object = &object;
  // The call returns this fixed failure code and hands out no class object.
  EXPECT_EQ(static_cast<uint32_t>(DllGetClassObject(nullptr, nullptr, &object)), 0x80040111u);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(DllRegisterServer(), 0);
  EXPECT_EQ(DllUnregisterServer(), 0);
  EXPECT_EQ(DllCanUnloadNow(), 0);
  QWidget host;
  // Creates the control by its interface name, parented to host.
  auto* control = static_cast<QWidget*>(vzAx_CreateControl(&host, "IAxPlay"));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->parentWidget(), &host);
  EXPECT_STREQ(control->metaObject()->className(), "vzsdk::TIAxPlay");
  // While a created control exists DllCanUnloadNow answers 1, and after it is deleted it answers 0
  // again.
  EXPECT_EQ(DllCanUnloadNow(), 1);
  EXPECT_EQ(vzAx_CreateControl(&host, "NoSuchControl"), nullptr);
  EXPECT_EQ(vzAx_CreateControl(&host, nullptr), nullptr);
  delete control;
  EXPECT_EQ(DllCanUnloadNow(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  // One temporary folder under a short root holds the sound output, the SDK home and the config.
  // It lives for the whole run of the tests.
  vztest::TempDir dir(vztest::ShortTempRoot());
  // Sound goes to files in this folder instead of to a device.
  vztest::SendSoundToFile(dir.path());
  // VZ_HOME and XDG_CONFIG_HOME are set before QApplication exists, so settings go into the
  // temporary folder.
  setenv("VZ_HOME", dir.str().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  // The QApplication must exist before any test runs, because the controls are widgets and the
  // waits pump its events.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
