/*
 * Builds the storage fixture's helpers. DT turns civil fields into the index's date-time.
 * TFakeSpace answers the manager's size queries from a locked map. The fixture gives each test its
 * own program folder, root folders and shared-memory name, and it has MakeMgr connect the fake
 * sizes and the now_ field to a TDiskMgr that MakeMgrOnD then points at root D.
 */
#include "StorageFixture.h"

#include <unistd.h>

#include <atomic>
#include <ctime>
#include <fstream>

#include "RecIdx.h"

namespace stortest {

// timegm reads the fields as UTC, so no time-zone offset or daylight rule of the machine shifts
// the value before DateTimeOfLocal converts it.
double DT(int y, int m, int d, int h, int mi, int s) {
  struct tm tm {};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return DateTimeOfLocal(static_cast<int64_t>(timegm(&tm)));
}

void TFakeSpace::Set(const std::string& root, uint64_t totalMB, uint64_t freeMB) {
  std::lock_guard<std::mutex> g(lock_);
  sizes_[root] = {totalMB, freeMB};
}

// The lambda captures this, so the TFakeSpace must outlive any manager using it; a root with no
// sizes returns false, and a size of 50000 MB becomes 50000 * 1048576 bytes, computed in uint64_t.
TDiskMgr::TSpaceFn TFakeSpace::Fn() {
  return [this](const std::string& root, uint64_t& total, uint64_t& avail) {
    std::lock_guard<std::mutex> g(lock_);
    const auto it = sizes_.find(root);
    if (it == sizes_.end()) return false;
    total = it->second.first * 1024 * 1024;
    avail = it->second.second * 1024 * 1024;
    return true;
  };
}

StorageTest::StorageTest() {
  // The counter is static and the pid is part of the name, so fixtures within one process and in
  // parallel processes each get a different share name.
  static std::atomic<int> counter{0};
  program_ = (dir_.path() / "prog").string() + "/";
  std::filesystem::create_directories(program_);
  shareName_ = "/vzst_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  // Tests expect a fixed "now" of 2026-03-10 12:00.
  now_ = DT(2026, 3, 10, 12);
}

std::string StorageTest::MakeRoot(char letter, bool mark) {
  const std::string root = (dir_.path() / (std::string("root") + letter)).string();
  std::filesystem::create_directories(root);
  if (mark) TStorageRoots::Mark(root);
  roots_.SetRoot(TDiskTable::SlotOf(letter), root);
  return root;
}

std::unique_ptr<TDiskMgr> StorageTest::MakeMgr() {
  TDiskMgr::TOptions o;
  o.ProgramFolder = program_;
  o.ShareName = shareName_;
  o.Space = space_.Fn();
  o.Now = [this] { return now_; };
  return std::make_unique<TDiskMgr>(std::move(o));
}

std::unique_ptr<TDiskMgr> StorageTest::MakeMgrOnD(std::string& root) {
  root = MakeRoot('D');
  space_.Set(root, 100000, 50000);
  auto mgr = MakeMgr();
  mgr->ApplySettings(3000, 3000, "D", roots_);
  return mgr;
}

void StorageTest::WriteFile(const std::string& path, size_t size) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // trunc makes a rewrite replace the old file's size; the content is size copies of 'x'.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  const std::string bytes(size, 'x');
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace stortest
