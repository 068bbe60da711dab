// The connection engine against the simulator: connect, the stream rule as
// the device and the renderer see it, recovery through the 30 s rule, a
// silent stream reconnected once by the 10 s rule, and removal while a
// connect hangs. Clocks are injected: no test waits for a time-out to pass.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <functional>
#include <memory>

#include "DevSim.h"
#include "SimLayout.h"
#include "SimState.h"
#include "DspItem.h"
#include "SplitWindowEx.h"
#include "TestEnv.h"
#include "WaitEvents.h"
#include "class_ConnectEngine.h"
#include "class_DevLst.h"
#include "vzSDK.h"

using namespace vz;

namespace {

using vztest::WaitEvents;

// The device reads a start request on its own thread after the player's
// call returned: the masks it saw are waited for, not looked at once.
void ExpectMasks(const std::function<std::vector<uint32_t>()>& seen, const std::vector<uint32_t>& want) {
  EXPECT_TRUE(WaitEvents([&] { return seen() == want; })) << testing::PrintToString(seen());
}

std::atomic<int> gDrawnWidth{0};
std::atomic<int> gSubFrames{0};
void DataProbe(const uint8_t*, int32_t, int32_t, int32_t, int32_t streamType, void*) {
  if (streamType == 1) ++gSubFrames;
}
void DrawProbe(void* dc, int32_t, void*) {
  auto* painter = static_cast<QPainter*>(dc);
  if (painter != nullptr && painter->device() != nullptr) gDrawnWidth = painter->device()->width();
}

// The nice values of this process's threads of that name (as the kernel keeps it).
std::vector<int> NiceOfThreads(const std::string& name) {
  std::vector<int> nice;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string n;
    std::getline(comm, n);
    if (n != name) continue;
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 19 && rest >> field; ++i) {  // the 19th field is the nice value
      if (i == 19) nice.push_back(std::atoi(field.c_str()));
    }
  }
  return nice;
}

class ConnectEngine : public testing::Test {
 protected:
  void SetUp() override {
    vzsim::SimOptions o;
    o.stateDir = (dir_ / "sim").string();
    vzsim::SimCamera cam;
    std::string error;
    ASSERT_TRUE(vzsim::ParseCamera("h264:vga:10", &cam, &error)) << error;
    o.cameras.push_back(cam);
    sim_ = std::make_unique<vzsim::DevSim>(o);
    ASSERT_TRUE(sim_->Start()) << sim_->Error();
    baseThreads_ = vztest::ThreadsNamed("vz");

    devLst_ = std::make_unique<TDevLst>((dir_ / "reg").string());
    auto r = TDevLst::NewRecord();
    SetField(r->DevName, "Gate");
    SetField(r->SvrIP, "127.0.0.1");
    SetField(r->DevIP, "127.0.0.1");
    SetField(r->UserName, "admin");
    SetField(r->Password, "admin");
    r->DataPort = sim_->Port(0);
    r->DevType = kOwnDevType;
    r->PlayGroup = 1;
    r->PlayIndex = 1;
    devLst_->AddOrReplace(std::move(r));
    id_ = devLst_->Get(0)->Id;

    grid_ = std::make_unique<TSplitWindowEx>();
    grid_->SetSplitNum(4);
    grid_->resize(800, 600);
    grid_->show();
    grid_->ComputeLayout();

    TConsoleClocks clocks;
    clocks.Monotonic_ms = [this] { return mono_ms_.load(); };
    clocks.Unix_s = [this] { return static_cast<int64_t>(std::time(nullptr)) + unixOffset_s_.load(); };
    clocks.Local_s = clocks.Unix_s;
    TConsoleSettings settings;
    settings.SnapshotPath = (dir_ / "snap").string() + "/";
    engine_ = std::make_unique<TConnectEngine>(*devLst_, settings, clocks);
    engine_->GridOf = [this](int screen) { return screen == 1 ? grid_.get() : nullptr; };
    engine_->CurrentScreen = [] { return 1; };
    engine_->OnConnectFailed = [this](uint32_t, const std::string&) { ++failures_; };
  }

  void TearDown() override {
    engine_.reset();
    grid_.reset();
    sim_.reset();
  }

