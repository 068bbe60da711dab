// Choice of the recording root over fake sizes, roots that vanish and come
// back, and the record folder handed to the recorder.
#include <filesystem>

#include "StorageFixture.h"
#include "WaitUntil.h"

namespace stortest {
namespace {

// Each row gives the selected letters, MinFreeSize, and fake sizes for D, E and F (slots 1 to 3).
// It also gives the slot current before, the slot expected after, and what RefreshAndChoose should
// return.
struct TChoiceCase {
  const char* name;
  const char* selected;
  int32_t minFree;
  // per slot D, E, F: total MB, free MB (0/0 = no root)
  uint64_t d[2], e[2], f[2];
  int before;    // current slot before the choice (-1 none)
  int expected;  // current slot after
  bool changed;
};

// In the second row D's threshold is max(3000, 5000) = 5000, so 4900 free fails and F, slot 3,
// takes over. In "equal to threshold" it is max(3000, 2000) = 3000, and free must exceed it. In "1
// percent above MinFreeSize" it is max(10, 1000) = 1000, so 999 fails.
const TChoiceCase kChoice[] = {
    // threshold = max(MinFreeSize, total/100): 5000 MB for a 500000 MB root
    {"current stays above its threshold", "DF", 3000, {500000, 6000}, {0, 0}, {100000, 90000}, 1, 1, false},
    {"current below threshold gives way to next", "DF", 3000, {500000, 4900}, {0, 0}, {100000, 90000}, 1, 3, true},
    {"equal to threshold is not usable", "D", 3000, {200000, 3000}, {0, 0}, {0, 0}, 1, -1, true},
    {"first usable in slot order", "DEF", 100, {1000, 50}, {1000, 500}, {1000, 900}, -1, 2, true},
    {"unselected roots never chosen", "F", 100, {1000, 900}, {1000, 900}, {1000, 50}, -1, -1, true},
    {"MinFreeSize above 1 percent", "E", 700, {0, 0}, {10000, 650}, {0, 0}, -1, -1, true},
    {"1 percent above MinFreeSize", "E", 10, {0, 0}, {100000, 999}, {0, 0}, -1, -1, true},
    {"slot without root not usable", "DE", 10, {0, 0}, {100000, 5000}, {0, 0}, 1, 2, true},
};

TEST_F(StorageTest, DiskChoiceTable) {
  for (const TChoiceCase& c : kChoice) {
    SCOPED_TRACE(c.name);
    // Roots are reset per case, and only slots with a nonzero total get a root and sizes.
    roots_ = TStorageRoots();
    const uint64_t* sizes[3] = {c.d, c.e, c.f};
    for (int k = 0; k < 3; ++k) {
      const char letter = static_cast<char>('D' + k);
      if (sizes[k][0] == 0) continue;
      space_.Set(MakeRoot(letter), sizes[k][0], sizes[k][1]);
    }
    auto mgr = MakeMgr();
    mgr->ApplySettings(c.minFree, 3000, c.selected, roots_);
    {
      // The slot that was current before, written as another process would.
      TShareMem view;
      // The previous current slot goes into the shared table before the choice, so the manager
      // starts from it.
      ASSERT_TRUE(view.Create(shareName_, TDiskTable::kSize));
      TDiskTable(view.Memory()).SetCurrentSlot(c.before);
    }
    EXPECT_EQ(mgr->RefreshAndChoose(true), c.changed);
    EXPECT_EQ(mgr->CurrentSlot(), c.expected);
    // Once a slot is chosen, a second call with the same sizes reports no change.
    if (c.expected >= 0) {
      EXPECT_FALSE(mgr->RefreshAndChoose(true)) << "a second choice keeps the current slot";
    }
    EXPECT_EQ(mgr->NoDisk(), c.expected < 0);
    // The roots are removed so the next case starts without them.
    std::filesystem::remove_all(dir_.path() / "rootD");
    std::filesystem::remove_all(dir_.path() / "rootE");
    std::filesystem::remove_all(dir_.path() / "rootF");
  }
}

// 5001 free is still above D's threshold of 5000, so D stays. 4900 falls below, and F takes over.
// When D recovers, the choice does not move back while F stays usable.
TEST_F(StorageTest, CurrentSlotKeptOrLeftAsItsSpaceChanges) {
  const std::string d = MakeRoot('D');
  const std::string f = MakeRoot('F');
  space_.Set(d, 500000, 6000);
  space_.Set(f, 100000, 90000);
  auto mgr = MakeMgr();
  mgr->ApplySettings(3000, 3000, "DF", roots_);
  EXPECT_TRUE(mgr->RefreshAndChoose(true));
  EXPECT_EQ(mgr->CurrentSlot(), 1);
  space_.Set(d, 500000, 5001);
  EXPECT_FALSE(mgr->RefreshAndChoose(true));
  EXPECT_EQ(mgr->CurrentSlot(), 1);
  space_.Set(d, 500000, 4900);
  EXPECT_TRUE(mgr->RefreshAndChoose(true));
  EXPECT_EQ(mgr->CurrentSlot(), 3);
  // D recovers, but F stays current while it is usable.
  space_.Set(d, 500000, 400000);
  EXPECT_FALSE(mgr->RefreshAndChoose(true));
  EXPECT_EQ(mgr->CurrentSlot(), 3);
}

TEST_F(StorageTest, UnmountedRootIsNoDiskAndRecordingResumesWhenItComesBack) {
  const std::string d = MakeRoot('D');
  space_.Set(d, 100000, 50000);
  auto mgr = MakeMgr();
  mgr->ApplySettings(3000, 3000, "D", roots_);
  EXPECT_EQ(mgr->RecordFolder(), d + "/Rec/");
  EXPECT_FALSE(mgr->NoDisk());

  // Unmounted: the mount point is an empty folder without its marker.
  std::filesystem::remove(std::filesystem::path(d) / TStorageRoots::kMarker);
  // Without its marker the root counts as absent, with no new ApplySettings. The record folder is
  // empty, NoDisk holds, no slot is current, and the buffer is cleared.
  EXPECT_EQ(mgr->RecordFolder(), "");
  EXPECT_TRUE(mgr->NoDisk());
  EXPECT_EQ(mgr->CurrentSlot(), -1);
  char buffer[40] = "stale";
  EXPECT_FALSE(mgr->FillRecordFolder(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(mgr->SelectedLetters(), "D") << "a missing root stays selected";
  // The copied table shows 0 MB total for slot 1 while D is absent.
  alignas(4) uint8_t table[TDiskTable::kSize];
  mgr->CopyTable(table);
  EXPECT_EQ(TDiskTable(table).TotalMB(1), 0u);

  // Mounted again.
  ASSERT_TRUE(TStorageRoots::Mark(d));
  // Writing the marker again brings the record folder back without any other call.
  EXPECT_EQ(mgr->RecordFolder(), d + "/Rec/");
  EXPECT_FALSE(mgr->NoDisk());
}

// The buffer must hold the folder and its terminating zero. folder.size()+1 succeeds. One byte
// less fails and leaves an empty string.
TEST_F(StorageTest, RecordFolderThatDoesNotFitTheCallersBufferIsRefused) {
  const std::string d = MakeRoot('D');
  space_.Set(d, 100000, 50000);
  auto mgr = MakeMgr();
  mgr->ApplySettings(3000, 3000, "D", roots_);
  const std::string folder = d + "/Rec/";
  std::vector<char> exact(folder.size() + 1, 'x'), shortBy1(folder.size(), 'x');
  EXPECT_TRUE(mgr->FillRecordFolder(exact.data(), exact.size()));
  EXPECT_EQ(std::string(exact.data()), folder);
  EXPECT_FALSE(mgr->FillRecordFolder(shortBy1.data(), shortBy1.size()));
  EXPECT_EQ(shortBy1[0], 0);
}

// Starting and stopping each succeed once; a second call returns false. WaitUntil polls because
// the worker chooses on its own thread; slot 2 is E.
TEST_F(StorageTest, WorkerChoosesAndStopsOnce) {
  const std::string e = MakeRoot('E');
  space_.Set(e, 100000, 50000);
  auto mgr = MakeMgr();
  mgr->ApplySettings(3000, 3000, "E", roots_);
  EXPECT_TRUE(mgr->StartWorker());
  EXPECT_FALSE(mgr->StartWorker());
  // The worker's first pass chooses at once; wait on that state.
  EXPECT_TRUE(vztest::WaitUntil([&] { return mgr->CurrentSlot() == 2; })) << mgr->CurrentSlot();
  EXPECT_TRUE(mgr->StopWorker());
  EXPECT_FALSE(mgr->StopWorker());
}

// Making the manager moves files from Idx into vzRecIdx. A file only in Idx arrives, a same-named
// file already in vzRecIdx keeps its content, and Idx is removed.
TEST_F(StorageTest, LegacyIndexFolderMovesInWithoutOverwriting) {
  std::filesystem::create_directories(program_ + "Idx");
  std::filesystem::create_directories(program_ + "vzRecIdx");
  vztest::WriteFileBytes(program_ + "Idx/20240101.idx", "old");
  vztest::WriteFileBytes(program_ + "Idx/20240102.idx", "old");
  vztest::WriteFileBytes(program_ + "vzRecIdx/20240102.idx", "new");
  auto mgr = MakeMgr();
  EXPECT_EQ(vztest::ReadFileBytes(program_ + "vzRecIdx/20240101.idx"), "old");
  EXPECT_EQ(vztest::ReadFileBytes(program_ + "vzRecIdx/20240102.idx"), "new");
  EXPECT_FALSE(std::filesystem::exists(program_ + "Idx"));
}

}  // namespace
}  // namespace stortest
