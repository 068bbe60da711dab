// A live player streaming from the simulator while the window thread is
// busy: the pictures it could not show are skipped and counted, and once
// the thread is free again the latest picture is drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "DevSim.h"
#include "TestEnv.h"
#include "class_DspPresenter.h"
#include "vzSDK.h"

namespace {

struct PlayerDeleter {
  void operator()(vzNetPlayer_* h) const { vzNet_Free(h); }
};

// Waits on the test's own thread without running its events: the window
// thread stays "busy".
template <typename P>
bool WaitBusy(P pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(PresentSkipSim, ABusyWindowThreadSkipsAndCountsPicturesThenDrawsTheLatest) {
  QWidget host;
  host.resize(400, 300);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  vztest::TempDir dir;
  vzsim::SimOptions o;
  o.stateDir = dir.str();
  vzsim::SimCamera cam;
  std::string error;
  ASSERT_TRUE(vzsim::ParseCamera("mjpeg:qcif:25", &cam, &error)) << error;
  o.cameras.push_back(cam);
  vzsim::DevSim sim(o);
  ASSERT_TRUE(sim.Start()) << sim.Error();

  vzNetHandle raw = nullptr;
  ASSERT_EQ(vzNet_Init(&raw, devNone, 0, 0, 0, 0), 1);
  std::unique_ptr<vzNetPlayer_, PlayerDeleter> player(raw);
  vzDspInfo target{};
  target.DspHandle = static_cast<uint64_t>(host.winId());
  target.Channel = 0;
  target.DspRect = {0, 0, 320, 240};
  ASSERT_EQ(vzNet_AddDspInfo(raw, &target), 1);
  EXPECT_EQ(vzNet_GetSkippedPictures(raw), 0);
  ASSERT_EQ(vzNet_Connect(raw, "admin", "admin", "127.0.0.1", "127.0.0.1", sim.Port(0), 5000), 1);
  ASSERT_EQ(vzNet_Play(raw, 1, 0, 0), 1);

  // No flush can run while this thread waits: every picture after the first
  // replaces an undrawn one.
  ASSERT_TRUE(WaitBusy([&] { return vzNet_GetSkippedPictures(raw) >= 5; }));

  // Free again: the latest picture reaches the target.
  const uint64_t flushes = vz::TDspPresenter::FlushCount();
  QElapsedTimer t;
  t.start();
  while ((vz::TDspPresenter::FlushCount() == flushes || vz::TDspPresenter::LayerCount(target.DspHandle) == 0) &&
         t.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(vz::TDspPresenter::LayerCount(target.DspHandle), 1);
  const int64_t skipped = vzNet_GetSkippedPictures(raw);
  EXPECT_GE(skipped, 5);

  EXPECT_EQ(vzNet_DelDspInfo(raw, &target), 1);
  EXPECT_EQ(vzNet_Stop(raw), 1);
  EXPECT_GE(vzNet_GetSkippedPictures(raw), skipped);  // the count stays with the player
}

}  // namespace