  TDevRecord& Rec() { return *devLst_->FindById(id_); }
  vzNetHandle Player() { return static_cast<vzNetHandle>(Rec().Player); }
  bool Playing() {
    return Rec().Player != nullptr && !engine_->WorkerRunning(id_) && vzNet_IsConnect(Player()) &&
           sim_->Stats(0).streaming > 0;
  }
  // One status-timer second.
  void Tick(int64_t seconds = 1) {
    mono_ms_ += seconds * 1000;
    engine_->StatusTick(false);
    QCoreApplication::processEvents();
  }
  void UseLanResolver() {
    engine_->Settings().Resolve = [](const std::string&) { return std::string("192.168.77.5"); };
  }

  vztest::TempDir dir_;
  std::unique_ptr<vzsim::DevSim> sim_;
  std::unique_ptr<TDevLst> devLst_;
  std::unique_ptr<TSplitWindowEx> grid_;
  std::unique_ptr<TConnectEngine> engine_;
  uint32_t id_ = 0;
  int baseThreads_ = 0;
  int failures_ = 0;
  std::atomic<int64_t> mono_ms_{1000000};
  std::atomic<int64_t> unixOffset_s_{0};
};

TEST_F(ConnectEngine, ConnectsBindsThePaneAndAsksOutsideTheLanForTheSubStreamOnly) {
  ASSERT_TRUE(engine_->StartConnect(id_));
  EXPECT_FALSE(engine_->StartConnect(id_)) << "a second worker for the same record";
  ASSERT_TRUE(WaitEvents([&] { return Playing(); }));
  EXPECT_EQ(TConnectEngine::IdOfPane(grid_->Items(1)->Data()), id_);
  EXPECT_EQ(grid_->Items(1)->Title.toStdString(), FieldText(Rec().DevName));
  // Loopback is no private address: video mask 0, the sub stream shown and recorded.
  EXPECT_EQ(Rec().IsLan, 0);
  ExpectMasks([&] { return sim_->StreamMasks(0); }, {0, 0, 1});
  EXPECT_EQ(Rec().DspStream, 1);
  EXPECT_EQ(Rec().RecStream, 1);
  const uint64_t handle = engine_->Target(1, 1)->DspHandle;  // a copy: the record is packed
  EXPECT_EQ(handle, grid_->Items(1)->VideoHandle);
  EXPECT_EQ(failures_, 0);
  // The thread that reads and decodes runs below this (the GUI) thread, so
  // decoding can never keep the window from its events.
  const int guiNice = getpriority(PRIO_PROCESS, 0);
  EXPECT_TRUE(WaitEvents([&] {
    const std::vector<int> nice = NiceOfThreads("vzSDK read");
    return !nice.empty() && std::all_of(nice.begin(), nice.end(), [&](int n) { return n > guiNice; });
  }));
}

