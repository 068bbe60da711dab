// The companion's retention pass over a generated tree of recordings with
// fake free space, and the program itself over real free space.
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RecIdx.h"
#include "RecRecycler.h"
#include "StorageFixture.h"

namespace fs = std::filesystem;

namespace stortest {
namespace {

constexpr uint64_t kMB = 1024 * 1024;

class RecyclerTest : public StorageTest {
 protected:
  void SetUp() override {
    root_ = MakeRoot('D');
    // Index files live under the program folder, and Config points the recycler at the same
    // folder.
    indexFolder_ = program_ + "vzRecIdx/";
    fs::create_directories(indexFolder_);
  }

  // A recording of mb megabytes (sparse) with its index record; returns its path.
  std::string Rec(const std::string& rel, uint64_t mb, bool index = true) {
    const std::string path = root_ + "/" + rel;
    fs::create_directories(fs::path(path).parent_path());
    { std::ofstream(path, std::ios::binary); }
    // resize_file makes a sparse file, so several MB cost little real disk, yet FreedBytes counts
    // the full size.
    fs::resize_file(path, mb * kMB);
    if (index) {
      const std::string name = fs::path(rel).filename().string();
      TRecIdx r;
      r.DevIP = "10.0.0.5";
      r.Port = 7000;
      r.Path = "D:/" + rel;
      // The record starts at 01:00 on the day read from the name's first eight characters, so its
      // day file matches the file name.
      r.Start = DT(std::stoi(name.substr(0, 4)), std::stoi(name.substr(4, 2)), std::stoi(name.substr(6, 2)), 1);
      r.End = r.Start + 0.01;
      r.Size = static_cast<uint32_t>(mb * kMB);
      r.Kind = 1;
      uint64_t pos = 0;
      EXPECT_TRUE(AppendRecIdx(indexFolder_ + RecIdxDayName(r.Start), r, pos));
    }
    return path;
  }

  TRecyclerConfig Config(uint64_t freeMB) {
    space_.Set(root_, 100000, freeMB);
    TRecyclerConfig c;
    // When free space is below 3000 MB, a pass must free at least MinDelSizeM = 5 MB.
    c.MinFreeSize = 3000;
    c.MinDelSizeM = 5;
    c.Selected = "D";
    c.Roots = roots_;
    c.IndexFolder = indexFolder_;
    c.Space = space_.Fn();
    // Log lines are collected so tests can search them for the deleted and being-recorded
    // messages.
    c.Log = [this](const std::string& line) { log_ += line + "\n"; };
    return c;
  }

  std::vector<std::string> Rel(const std::vector<std::string>& full) {
    std::vector<std::string> out;
    // Deleted paths come back canonical, so the prefix stripped is the canonical root, which can
    // differ from root_ when the temporary folder is reached through a link.
    const std::string real = fs::canonical(root_).string() + "/";
    for (const auto& f : full) out.push_back(f.substr(real.size()));
    return out;
  }

  std::string root_, indexFolder_, log_;
};

TEST_F(RecyclerTest, OldestFirstExactlyEnoughAndOnlyOurs) {
  Rec("Rec/10.0.0.5_7000/20260303_100000_0.av", 2);
  Rec("Rec/10.0.0.5_7000/20260301_100000_0.av", 2);
  Rec("Rec/10.0.0.5_7000/20260301_090000_1.av", 2);
  Rec("Alm/20260302/10.0.0.5_7000/20260302_080000_0.av", 2);
  Rec("Rec/10.0.0.5_7000/20260304_100000_0.av", 2);
  // Outside Rec/ and Alm/, and a link pointing out of the tree: never touched.
  const std::string other = Rec("Other/20200101_000000_0.av", 1, false);
  const std::string outside = (dir_.path() / "outside_20200101_000000_0.av").string();
  WriteFile(outside, 100);
  fs::create_symlink(outside, root_ + "/Rec/20190101_000000_0.av");

  // 3000 MB free is not below MinFreeSize 3000: nothing happens.
  auto res = RecycleOnce(Config(3000));
  ASSERT_EQ(res.size(), 1u);
  EXPECT_TRUE(res[0].Deleted.empty());

  // Below it: 5 MB to free = three 2 MB files, oldest day first.
  res = RecycleOnce(Config(2999));
  ASSERT_EQ(res.size(), 1u);
  // The oldest day's two files, earlier time first, free 4 MB, which is short of 5. The next day's
  // Alm file brings the total to 6 MB and ends the pass before the newer files.
  EXPECT_EQ(Rel(res[0].Deleted), (std::vector<std::string>{"Rec/10.0.0.5_7000/20260301_090000_1.av",
                                                            "Rec/10.0.0.5_7000/20260301_100000_0.av",
                                                            "Alm/20260302/10.0.0.5_7000/20260302_080000_0.av"}));
  EXPECT_EQ(res[0].FreedBytes, 6 * kMB);
  EXPECT_TRUE(fs::exists(root_ + "/Rec/10.0.0.5_7000/20260303_100000_0.av"));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(outside));
  // The link under Rec bears an older day in its name, yet it is neither followed nor removed.
  EXPECT_TRUE(fs::is_symlink(root_ + "/Rec/20190101_000000_0.av"));
  EXPECT_FALSE(fs::exists(root_ + "/Alm/20260302")) << "an emptied day folder goes";
  EXPECT_TRUE(fs::exists(root_ + "/Alm")) << "the tree itself stays";
  EXPECT_NE(log_.find("deleted " + fs::canonical(root_).string() + "/Rec/10.0.0.5_7000/20260301_090000_1.av"),
            std::string::npos);

