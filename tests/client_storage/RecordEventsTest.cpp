// The record events as the SDK calls them: folder into its 40-byte buffer,
// start and stop through the user slot, the console told of both.
#include <filesystem>
#include <vector>

#include "RecIdx.h"
#include "RecordEvents.h"
#include "StorageFixture.h"

namespace stortest {
namespace {

class RecordEventsTest : public StorageTest {
 protected:
  void TearDown() override { SetRecordEventSink(nullptr); }
};

TEST_F(RecordEventsTest, PathStartAndStopThroughTheSink) {
  // A root short enough for the 40-byte folder event.
  vztest::TempDir shortDir(vztest::ShortTempRoot());
  const std::string root = (shortDir.path() / "r").string();
  std::filesystem::create_directories(root);
  ASSERT_TRUE(TStorageRoots::Mark(root));
  roots_.SetRoot(2, root);
  space_.Set(root, 100000, 50000);
  std::shared_ptr<TDiskMgr> mgr = MakeMgr();
  mgr->ApplySettings(3000, 3000, "E", roots_);

  std::vector<std::string> states;
  auto sink = std::make_shared<TRecordEventSink>();
  sink->DiskMgr = mgr;
  sink->OnRecordState = [&](const std::string& ip, int32_t port, int32_t chl, bool on) {
    states.push_back(ip + ":" + std::to_string(port) + "/" + std::to_string(chl) + (on ? "+" : "-"));
  };
  SetRecordEventSink(sink);

  char folder[40 + 8];
  std::fill(std::begin(folder), std::end(folder), 'x');
  VzRecPathEvent(folder);
  EXPECT_EQ(std::string(folder), root + "/Rec/");

  const std::string file = root + "/Rec/10.0.0.5_7000/20260310_120000_1.av";
  WriteFile(file, 4000);
  int32_t slot = -1;
  VzRecStartEvent("10.0.0.5", 7000, 1, 1, now_, file.c_str(), &slot);
  EXPECT_EQ(slot, 0);
  VzRecStopEvent("10.0.0.5", 7000, 1, 1, 4000, now_, now_ + 0.01, file.c_str(), slot);
  EXPECT_EQ(states, (std::vector<std::string>{"10.0.0.5:7000/1+", "10.0.0.5:7000/1-"}));
  const auto all = ReadAllRecIdx(mgr->IndexFolder() + RecIdxDayName(now_));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Rec.Path, "E:/Rec/10.0.0.5_7000/20260310_120000_1.av");
  EXPECT_EQ(all[0].Rec.Size, 4000u);

  // No root: the folder is empty, so the recorder starts nothing.
  std::filesystem::remove(std::filesystem::path(root) / TStorageRoots::kMarker);
  VzRecPathEvent(folder);
  EXPECT_EQ(folder[0], 0);
}

TEST_F(RecordEventsTest, WithoutSinkNothingIsWritten) {
  SetRecordEventSink(nullptr);
  char folder[40] = "stale";
  VzRecPathEvent(folder);
  EXPECT_EQ(folder[0], 0);
  int32_t slot = 7;
  VzRecStartEvent("10.0.0.5", 7000, 0, 1, now_, "/tmp/x.av", &slot);
  EXPECT_EQ(slot, 7);
  VzRecStopEvent(nullptr, 0, 0, 1, 0, 0, 0, nullptr, 0);
}

}  // namespace
}  // namespace stortest