TEST_F(ConnectEngine, TheStreamRuleDecidesWhatTheDeviceSendsAndThePaneShows) {
  // A device that reports a separate sub stream, so that the SDK draws what was chosen.
  sim_->Stop();
  const std::string file = (dir_ / "sim" / "device0.cfg").string();
  vzsim::SimState state;
  ASSERT_TRUE(state.Load(file));
  state.cfg[vzsim::layout::kInfoAt + vzsim::layout::kInfoSubStream] = 1;
  ASSERT_TRUE(state.Save(file));
  ASSERT_TRUE(sim_->Start()) << sim_->Error();
  Rec().DataPort = sim_->Port(0);
  ASSERT_EQ(sim_->ConfigBytes(0).at(vzsim::layout::kInfoAt + vzsim::layout::kInfoSubStream), 1);
  UseLanResolver();
  // 9 panes: every channel shows the sub stream. The renderer's surface only
  // ever grows, so the small stream is looked at first.
  grid_->SetSplitNum(9);
  ASSERT_TRUE(engine_->StartConnect(id_));
  ASSERT_TRUE(WaitEvents([&] { return Playing(); }));
  EXPECT_EQ(Rec().IsLan, 1);
  ExpectMasks([&] { return sim_->StreamMasks(0); }, {1, 0, 1});
  EXPECT_EQ(Rec().DspStream, 1) << "9 panes: sub stream";

  const int32_t w = 640;  // the camera's main stream ("vga")
  int32_t shown = 0, h = 0, sw = 0, sh = 0;
  ASSERT_TRUE(WaitEvents([&] { return vzNet_GetResolution(Player(), &shown, &h, &sw, &sh) && sw > 0; }));
  ASSERT_LT(sw, w) << "the simulator's sub stream must be the smaller one for this test";
  // Ask the SDK which stream it draws: the size of the picture the draw callback paints on.
  vzNet_SetCallBack(Player(), &DataProbe, nullptr, &TConnectEngine::AlarmCallback, &DrawProbe, nullptr);
  gDrawnWidth = 0;
  EXPECT_TRUE(WaitEvents([&] { return gDrawnWidth.load() == sw; })) << gDrawnWidth.load() << " vs sub " << sw;

  // 4 panes: main stream, started again and drawn.
  grid_->SetSplitNum(4);
  engine_->LayoutChanged(1);
  EXPECT_EQ(Rec().DspStream, 0) << "4 panes: main stream";
  gDrawnWidth = 0;
  EXPECT_TRUE(WaitEvents([&] { return gDrawnWidth.load() == w; })) << gDrawnWidth.load() << " vs main " << w;

  // 9 panes again, then a double-click on the selected pane: main stream.
  grid_->SetSplitNum(9);
  engine_->LayoutChanged(1);
  EXPECT_EQ(Rec().DspStream, 1);
  gSubFrames = 0;
  EXPECT_TRUE(WaitEvents([&] { return gSubFrames.load() > 0; }));
  grid_->Select(1);
  engine_->PaneDblClick(true);
  EXPECT_EQ(Rec().DspStream, 0);
  // From elsewhere the rule (sub in 9 panes) applies again; once more changes nothing.
  engine_->PaneDblClick(false);
  EXPECT_EQ(Rec().DspStream, 1);
  engine_->PaneDblClick(false);
  EXPECT_EQ(Rec().DspStream, 1);
}

// A device whose channel title is the factory's "IPCAM" is named by its
// address, port and channel, in the registry and on its pane.
TEST_F(ConnectEngine, AFactoryChannelNameGivesTheAddressName) {
  sim_->Stop();
  const std::string file = (dir_ / "sim" / "device0.cfg").string();
  vzsim::SimState state;
  ASSERT_TRUE(state.Load(file));
  auto& title = state.video[0];
  std::fill(title.begin() + 56, title.begin() + 96, 0);  // the 40-byte OSD title
  const std::string factory = "IPCAM";
  std::copy(factory.begin(), factory.end(), title.begin() + 56);
  state.MirrorChannelZero();
  ASSERT_TRUE(state.Save(file));
  ASSERT_TRUE(sim_->Start()) << sim_->Error();
  Rec().DataPort = sim_->Port(0);
  ASSERT_TRUE(engine_->StartConnect(id_));
  ASSERT_TRUE(WaitEvents([&] { return Playing(); }));
  const std::string want = "127.0.0.1_" + std::to_string(sim_->Port(0)) + "_0";
  EXPECT_EQ(FieldText(Rec().DevName), want);
  EXPECT_EQ(grid_->Items(1)->Title.toStdString(), want);
}

// With the program's own clocks, whatever the time zone (ctest runs this
// under UTC, Asia/Shanghai and America/New_York): the no-data check and the
// SDK agree on the clock, so a live stream is never taken for a silent one,
// and a snapshot is named by the local time of day.
TEST_F(ConnectEngine, TheSystemClocksAgreeWithTheSdkInEveryTimeZone) {
  TConsoleSettings settings = engine_->Settings();
  engine_ = std::make_unique<TConnectEngine>(*devLst_, settings, TConsoleClocks::System());
  engine_->GridOf = [this](int screen) { return screen == 1 ? grid_.get() : nullptr; };
  engine_->CurrentScreen = [] { return 1; };
  ASSERT_TRUE(engine_->StartConnect(id_));
  ASSERT_TRUE(WaitEvents([&] { return Playing() && vzNet_LastRecvDataTime(Player()) > 0; }));
  for (int s = 0; s < 3; ++s) {
    engine_->StatusTick(false);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(engine_->Stats().Reconnects, 0);
  EXPECT_EQ(engine_->Stats().OfflineRetries, 0);
  const int64_t last = vzNet_LastRecvDataTime(Player());
  EXPECT_LE(std::llabs(last - static_cast<int64_t>(std::time(nullptr))), 5) << "Unix seconds";

  const auto localHour = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "_%Y%m%d_%H", &local);
    return std::string(stamp);
  };
  const std::string before = localHour();
  const std::string file = engine_->SnapshotFile(id_);
  const std::string after = localHour();  // the hour may turn in between
  const std::string name(FieldText(Rec().DevName));
  EXPECT_TRUE(file.find(name + before) != std::string::npos || file.find(name + after) != std::string::npos)
      << file << " " << before;
}

