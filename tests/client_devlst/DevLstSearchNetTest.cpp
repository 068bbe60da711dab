// The LAN search merge fed by the SDK's search against the simulator's
// responder, on veth pairs between two network namespaces of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DevLstTestUtil.h"
#include "SearchNetns.h"
#include "SimSearch.h"
#include "vzSDK.h"

using devlsttest::Rec;
using searchtest::SearchNetns;

namespace {

// Owned by the test thread: the search reports on it, inside
// vzSearch_ProcessEvents.
TDevLst* g_lst = nullptr;
// Counts every reply the callback sees, refused ones included, so each round waits for all four
// answers, including the type-3 one.
int g_reported = 0;
// Renamed ids collect across both rounds, so a configured record renamed again in round two would
// show up as a duplicate here.
std::vector<uint32_t> g_renamed;

// Hands each reply straight to the merge on the test thread and keeps only the renamed ids; the
// return value is always 0.
int32_t OnDevice(int32_t type, int32_t channels, int32_t dataPort, int32_t, const char* name, const char* ip,
                 const char*, const char*, const char*, const char*) {
  ++g_reported;
  const auto m = g_lst->MergeSearchResult(type, channels, dataPort, name, ip);
  g_renamed.insert(g_renamed.end(), m.Renamed.begin(), m.Renamed.end());
  return 0;
}

// The data port is 5000 plus the channel count, so 4 channels give 5004, 1 gives 5001 and 2 gives
// 5002, which is the configured record's port.
vzsim::SimSearchAnswer Device(const std::string& name, const std::string& ip, int32_t type, int32_t channels) {
  return vzsim::SimSearchAnswerOf({name, ip, type, channels, 5000 + channels});
}

// Pumps events in 50 ms slices for up to 20 seconds, then checks once more after the deadline.
bool PumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    vzSearch_ProcessEvents(50);
  }
  return done();
}

TEST(DevLstSearchNet, SearchAddsUnknownDevicesPerChannelAndOnlyRenamesConfiguredOnes) {
  SearchNetns ns;
  std::string why;
  // Without permission to build the namespaces, the test is skipped rather than failed.
  if (!ns.Create(1, &why)) GTEST_SKIP() << why;
  const std::vector<vzsim::SimSearchAnswer> answers = {
      Device("Channel 1", "10.77.1.50", 11, 4),  // unknown, default name
      Device("北门", "10.77.1.60", 11, 2),       // configured: renamed only
      Device("other kind", "10.77.1.70", 3, 1),  // not a type the client takes
      Device("IPCAM", "10.77.1.80", 11, 1),      // unknown, default name
  };
  vzsim::SimSearch responder([&] { return answers; }, [](int64_t) {});
  std::string error;
  ns.InDevices([&] { ASSERT_TRUE(responder.Start("0.0.0.0", 2000, &error)) << error; });

  vztest::TempDir dir;
  TDevLst lst(dir.str());
  // Group 3 is marked used so the configured record in group 3, pane 2, is in the tree and gets
  // renamed rather than left alone.
  lst.Groups[3].Used = true;
  auto conf = Rec("10.77.1.60", 5002, 1, "configured", 3, 2);
  vz::SetField(conf->UserName, "operator");
  vz::SetField(conf->Password, "secret");
  lst.AddOrReplace(std::move(conf));
  TDevRecord* configured = lst.Get(0);
  // These markers must survive the merge untouched.
  configured->Player = reinterpret_cast<void*>(0x1000);
  configured->IsManualDisconn = 1;
  // The globals are set before Init because replies arrive only inside vzSearch_ProcessEvents on
  // this thread.
  g_lst = &lst;
  g_reported = 0;
  g_renamed.clear();

  ASSERT_TRUE(vzSearch_Init(&OnDevice));
  for (int round = 1; round <= 2; ++round) {  // a second search adds nothing more
    SCOPED_TRACE(round);
    ASSERT_TRUE(vzSearch_SearchDevice());
    // The count is cumulative: round 1 waits for 4 replies, round 2 for 8.
    ASSERT_TRUE(PumpUntil([&] { return g_reported >= 4 * round; }));
    // An extra pump lets any late reply land before the count is checked.
    vzSearch_ProcessEvents(100);
    EXPECT_EQ(lst.Count(), 1 + 4 + 1);
  }
  EXPECT_TRUE(vzSearch_Free());
  g_lst = nullptr;

  for (int ch = 0; ch < 4; ++ch) {
    const TDevRecord* r = lst.Find("10.77.1.50", 5004, static_cast<uint8_t>(ch));
    ASSERT_NE(r, nullptr) << ch;
    EXPECT_EQ(std::string(vz::FieldText(r->DevName)), "10.77.1.50_5004_" + std::to_string(ch));
    EXPECT_EQ(std::string(vz::FieldText(r->Password)), "qmvtx");
    EXPECT_EQ(r->PlayGroup, 0);
  }
  // Channels run 0 to 3 for a 4-channel device.
  EXPECT_EQ(lst.Find("10.77.1.50", 5004, 4), nullptr);
  const TDevRecord* ipcam = lst.Find("10.77.1.80", 5001, 0);
  ASSERT_NE(ipcam, nullptr);
  EXPECT_EQ(std::string(vz::FieldText(ipcam->DevName)), "10.77.1.80_5001_0");
  EXPECT_EQ(lst.Find("10.77.1.70", 5001, 0), nullptr);

  EXPECT_EQ(std::string(vz::FieldText(configured->DevName)), "北门");
  EXPECT_EQ(g_renamed, std::vector<uint32_t>{configured->Id});  // renamed once, then unchanged
  EXPECT_EQ(std::string(vz::FieldText(configured->UserName)), "operator");
  EXPECT_EQ(std::string(vz::FieldText(configured->Password)), "secret");
  EXPECT_EQ(configured->PlayGroup, 3);
  EXPECT_EQ(configured->PlayIndex, 2);
  EXPECT_EQ(configured->Player, reinterpret_cast<void*>(0x1000));
  EXPECT_EQ(configured->IsManualDisconn, 1);
  EXPECT_EQ(lst.Find("10.77.1.60", 5002, 0), nullptr);  // a known device gets no new channels
}

}  // namespace
