#pragma once
// TDiskMgr: decides on which storage root the recorder writes, keeps the
// daily index of every recording file and publishes the recording-disk table
// (TDiskTable) in the shared block "/ts_RecDiskPkt" for the companion
// manager, which deletes old recordings when a root runs short.
//
// Slots and roots. The table's slots C..Z stand for storage roots
// (TStorageRoots). A root counts only while its ".vzroot" marker is present;
// a missing one is not usable but stays selected, so a root that was only
// unmounted for a while is taken again when it comes back.
//
// Disk choice (RefreshAndChoose): sizes from the space function (statvfs),
// in MB; a slot is usable when it is selected, present and its free size is
// above the larger of MinFreeSize and total/100. A usable current slot stays;
// otherwise the first usable slot in C..Z order becomes current (none when
// there is none). The worker repeats this every 10 s for the selected slots.
//
// No disk. While no slot is usable the record folder is "" (the recorder's
// start fails; nothing is written to the system disk or the current folder)
// and NoDisk() is true; each change of that state is logged once, and the
// console clears the players' folders and shows it (TRecScheduler).
//
// Index. The index folder is the program folder's "vzRecIdx/" (a root may be
// unmounted; the index must not vanish with it). Its files are named after
// the day a recording started (RecIdx.h); records name files relative to
// their slot. A legacy "Idx/" folder of the program folder is moved into it
// at creation; a legacy "rec.idx" there is searched, never written.
//
// Threads. lock_ guards roots_, the choice and every write of the current
// slot, by the worker, the record callbacks (SDK threads) and the GUI thread
// alike; the space function runs outside it. Index files are locked per
// operation with flock (RecIdx.h). The shared block's fields are single
// atomic words; other fields of the table are written only under lock_.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DiskTable.h"
#include "RecIdxSearch.h"
#include "ShareMem.h"
#include "StorageRoots.h"

class TDiskMgr {
 public:
  static constexpr const char* kShareName = "/ts_RecDiskPkt";
  // Sizes of a root in bytes; false when they cannot be read.
  using TSpaceFn = std::function<bool(const std::string& root, uint64_t& total, uint64_t& avail)>;

  struct TOptions {
    std::string ProgramFolder;  // "/"-ended: vzRecIdx/, Idx/, rec.idx
    std::string ShareName = kShareName;
    TSpaceFn Space;                 // null: statvfs
    std::function<double()> Now;    // local date-time; null: the clock
  };

  explicit TDiskMgr(TOptions options);
  ~TDiskMgr();  // stops the worker
  TDiskMgr(const TDiskMgr&) = delete;
  TDiskMgr& operator=(const TDiskMgr&) = delete;

  // False when the shared block could not be made (a private table is used).
  bool Shared() const { return share_.Memory() != nullptr; }
  const std::string& IndexFolder() const { return indexFolder_; }
  const std::string& LegacyIndexFile() const { return legacyIndex_; }

  // Settings: thresholds, selected slots ("CE"), roots. The slot names are
  // written at the same time.
  void ApplySettings(int32_t minFreeSize, int32_t minDelSizeM, const std::string& recDisk,
                     const TStorageRoots& roots);
  TStorageRoots Roots() const;
  void SetRoots(const TStorageRoots& roots);
  // Selected slots as letters, in slot order.
  std::string SelectedLetters() const;

  // A copy of the table, and taking one back (the record configuration
  // dialog edits a copy): thresholds and selection are taken, the current slot
  // is cleared and chosen again.
  void CopyTable(uint8_t out[TDiskTable::kSize]) const;
  void TakeTable(const uint8_t in[TDiskTable::kSize]);
  int CurrentSlot() const;

  bool StartWorker();
  bool StopWorker();
  // True when the current slot changed.
  bool RefreshAndChoose(bool selectedOnly);
  bool NoDisk() const { return noDisk_.load(); }

  // Chooses again and answers the current root + "/Rec/"; "" when no slot
  // is usable.
  std::string RecordFolder();
  // The record folder into a caller's buffer of size bytes (NUL-terminated).
  // False, with the buffer empty, when there is none or it does not fit.
  bool FillRecordFolder(char* buffer, size_t size);

  // The three record reports. pos is the record's byte position in its day's
  // index file, handed back at the end.
  bool RecordStarted(const std::string& devIP, int32_t port, int32_t chl, int32_t kind, double start,
                     const std::string& path, uint32_t& pos);
  bool RecordEnded(const std::string& devIP, int32_t port, int32_t chl, int32_t kind, double start, double end,
                   int64_t size, const std::string& path, uint32_t pos);

  std::vector<TRecSearchResult> Search(const TRecSearchQuery& query) const;

 private:
  TDiskTable Table() const { return TDiskTable(mem_); }
  void MigrateLegacy(const std::string& programFolder);
  bool ChooseLocked(const std::vector<int>& refreshed, const std::vector<uint8_t>& present,
                    const std::vector<uint64_t>& total, const std::vector<uint64_t>& avail);
  bool MakeRecord(const std::string& devIP, int32_t port, int32_t chl, int32_t kind, double start,
                  const std::string& path, struct TRecIdx& out) const;
  void WorkerLoop();
  double Now() const;

  const TOptions options_;
  std::string indexFolder_;
  std::string legacyIndex_;
  TShareMem share_;
  alignas(4) uint8_t private_[TDiskTable::kSize] = {};
  uint8_t* mem_ = private_;  // the shared block or private_; set at creation

  mutable std::mutex lock_;
  TStorageRoots roots_;  // guarded by lock_
  std::atomic<bool> noDisk_{false};
  bool choseOnce_ = false;     // guarded by lock_

  std::mutex workerLock_;
  std::condition_variable workerWake_;
  bool stop_ = false;  // guarded by workerLock_
  std::thread worker_;  // started and joined by the owner's thread
};