TEST_F(ConnectEngine, DisconnectByHandStaysOff) {
  ASSERT_TRUE(engine_->StartConnect(id_));
  ASSERT_TRUE(WaitEvents([&] { return Playing(); }));
  ASSERT_TRUE(engine_->Disconnect(id_));
  EXPECT_EQ(Rec().IsManualDisconn, 1);
  EXPECT_FALSE(vzNet_IsConnect(Player()));
  EXPECT_FALSE(engine_->Disconnect(id_)) << "already off";
  EXPECT_TRUE(WaitEvents([&] { return sim_->OpenConnections(0) == 0; }));
  // Neither the console's 30 s rule nor the SDK's own reconnection brings it back.
  for (int s = 0; s < 40; ++s) Tick();
  EXPECT_EQ(engine_->Stats().OfflineRetries, 0);
  EXPECT_FALSE(vzNet_IsConnect(Player()));
  EXPECT_EQ(sim_->OpenConnections(0), 0);
}

TEST_F(ConnectEngine, RefusedLoginIsRetriedByThe30SecondRule) {
  sim_->SetFault(0, vzsim::Fault::RefuseLogin);
  ASSERT_TRUE(engine_->StartConnect(id_));
  ASSERT_TRUE(WaitEvents([&] { return failures_ == 1 && !engine_->WorkerRunning(id_); }));
  sim_->SetFault(0, vzsim::Fault::None);
  for (int s = 1; s < 30; ++s) Tick();
  EXPECT_EQ(engine_->Stats().OfflineRetries, 0);
  EXPECT_FALSE(vzNet_IsConnect(Player()));
  Tick();  // the 30th offline second
  EXPECT_EQ(engine_->Stats().OfflineRetries, 1);
  ASSERT_TRUE(WaitEvents([&] { return Playing(); }));
  EXPECT_EQ(engine_->Stats().Connects, 1);
}

TEST_F(ConnectEngine, ASilentStreamIsReconnectedExactlyOnce) {
  ASSERT_TRUE(engine_->StartConnect(id_));
  ASSERT_TRUE(WaitEvents([&] { return Playing() && vzNet_LastRecvDataTime(Player()) > 0; }));
  sim_->SetFault(0, vzsim::Fault::StreamSilent);
  // The wall clock is moved on instead of waiting: 11 s after the last data.
  unixOffset_s_ = 11;
  for (int s = 0; s < 5; ++s) Tick();
  EXPECT_EQ(engine_->Stats().Reconnects, 1);
  sim_->SetFault(0, vzsim::Fault::None);
  ASSERT_TRUE(WaitEvents([&] { return Playing(); }));
  for (int s = 0; s < 5; ++s) Tick();
  unixOffset_s_ = 0;
  for (int s = 0; s < 20; ++s) Tick();
  EXPECT_EQ(engine_->Stats().Reconnects, 1);
  EXPECT_TRUE(Playing());
}