  // The index: deleted files marked invalid, the others untouched; the search
  // lists only what is left.
  for (const char* day : {"20260301.idx", "20260302.idx"})
    for (const auto& at : ReadAllRecIdx(indexFolder_ + day)) EXPECT_EQ(at.Rec.Invalid, 1) << at.Rec.Path;
  for (const auto& at : ReadAllRecIdx(indexFolder_ + "20260303.idx")) EXPECT_EQ(at.Rec.Invalid, 0);
  auto mgr = MakeMgr();
  // Search lists only the two newer files, whose records are still valid.
  mgr->ApplySettings(3000, 5, "D", roots_);
  TRecSearchQuery q;
  q.DevIP = "10.0.0.5";
  q.Port = 7000;
  q.From = DT(2026, 3, 1);
  q.To = DT(2026, 3, 5);
  EXPECT_EQ(mgr->Search(q).size(), 2u);
}

TEST_F(RecyclerTest, NeverTheFileBeingRecordedAndNothingInADryRun) {
  const std::string oldest = Rec("Rec/10.0.0.5_7000/20260301_100000_0.av", 4);
  const std::string next = Rec("Rec/10.0.0.5_7000/20260302_100000_0.av", 4);
  const std::string last = Rec("Rec/10.0.0.5_7000/20260303_100000_0.av", 4);

  // 10 MB free is below 3000, so 5 MB must go: two of the 4 MB files.
  TRecyclerConfig dry = Config(10);
  dry.DryRun = true;
  auto res = RecycleOnce(dry);
  ASSERT_EQ(res.size(), 1u);
  // A dry run names the two files it would delete but removes no file and marks no record.
  EXPECT_EQ(res[0].Deleted.size(), 2u);
  EXPECT_TRUE(fs::exists(oldest) && fs::exists(next));
  EXPECT_EQ(ReadAllRecIdx(indexFolder_ + "20260301.idx")[0].Rec.Invalid, 0);

  // The recorder holds its file's lock while it writes.
  const int fd = ::open(oldest.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  // The locked oldest file is skipped, so the next two are taken instead.
  res = RecycleOnce(Config(10));
  ::close(fd);
  EXPECT_EQ(Rel(res[0].Deleted), (std::vector<std::string>{"Rec/10.0.0.5_7000/20260302_100000_0.av",
                                                            "Rec/10.0.0.5_7000/20260303_100000_0.av"}));
  EXPECT_TRUE(fs::exists(oldest));
  EXPECT_NE(log_.find("being recorded"), std::string::npos);
}

TEST_F(RecyclerTest, UnselectedAndUnmarkedRootsAreLeftAlone) {
  const std::string f = Rec("Rec/10.0.0.5_7000/20260301_100000_0.av", 4);
  TRecyclerConfig c = Config(10);
  c.Selected = "E";
  // A root missing from the selected letters yields no result at all.
  EXPECT_TRUE(RecycleOnce(c).empty());
  // Without its marker file, the root gives no result even while it is selected.
  fs::remove(fs::path(root_) / TStorageRoots::kMarker);
  EXPECT_TRUE(RecycleOnce(Config(10)).empty());
  EXPECT_TRUE(fs::exists(f));
}

std::string RunCommand(const std::string& command) {
  std::string out;
  // Collects the command's standard output until it ends.
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  pclose(p);
  return out;
}

TEST_F(RecyclerTest, ProgramOnceAndDryRunFromTheSettingsFile) {
  const std::string a = Rec("Rec/10.0.0.5_7000/20260301_100000_0.av", 1);
  const std::string b = Rec("Rec/10.0.0.5_7000/20260302_100000_0.av", 1);
  // A MinFreeSize no disk reaches: every pass frees MinDelSizeM = 1 MB.
  std::ofstream(program_ + "vzSurveillance.ini")
      << "[SysParam]\r\nMinFreeSize=2000000000\r\nMinDelSizeM=1\r\nRecDisk=D\r\n[RecRoots]\r\nD=" << root_ << "\r\n";
  // A table name unique to this process keeps the program's shared block apart from those of other
  // runs.
  const std::string base = std::string(VZ_MGR_PROGRAM) + " --home " + program_ + " --table /vzst_none_" +
                           std::to_string(::getpid());
  EXPECT_NE(RunCommand(std::string(VZ_MGR_PROGRAM) + " --help").find("--dry-run"), std::string::npos);
  // The dry run prints what it would delete and leaves a in place.
  EXPECT_NE(RunCommand(base + " --dry-run").find("would delete"), std::string::npos);
  EXPECT_TRUE(fs::exists(a));
  // One pass must free 1 MB, and a alone, the older file, covers it, so b stays and only a's
  // record is marked invalid.
  RunCommand(base + " --once");
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_EQ(ReadAllRecIdx(indexFolder_ + "20260301.idx")[0].Rec.Invalid, 1);
}

}  // namespace
}  // namespace stortest
