// A 4-channel DVR recorded by plan on an injected clock through the client's
// record events: one file per channel that reccheck accepts, index records
// with channels 0..3, the plan's end stops every channel within a tick, a
// manual start outside the plan is stopped, and after a new root is chosen
// new files go there.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "DevRecord.h"
#include "RecIdx.h"
#include "RecScheduler.h"
#include "RecordEvents.h"
#include "TestEnv.h"
#include "WaitUntil.h"
#include "class_DiskMgr.h"
#include "vzSDK.h"

namespace fs = std::filesystem;

namespace {

// The kit's wait, with the minute a recording child process may need on a
// loaded machine.
template <typename P>
bool WaitFor(P pred, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  return vztest::WaitUntil(pred, limit);
}

uint16_t FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 0;
  close(s);
  return ntohs(a.sin_port);
}

bool Listening(uint16_t port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// The simulator program as a child process on a free loopback port.
pid_t StartSim(const std::string& state, uint16_t& port) {
  port = FreePort();
  const std::string portText = std::to_string(port);
  const pid_t pid = fork();
  if (pid == 0) {
    execl(DEVSIM_PATH, DEVSIM_PATH, "--model", "dvr", "--port", portText.c_str(), "--state", state.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return WaitFor([&] { return Listening(port); }, std::chrono::seconds(30)) ? pid : -pid;
}

void EndChild(pid_t pid, int sig) {
  if (pid <= 0) return;
  kill(pid, sig);
  waitpid(pid, nullptr, 0);
}

class RecordPlanSim : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = StartSim(dir_.str() + "/sim", port_);
    ASSERT_GT(sim_, 0);

    for (const char* r : {"/d", "/e"}) {
      roots_[r[1] - 'd'] = dir_.str() + r;
      fs::create_directories(roots_[r[1] - 'd']);
      ASSERT_TRUE(TStorageRoots::Mark(roots_[r[1] - 'd']));
    }
    TStorageRoots roots;
    roots.SetRoot(1, roots_[0]);
    roots.SetRoot(2, roots_[1]);
    TDiskMgr::TOptions o;
    o.ProgramFolder = dir_.str() + "/prog/";
    o.ShareName = "/vzst_sim_" + std::to_string(getpid());
    o.Space = [](const std::string&, uint64_t& total, uint64_t& avail) {
      total = 100000ull << 20;
      avail = 50000ull << 20;
      return true;
    };
    mgr_ = std::make_shared<TDiskMgr>(o);
    mgr_->ApplySettings(3000, 3000, "D", roots);
    auto sink = std::make_shared<TRecordEventSink>();
    sink->DiskMgr = mgr_;
    SetRecordEventSink(sink);

    sched_ = std::make_unique<TRecScheduler>(mgr_.get(), TRecScheduler::TSdk::Real(dir_.str() + "/snap/"),
                                             [this] { return clock_; }, [this] { return ms_; });
    for (int c = 0; c < 4; ++c) {
      vzNetHandle h = nullptr;
      ASSERT_EQ(vzNet_Init(&h, devNone, 0, 0, 0, 0), 1);
      players_[c] = h;
      ASSERT_EQ(vzNet_SetRecordEventEx(h, VzRecStartEvent, VzRecStopEvent, VzRecPathExEvent), 1);
      ASSERT_EQ(vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", port_, 5000), 1) << c;
      ASSERT_EQ(vzNet_Play(h, 1u << c, 0, 0), 1);
      TDevRecord& r = recs_[c];
      r.Id = static_cast<uint32_t>(c + 1);
      std::snprintf(r.DevIP, sizeof r.DevIP, "127.0.0.1");
      r.DataPort = port_;
      r.Chl = static_cast<uint8_t>(c);
      r.PlayGroup = 1;
      r.PlayIndex = static_cast<uint16_t>(c + 1);
      r.RecStyle = 2;
      r.Plan[1] = 1 << 8;  // Monday 08:00-08:59
      r.Player = h;
    }
  }

  void TearDown() override {
    for (vzNetHandle h : players_) {
      if (h == nullptr) continue;
      vzNet_DisConn(h);
      vzNet_Free(h);
    }
    SetRecordEventSink(nullptr);
    EndChild(sim_ > 0 ? sim_ : -sim_, SIGTERM);
  }

  void Tick() {
    for (const TDevRecord& r : recs_) sched_->Step(r);
    ms_ += 1000;
  }

  // Every index record of every day file (a run across midnight has two).
  std::vector<TRecIdxAt> Index() {
    std::vector<TRecIdxAt> all;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(mgr_->IndexFolder(), ec)) {
      for (auto& at : ReadAllRecIdx(e.path().string())) all.push_back(std::move(at));
    }
    return all;
  }
  // Index records with an end, i.e. files that were closed.
  size_t Closed() {
    size_t n = 0;
    for (const auto& at : Index()) n += at.Rec.End != 0 ? 1 : 0;
    return n;
  }

  vztest::TempDir dir_;
  uint16_t port_ = 0;
  pid_t sim_ = -1;
  std::string roots_[2];
  std::shared_ptr<TDiskMgr> mgr_;
  std::unique_ptr<TRecScheduler> sched_;
  vzNetHandle players_[4] = {};
  TDevRecord recs_[4];
  TClockTime clock_{2026, 3, 9, 8, 30, 0};  // a Monday
  int64_t ms_ = 1000000;
};

TEST_F(RecordPlanSim, FourChannelsByPlanFourFilesThenANewRoot) {
  Tick();
  for (vzNetHandle h : players_) EXPECT_EQ(vzNet_IsNmlRec(h, 0), 1);
  // Each file is made with its first key frame: wait for four index records.
  ASSERT_TRUE(WaitFor([&] { return Index().size() == 4; })) << Index().size();
  // Let every file take some frames, then the plan's hour ends.
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& at : Index()) {
      const fs::path p = roots_[0] + at.Rec.Path.substr(2);
      std::error_code ec;
      if (fs::file_size(p, ec) < 20000) return false;
    }
    return true;
  }));
  clock_.Hour = 9;
  Tick();
  for (vzNetHandle h : players_) EXPECT_EQ(vzNet_IsNmlRec(h, 0), 0) << "stopped within one tick";
  ASSERT_TRUE(WaitFor([&] { return Closed() == 4; }));
  std::set<std::string> files;
  std::set<int> channels;
  for (const auto& at : Index()) {
    EXPECT_EQ(at.Rec.Path.rfind("D:/Rec/127.0.0.1_" + std::to_string(port_) + "/", 0), 0u) << at.Rec.Path;
    EXPECT_GT(at.Rec.Size, 256u);
    files.insert(at.Rec.Path);
    channels.insert(at.Rec.Chl);
    const std::string full = roots_[0] + at.Rec.Path.substr(2);
    EXPECT_EQ(system((std::string(RECCHECK_PATH) + " -q '" + full + "'").c_str()), 0) << full;
  }
  EXPECT_EQ(files.size(), 4u);
  EXPECT_EQ(channels, (std::set<int>{0, 1, 2, 3}));

  // A manual start outside the plan is stopped at the next tick.
  ASSERT_EQ(vzNet_StartNmlRec(players_[2], 2), 1);
  Tick();
  EXPECT_EQ(vzNet_IsNmlRec(players_[2], 0), 0);

  // The operator chooses root E only: new files go there.
  alignas(4) uint8_t table[TDiskTable::kSize];
  mgr_->CopyTable(table);
  TDiskTable(table).SelectFromLetters("E");
  mgr_->TakeTable(table);
  EXPECT_EQ(mgr_->CurrentSlot(), 2);
  clock_.Hour = 8;
  Tick();
  ASSERT_TRUE(WaitFor([&] { return Index().size() >= 8; }));
  for (const auto& at : Index()) {
    if (at.Rec.End == 0) {
      EXPECT_EQ(at.Rec.Path.rfind("E:/Rec/", 0), 0u) << at.Rec.Path;
    }
  }
}