TEST_F(ConnectEngine, RemovingOrDeletingDuringAHangingConnectCancelsIt) {
  for (const bool deleteIt : {false, true}) {
    SCOPED_TRACE(deleteIt ? "delete" : "remove");
    sim_->SetFault(0, vzsim::Fault::Stall, 4000);
    Rec().PlayGroup = 1;
    Rec().PlayIndex = 1;
    ASSERT_TRUE(engine_->StartConnect(id_));
    ASSERT_TRUE(WaitEvents([&] { return sim_->OpenConnections(0) > 0; }));
    engine_->RemoveFromPane(id_);
    EXPECT_EQ(Rec().Player, nullptr);
    EXPECT_EQ(Rec().PlayGroup, 0);
    EXPECT_EQ(grid_->Items(1)->Data(), nullptr);
    EXPECT_EQ(grid_->Items(1)->Title.toStdString(), "1");
    EXPECT_FALSE(engine_->WorkerRunning(id_));
    EXPECT_EQ(engine_->PendingOrphans(), 1);
    if (deleteIt) {
      auto gone = devLst_->Remove(devLst_->FindById(id_));
      ASSERT_NE(gone, nullptr);
    }
    ASSERT_TRUE(WaitEvents([&] { return engine_->PendingOrphans() == 0; }));
    EXPECT_EQ(failures_, 0) << "the cancelled worker's failure is dropped";
    EXPECT_TRUE(WaitEvents([&] { return vztest::ThreadsNamed("vz") == baseThreads_; }))
        << vztest::ThreadsNamed("vz") << " vs " << baseThreads_;
    sim_->SetFault(0, vzsim::Fault::None);
    if (deleteIt) break;
  }
}

// The reconnect worker (disconnect, free, a new player, connect) hanging in
// the new connect on a stalled device: removed from its pane meanwhile, the
// record is left alone, the worker's player is freed when it ends, and the
// SDK's threads come back to their count.
TEST_F(ConnectEngine, RemovingDuringAHangingReconnectCancelsIt) {
  ASSERT_TRUE(engine_->StartConnect(id_));
  ASSERT_TRUE(WaitEvents([&] { return Playing(); }));
  sim_->SetFault(0, vzsim::Fault::Stall, 4000);
  ASSERT_TRUE(engine_->StartReconnect(id_));
  EXPECT_FALSE(engine_->StartReconnect(id_)) << "a second worker for the same record";
  ASSERT_TRUE(WaitEvents([&] { return sim_->Stats(0).streaming == 0 && sim_->OpenConnections(0) > 0; }));
  engine_->RemoveFromPane(id_);
  EXPECT_EQ(Rec().Player, nullptr);
  EXPECT_EQ(Rec().PlayGroup, 0);
  EXPECT_EQ(grid_->Items(1)->Data(), nullptr);
  EXPECT_FALSE(engine_->WorkerRunning(id_));
  ASSERT_TRUE(WaitEvents([&] { return engine_->PendingOrphans() == 0; }));
  EXPECT_EQ(Rec().Player, nullptr) << "the ended worker gave the record no player";
  EXPECT_EQ(failures_, 0);
  EXPECT_TRUE(WaitEvents([&] { return vztest::ThreadsNamed("vz") == baseThreads_; }))
      << vztest::ThreadsNamed("vz") << " vs " << baseThreads_;
  sim_->SetFault(0, vzsim::Fault::None);
}

TEST_F(ConnectEngine, AlarmStateShowsOnThePaneTimesOutAndMessagesForGoneRecordsAreDropped) {
  ASSERT_TRUE(engine_->StartConnect(id_));
  ASSERT_TRUE(WaitEvents([&] { return Playing(); }));
  sim_->RaiseAlarm(0, 0);  // through the SDK's alarm callback, posted by Id
  ASSERT_TRUE(WaitEvents([&] { return Rec().IsAlarm == 1; }));
  EXPECT_TRUE(grid_->Items(1)->GetState(3));
  EXPECT_GT(Rec().AlarmTime, 0);
  for (int s = 0; s < 9; ++s) Tick();
  EXPECT_EQ(Rec().IsAlarm, 1);
  Tick();
  ASSERT_TRUE(WaitEvents([&] { return !grid_->Items(1)->GetState(3); }));
  EXPECT_EQ(Rec().IsAlarm, 0);

  const int dropped = engine_->Stats().Dropped;
  ASSERT_TRUE(engine_->Post(TConsoleMsg::AlarmState, id_ + 1000, 1));
  ASSERT_TRUE(engine_->Post(TConsoleMsg::RecordState, id_, 1));
  ASSERT_TRUE(WaitEvents([&] { return grid_->Items(1)->GetState(1); }));
  EXPECT_EQ(engine_->Stats().Dropped, dropped + 1);
}

