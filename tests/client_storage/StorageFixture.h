#pragma once
// Shared pieces of the storage tests: date-times from civil values, storage
// roots in a temporary folder with fake sizes, a manager on its own shared
// block name.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "TestEnv.h"
#include "class_DiskMgr.h"

namespace stortest {

// Local date-time of a civil time (no time zone involved: the index stores local time).
double DT(int y, int m, int d, int h = 0, int mi = 0, int s = 0);

// Fake root sizes in MB, keyed by root folder; a root not listed has no sizes.
class TFakeSpace {
 public:
  void Set(const std::string& root, uint64_t totalMB, uint64_t freeMB);
  TDiskMgr::TSpaceFn Fn();

 private:
  std::mutex lock_;
  std::map<std::string, std::pair<uint64_t, uint64_t>> sizes_;  // guarded by lock_
};

class StorageTest : public ::testing::Test {
 protected:
  StorageTest();
  // Root folder of a slot letter below the test folder, marked when asked.
  std::string MakeRoot(char letter, bool mark = true);
  // A manager over the program folder with the fake sizes and clock.
  std::unique_ptr<TDiskMgr> MakeMgr();
  // Root D (marked, 50000 of 100000 MB free) and a manager recording on it.
  std::unique_ptr<TDiskMgr> MakeMgrOnD(std::string& root);
  // Writes a file of size bytes (folders made).
  static void WriteFile(const std::string& path, size_t size);

  vztest::TempDir dir_;
  std::string program_;
  std::string shareName_;
  TFakeSpace space_;
  double now_ = 0;
  TStorageRoots roots_;
};

}  // namespace stortest