// kill -9 of the client while it records: the file passes reccheck and the
// index still lists it, with an end estimated from the file's times.
TEST(RecordKilled, FileAndIndexSurviveAndTheOpenRecordShowsItsEstimatedEnd) {
  vztest::TempDir dir;
  uint16_t port = 0;
  const pid_t sim = StartSim(dir.str() + "/sim", port);
  ASSERT_GT(sim, 0);
  const std::string root = dir.str() + "/d";
  fs::create_directories(root);
  ASSERT_TRUE(TStorageRoots::Mark(root));
  TStorageRoots roots;
  roots.SetRoot(1, root);
  TDiskMgr::TOptions o;
  o.ProgramFolder = dir.str() + "/prog/";
  o.ShareName = "/vzst_kill_" + std::to_string(getpid());
  o.Space = [](const std::string&, uint64_t& total, uint64_t& avail) {
    total = 100000ull << 20;
    avail = 50000ull << 20;
    return true;
  };
  // The recording client: a forked child. ctest runs each test in a process
  // of its own, so this one has no thread yet when it forks.
  const pid_t client = fork();
  if (client == 0) {
    auto mgr = std::make_shared<TDiskMgr>(o);
    mgr->ApplySettings(3000, 3000, "D", roots);
    auto sink = std::make_shared<TRecordEventSink>();
    sink->DiskMgr = mgr;
    SetRecordEventSink(sink);
    vzNetHandle h = nullptr;
    if (vzNet_Init(&h, devNone, 0, 0, 0, 0) != 1 ||
        vzNet_SetRecordEventEx(h, VzRecStartEvent, VzRecStopEvent, VzRecPathExEvent) != 1 ||
        vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", port, 5000) != 1 || vzNet_Play(h, 1, 0, 0) != 1 ||
        vzNet_StartNmlRec(h, 0) != 1) {
      _exit(3);
    }
    for (;;) pause();
  }
  ASSERT_GT(client, 0);
  const std::string index = o.ProgramFolder + "vzRecIdx/";
  std::string file;
  const bool recorded = WaitFor([&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(index, ec))
      for (const auto& at : ReadAllRecIdx(e.path().string())) file = roots.Resolve(at.Rec.Path);
    return !file.empty() && fs::exists(file) && fs::file_size(file) > 50000;
  });
  EndChild(client, SIGKILL);
  EndChild(sim, SIGTERM);
  shm_unlink(o.ShareName.c_str());
  ASSERT_TRUE(recorded);
  EXPECT_EQ(system((std::string(RECCHECK_PATH) + " -q '" + file + "'").c_str()), 0) << file;

  // Searched an hour and a half later by a new client.
  o.ShareName += "_after";
  TRecIdx rec;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(index, ec)) ASSERT_TRUE(ReadRecIdxAt(e.path().string(), 0, rec));
  EXPECT_EQ(rec.End, 0.0) << "never closed";
  o.Now = [&] { return rec.Start + 0.0625; };
  TDiskMgr after(o);
  after.ApplySettings(3000, 3000, "D", roots);
  TRecSearchQuery q;
  q.DevIP = "127.0.0.1";
  q.Port = port;
  q.From = rec.Start - 1;
  q.To = rec.Start + 1;
  const auto found = after.Search(q);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Path, file);
  EXPECT_GT(found[0].Size, 50000u);
  EXPECT_GE(found[0].End, found[0].Start) << "estimated from the file's times";
  EXPECT_NE(found[0].End, 0u);
}

}  // namespace