// A recording's start (record-state 1) gives the player the lengths of the
// settings as they are now: a normal length of 1 s, set after the connection
// gave the player 600 s, makes the running recording go on in a new file.
TEST_F(ConnectEngine, RecordingStartGivesThePlayerTheCurrentLengths) {
  ASSERT_TRUE(engine_->StartConnect(id_));
  ASSERT_TRUE(WaitEvents([&] { return Playing(); }));
  const std::string folder = (dir_ / "rec").string() + "/";
  ASSERT_EQ(vzNet_SetRecPath(Player(), folder.c_str(), folder.c_str(), ""), 1);
  ASSERT_EQ(vzNet_StartNmlRec(Player(), 0), 1);
  const auto files = [&] {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) n += e.is_regular_file() ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(WaitEvents([&] { return files() == 1; }, std::chrono::seconds(30)));
  engine_->Settings().RecTimeLenNml = 1;
  ASSERT_TRUE(engine_->Post(TConsoleMsg::RecordState, id_, 1));
  EXPECT_TRUE(WaitEvents([&] { return files() >= 2; }, std::chrono::seconds(30)));
  EXPECT_TRUE(grid_->Items(1)->GetState(1));
  vzNet_StopNmlRec(Player(), 0);
}

}  // namespace

namespace {

// Two channels (two simulated devices) on panes 1 and 2 of the grid.
class ConnectEngineTwo : public ConnectEngine {
 protected:
  void SetUp() override {
    ConnectEngine::SetUp();
    if (HasFatalFailure()) return;
    other_ = std::make_unique<vzsim::DevSim>([&] {
      vzsim::SimOptions o;
      o.stateDir = (dir_ / "sim2").string();
      return o;
    }());
    ASSERT_TRUE(other_->Start()) << other_->Error();
    auto r = TDevLst::NewRecord();
    SetField(r->DevName, "Yard");
    SetField(r->SvrIP, "127.0.0.1");
    SetField(r->DevIP, "127.0.0.1");
    SetField(r->UserName, "admin");
    SetField(r->Password, "admin");
    r->DataPort = other_->Port(0);
    r->DevType = kOwnDevType;
    r->PlayGroup = 1;
    r->PlayIndex = 2;
    devLst_->AddOrReplace(std::move(r));
    id2_ = devLst_->Get(1)->Id;
  }
  void TearDown() override {
    ConnectEngine::TearDown();
    other_.reset();
  }
  std::unique_ptr<vzsim::DevSim> other_;
  uint32_t id2_ = 0;
};

}  // namespace

TEST_F(ConnectEngineTwo, SwappingPanesMovesBindingsStatesTitlesAndTargets) {
  ASSERT_TRUE(engine_->StartConnect(id_));
  ASSERT_TRUE(engine_->StartConnect(id2_));
  ASSERT_TRUE(WaitEvents([&] {
    return !engine_->WorkerRunning(id_) && !engine_->WorkerRunning(id2_) &&
           vzNet_IsConnect(static_cast<vzNetHandle>(devLst_->FindById(id2_)->Player)) && Playing();
  }));
  grid_->Items(1)->SetState(1, true);  // pane 1 shows "recording"
  const QString title1 = grid_->Items(1)->Title, title2 = grid_->Items(2)->Title;
  TPaneSnapshot snap;
  snap.SplitNum = grid_->SplitNum();
  snap.Bound[1] = id_;
  snap.Bound[2] = id2_;
  grid_->Select(1);
  engine_->ApplyPaneSwap(PlanPaneSwap(snap, 1, 2));
  EXPECT_EQ(TConnectEngine::IdOfPane(grid_->Items(1)->Data()), id2_);
  EXPECT_EQ(TConnectEngine::IdOfPane(grid_->Items(2)->Data()), id_);
  EXPECT_EQ(devLst_->FindById(id_)->PlayIndex, 2);
  EXPECT_EQ(devLst_->FindById(id2_)->PlayIndex, 1);
  EXPECT_TRUE(grid_->Items(2)->GetState(1));
  EXPECT_FALSE(grid_->Items(1)->GetState(1));
  EXPECT_EQ(grid_->Items(1)->Title, title2);
  EXPECT_EQ(grid_->Items(2)->Title, title1);
  EXPECT_EQ(grid_->Selected(), 2);

  // Onto an empty pane: the left pane gets its number as title.
  snap.Bound[1] = id2_;
  snap.Bound[2] = id_;
  grid_->Select(2);
  engine_->ApplyPaneSwap(PlanPaneSwap(snap, 2, 4));
  EXPECT_EQ(grid_->Items(2)->Title.toStdString(), "2");
  EXPECT_EQ(grid_->Items(2)->Data(), nullptr);
  EXPECT_EQ(devLst_->FindById(id_)->PlayIndex, 4);
  EXPECT_TRUE(Playing());

  // A resize moves every pane's display target with it.
  grid_->resize(1000, 700);
  engine_->LayoutChanged(1);
  const vzDspInfo* t = engine_->Target(1, 4);
  // Copies: the record is packed, a reference to its fields may be misaligned.
  const int32_t right = t->DspRect.Right, bottom = t->DspRect.Bottom;
  const uint64_t handle = t->DspHandle;
  EXPECT_EQ(right, grid_->Items(4)->DisplayRect.Right);
  EXPECT_EQ(bottom, grid_->Items(4)->DisplayRect.Bottom);
  EXPECT_EQ(handle, grid_->Items(4)->VideoHandle);
}

namespace {
std::atomic<int> gDraws{0};
std::atomic<int> gFrames{0};
void CountDraw(void*, int32_t, void*) { ++gDraws; }
void CountFrame(const uint8_t*, int32_t, int32_t, int32_t, int32_t, void*) { ++gFrames; }
}  // namespace

TEST_F(ConnectEngine, ARecordOffTheCurrentScreenStopsDecodingAfterItsConnect) {
  auto screen2 = std::make_unique<TSplitWindowEx>();
  screen2->SetSplitNum(4);
  screen2->resize(800, 600);
  screen2->show();
  int current = 1;
  engine_->GridOf = [&](int screen) { return screen == 1 ? grid_.get() : screen == 2 ? screen2.get() : nullptr; };
  engine_->CurrentScreen = [&] { return current; };
  Rec().PlayGroup = 2;
  ASSERT_TRUE(engine_->StartConnect(id_));
  ASSERT_TRUE(WaitEvents([&] { return Playing(); }));
  EXPECT_EQ(TConnectEngine::IdOfPane(screen2->Items(1)->Data()), id_);
  vzNet_SetCallBack(Player(), &CountFrame, nullptr, &TConnectEngine::AlarmCallback, &CountDraw, nullptr);
  QCoreApplication::processEvents();
  gDraws = 0;
  gFrames = 0;
  // Forty frames later nothing has been drawn (a picture already decoding may still land).
  ASSERT_TRUE(WaitEvents([&] { return gFrames.load() >= 40; }));
  EXPECT_LE(gDraws.load(), 1);
  // Its screen becomes current: decoding again.
  current = 2;
  engine_->ScreenSwitched(2);
  EXPECT_TRUE(WaitEvents([&] { return gDraws.load() > 3; }));
  engine_->RemoveFromPane(id_);
  engine_->GridOf = nullptr;
}

namespace {

// Devices on a private address, as on the operator's LAN: inside the test's
// own network namespace only (scripts/in-netns.sh), where the address is put
// on loopback. Panes: 1 the fixture's loopback record (outside the LAN), 2
// and 3 two LAN records.
class ConnectEngineLan : public ConnectEngine {
 protected:
  static constexpr const char* kLanIP = "192.168.77.5";
  void SetUp() override {
    if (std::getenv("VZ_IN_NETNS") == nullptr) GTEST_SKIP() << "only inside the test's own network namespace";
    (void)std::system((std::string("ip addr add ") + kLanIP + "/32 dev lo 2>/dev/null").c_str());
    ConnectEngine::SetUp();
    if (HasFatalFailure()) return;
    vzsim::SimOptions o;
    o.stateDir = (dir_ / "lan").string();
    o.devices = 2;
    o.bindAddress = kLanIP;
    lan_ = std::make_unique<vzsim::DevSim>(o);
    ASSERT_TRUE(lan_->Start()) << lan_->Error();
    for (int k = 0; k < 2; ++k) {
      auto r = TDevLst::NewRecord();
      SetField(r->DevName, "Lan" + std::to_string(k));
      SetField(r->SvrIP, kLanIP);
      SetField(r->DevIP, kLanIP);
      SetField(r->UserName, "admin");
      SetField(r->Password, "admin");
      r->DataPort = lan_->Port(k);
      r->DevType = kOwnDevType;
      r->PlayGroup = 1;
      r->PlayIndex = static_cast<uint16_t>(k + 2);
      devLst_->AddOrReplace(std::move(r));
      lanIds_.push_back(devLst_->Get(k + 1)->Id);
    }
  }
  void TearDown() override {
    ConnectEngine::TearDown();
    lan_.reset();
  }
  std::unique_ptr<vzsim::DevSim> lan_;
  std::vector<uint32_t> lanIds_;
};

int PaneWidth(TSplitWindowEx& g, int pane) { return g.Items(pane)->PaneRect.Right - g.Items(pane)->PaneRect.Left; }

}  // namespace

TEST_F(ConnectEngineLan, TheStreamRuleOverEveryLayoutForLanAndOutsideRecords) {
  ASSERT_TRUE(engine_->StartConnect(id_));
  for (uint32_t id : lanIds_) ASSERT_TRUE(engine_->StartConnect(id));
  const auto connected = [&](uint32_t id) {
    const TDevRecord* r = devLst_->FindById(id);
    return r->Player != nullptr && !engine_->WorkerRunning(id) && vzNet_IsConnect(static_cast<vzNetHandle>(r->Player));
  };
  ASSERT_TRUE(WaitEvents([&] { return connected(id_) && connected(lanIds_[0]) && connected(lanIds_[1]); }));
  // What each device was asked for: outside the LAN the sub stream only.
  EXPECT_EQ(Rec().IsLan, 0);
  ExpectMasks([&] { return sim_->StreamMasks(0); }, {0, 0, 1});
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(devLst_->FindById(lanIds_[static_cast<size_t>(k)])->IsLan, 1);
    ExpectMasks([&] { return lan_->StreamMasks(k); }, {1, 0, 1});
  }

  for (const int split : {1, 4, 6, 8, 9, 10, 16}) {
    for (const bool forced : {false, true}) {
      for (const int selected : {2, 3}) {
        SCOPED_TRACE(testing::Message() << split << " panes, forced " << forced << ", pane " << selected << " selected");
        // Selected first, in a layout that shows it on the first page: every layout keeps it.
        grid_->SetSplitNum(4);
        grid_->Select(selected);
        grid_->SetSplitNum(split);
        grid_->ComputeLayout();
        ASSERT_EQ(grid_->PageOffset() + grid_->Selected(), selected);
        engine_->Settings().ForcedSubStream = forced;
        engine_->LayoutChanged(1);
        EXPECT_EQ(Rec().DspStream, 1) << "outside the LAN always the sub stream";
        for (int k = 0; k < 2; ++k) {
          const int pane = k + 2;
          int want = 1;
          if (split == 1) {
            want = selected != pane ? 1 : 0;  // the selected pane holds another record
          } else if (split == 4) {
            want = forced ? 1 : 0;
          } else if (split == 6 || split == 8 || split == 10) {
            int widest = 0;
            for (int other = 1; other <= split; ++other)
              if (other != pane) widest = std::max(widest, PaneWidth(*grid_, other));
            want = forced || PaneWidth(*grid_, pane) < widest ? 1 : 0;
          }
          EXPECT_EQ(devLst_->FindById(lanIds_[static_cast<size_t>(k)])->DspStream, want) << "pane " << pane;
        }
      }
    }
  }
  // The choice reached the SDK: the LAN record shown on the main stream gets main-stream frames.
  grid_->SetSplitNum(4);
  engine_->Settings().ForcedSubStream = false;
  engine_->LayoutChanged(1);
  auto* h = static_cast<vzNetHandle>(devLst_->FindById(lanIds_[0])->Player);
  ASSERT_EQ(devLst_->FindById(lanIds_[0])->DspStream, 0);
  int32_t w = 0, hgt = 0, sw = 0, sh = 0;
  EXPECT_TRUE(WaitEvents([&] { return vzNet_GetResolution(h, &w, &hgt, &sw, &sh) && w > 0; }));
}
