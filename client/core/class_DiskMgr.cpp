/*
 * Manages recording storage. The disk table is read and written through TDiskTable views over
 * mem_, which points at the shared block when it could be made and at private_ otherwise.
 * RefreshAndChoose reads the slot list under lock_, queries disk sizes without the lock, then
 * picks the current slot under lock_ again. RecordFolder and the worker, which runs every 10 s,
 * both go through this path. A recording's index record is appended when it starts, and its byte
 * position is handed back so RecordEnded can rewrite that same record.
 */
#include "class_DiskMgr.h"

#include <time.h>

#include <cstring>
#include <filesystem>

#include "LogWriter.h"
#include "RecIdx.h"

namespace fs = std::filesystem;
using vz::WriteLog;
using vz::WriteLogF;

namespace {

constexpr uint64_t kMB = 1024 * 1024;
// A recording of at most this many bytes is treated as empty when it ends: its file is deleted and
// its index record is marked invalid.
constexpr int64_t kEmptyFileBytes = 256;


double LocalDateTimeNowValue() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  localtime_r(&ts.tv_sec, &tm);
  // Gives the local time in days: the seconds are shifted by the zone offset, and the nanoseconds
  // are added as a fraction of a day (1e9 ns per second, 86400 s per day). For example, 500 ms
  // adds about 5.8e-6.
  return DateTimeOfLocal(ts.tv_sec + tm.tm_gmtoff) + static_cast<double>(ts.tv_nsec) / 1e9 / 86400.0;
}

// Whole MB, capped at the largest uint32_t value; 5 GiB gives 5120.
uint32_t ToMB(uint64_t bytes) { return bytes / kMB > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(bytes / kMB); }

}  // namespace

TDiskMgr::TDiskMgr(TOptions options) : options_(std::move(options)) {
  // If Create fails, mem_ keeps pointing at private_, so everything below works on a table the
  // companion cannot see.
  if (share_.Create(options_.ShareName, TDiskTable::kSize)) {
    mem_ = static_cast<uint8_t*>(share_.Memory());
  } else {
    WriteLogF("Storage: shared disk table %s could not be made; the companion will not see it",
              options_.ShareName.c_str());
  }
  Table().WriteSlotNames();
  std::string program = options_.ProgramFolder;
  if (!program.empty() && program.back() != '/') program += '/';
  indexFolder_ = program + "vzRecIdx/";
  legacyIndex_ = program + "rec.idx";
  std::error_code ec;
  // The error_code overload reports failure instead of throwing; a folder that already exists is
  // not an error.
  fs::create_directories(indexFolder_, ec);
  if (ec) WriteLogF("Storage: index folder %s could not be made: %s", indexFolder_.c_str(), ec.message().c_str());
  MigrateLegacy(program);
}

TDiskMgr::~TDiskMgr() { StopWorker(); }

void TDiskMgr::MigrateLegacy(const std::string& programFolder) {
  const fs::path old = fs::path(programFolder) / "Idx";
  std::error_code ec;
  if (programFolder.empty() || !fs::is_directory(old, ec)) return;
  // With skip_existing, a file already present in vzRecIdx keeps its contents and is not
  // overwritten; its old copy is still removed along with the folder.
  fs::copy(old, indexFolder_, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
  if (ec) {
    // Keep the old folder: nothing is deleted that was not copied.
    WriteLogF("Storage: legacy index folder %s not copied: %s", old.c_str(), ec.message().c_str());
    return;
  }
  // A failed removal is not logged; the folder left behind is copied again at the next creation,
  // and skip_existing leaves the files already moved untouched.
  fs::remove_all(old, ec);
}

double TDiskMgr::Now() const { return options_.Now ? options_.Now() : LocalDateTimeNowValue(); }

void TDiskMgr::ApplySettings(int32_t minFreeSize, int32_t minDelSizeM, const std::string& recDisk,
                             const TStorageRoots& roots) {
  std::lock_guard<std::mutex> g(lock_);
  TDiskTable t = Table();
  t.WriteSlotNames();
  t.SetMinFreeSize(minFreeSize);
  t.SetMinDelSizeM(minDelSizeM);
  // recDisk lists slot letters such as "CE".
  t.SelectFromLetters(recDisk.c_str());
  // No new choice is made here; the new roots take effect at the next RefreshAndChoose, from the
  // worker or RecordFolder.
  roots_ = roots;
}

TStorageRoots TDiskMgr::Roots() const {
  std::lock_guard<std::mutex> g(lock_);
  return roots_;
}

void TDiskMgr::SetRoots(const TStorageRoots& roots) {
  std::lock_guard<std::mutex> g(lock_);
  roots_ = roots;
}

std::string TDiskMgr::SelectedLetters() const {
  char letters[TDiskTable::kSlotCount + 1];
  Table().SelectedLetters(letters);
  return letters;
}

void TDiskMgr::CopyTable(uint8_t out[TDiskTable::kSize]) const {
  std::lock_guard<std::mutex> g(lock_);
  const TDiskTable from = Table();
  // Word by word, so a concurrent writer is never seen half-done.
  for (size_t off = 0; off < TDiskTable::kSize; off += 4) {
    uint32_t w;
    std::memcpy(&w, from.Bytes() + off, 4);
    std::memcpy(out + off, &w, 4);
  }
}

void TDiskMgr::TakeTable(const uint8_t in[TDiskTable::kSize]) {
  alignas(4) uint8_t copy[TDiskTable::kSize];
  // The caller's bytes are copied into an aligned local buffer before a table view is made of
  // them, so the source need not be aligned.
  std::memcpy(copy, in, sizeof copy);
  const TDiskTable from(copy);
  {
    std::lock_guard<std::mutex> g(lock_);
    TDiskTable t = Table();
    t.SetMinFreeSize(from.MinFreeSize());
    t.SetMinDelSizeM(from.MinDelSizeM());
    for (int i = 0; i < TDiskTable::kSlotCount; ++i) t.SetSelected(i, from.Selected(i));
    // With no current slot, the next choice takes the first usable slot in C..Z order instead of
    // keeping the previous one.
    t.SetCurrentSlot(-1);
  }
  // Called after the block ends because RefreshAndChoose takes lock_ itself.
  RefreshAndChoose(true);
}

int TDiskMgr::CurrentSlot() const {
  std::lock_guard<std::mutex> g(lock_);
  return Table().CurrentSlot();
}

bool TDiskMgr::RefreshAndChoose(bool selectedOnly) {
  TStorageRoots roots;
  std::vector<int> slots;
  {
    std::lock_guard<std::mutex> g(lock_);
    roots = roots_;
    const TDiskTable t = Table();
    // With selectedOnly false, every slot's sizes are refreshed, not only the selected ones.
    for (int i = 0; i < TDiskTable::kSlotCount; ++i)
      if (!selectedOnly || t.Selected(i)) slots.push_back(i);
  }
  // The disks are asked outside the lock: a slow root never holds up a record callback.
  std::vector<uint8_t> present(slots.size(), 0);
  std::vector<uint64_t> total(slots.size(), 0), avail(slots.size(), 0);
  for (size_t k = 0; k < slots.size(); ++k) {
    const std::string& root = roots.Root(slots[k]);
    if (!TStorageRoots::Present(root)) continue;
    const bool ok = options_.Space ? options_.Space(root, total[k], avail[k]) : TStorageRoots::Space(root, total[k], avail[k]);
    present[k] = ok ? 1 : 0;
    // A root whose sizes cannot be read counts as absent, with both sizes set to 0.
    if (!ok) total[k] = avail[k] = 0;
  }
  std::lock_guard<std::mutex> g(lock_);
  return ChooseLocked(slots, present, total, avail);
}

bool TDiskMgr::ChooseLocked(const std::vector<int>& refreshed, const std::vector<uint8_t>& present,
                            const std::vector<uint64_t>& total, const std::vector<uint64_t>& avail) {
  TDiskTable t = Table();
  std::vector<uint8_t> usable(TDiskTable::kSlotCount, 0);
  for (size_t k = 0; k < refreshed.size(); ++k) {
    const int slot = refreshed[k];
    // A missing root keeps its selection: it is taken again when it comes back.
    t.SetSizes(slot, ToMB(total[k]), ToMB(avail[k]));
  }
  const int64_t minFree = t.MinFreeSize();
  for (size_t k = 0; k < refreshed.size(); ++k) {
    const int slot = refreshed[k];
    // Example: 500000 MB total and MinFreeSize 2000 give max(2000, 5000) = 5000, so the free size
    // must be above 5000 MB.
    const int64_t threshold = std::max<int64_t>(minFree, t.TotalMB(slot) / 100);
    usable[static_cast<size_t>(slot)] = present[k] != 0 && t.Selected(slot) && t.FreeMB(slot) > threshold;
  }
  const int current = t.CurrentSlot();
  bool changed = false;
  int now = current;
  // A current slot that is still usable stays. Otherwise the lowest usable slot is taken, or -1
  // when none is; changed is true in that branch even when the slot goes from -1 to -1.
  if (current < 0 || !usable[static_cast<size_t>(current)]) {
    now = -1;
    for (int i = 0; i < TDiskTable::kSlotCount && now < 0; ++i)
      if (usable[static_cast<size_t>(i)]) now = i;
    t.SetCurrentSlot(now);
    changed = true;
  }
  const bool none = now < 0;
  // The first choice logs only when no slot is usable; after that, a line is written only when the
  // no-disk state flips.
  if (!choseOnce_ || none != noDisk_.load()) {
    if (none) {
      WriteLog("Storage: no usable storage root; recording stops until one is back");
    } else if (choseOnce_) {
      WriteLogF("Storage: recording resumes on slot %c (%s)", TDiskTable::Letter(now), roots_.Root(now).c_str());
    }
    noDisk_.store(none);
  }
  choseOnce_ = true;
  return changed;
}

std::string TDiskMgr::RecordFolder() {
  // The choice and this read take the lock separately, so the slot read here is whatever is
  // current at this moment.
  RefreshAndChoose(true);
  std::lock_guard<std::mutex> g(lock_);
  const int slot = Table().CurrentSlot();
  if (slot < 0 || roots_.Root(slot).empty()) return {};
  const std::string& root = roots_.Root(slot);
  // Root "/" gives "/Rec/"; root "/mnt/a" gives "/mnt/a/Rec/".
  return (root == "/" ? root : root + "/") + "Rec/";
}

bool TDiskMgr::FillRecordFolder(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  // Emptied first, so every later failure leaves the caller's buffer holding "".
  buffer[0] = 0;
  const std::string folder = RecordFolder();
  if (folder.empty()) return false;
  // There must be room for the terminator: a 10-character folder needs a size of at least 11.
  if (folder.size() >= size) {
    WriteLogF("Storage: record folder %s does not fit %zu bytes; choose a shorter storage root", folder.c_str(),
              size);
    return false;
  }
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return true;
}

bool TDiskMgr::MakeRecord(const std::string& devIP, int32_t port, int32_t chl, int32_t kind, double start,
                          const std::string& path, TRecIdx& out) const {
  std::string stored;
  {
    std::lock_guard<std::mutex> g(lock_);
    // The stored path is relative to its root; it is empty when the file lies under no root.
    stored = roots_.ToStored(path);
  }
  // out is filled in before the checks, so it holds the values even when the answer is false.
  out = TRecIdx{};
  out.DevIP = devIP;
  out.Port = port;
  out.Path = stored;
  out.Start = start;
  out.Chl = static_cast<uint8_t>(chl);
  out.Kind = static_cast<uint8_t>(kind);
  if (stored.empty()) {
    WriteLogF("Storage: recording %s lies under no storage root; not indexed", path.c_str());
    return false;
  }
  // Each text must be shorter than its index field, and chl must fit in one byte.
  if (devIP.size() >= kRecIdxIPBytes || stored.size() >= kRecIdxPathBytes || chl < 0 || chl > 255) {
    WriteLogF("Storage: recording %s of %s does not fit an index record", path.c_str(), devIP.c_str());
    return false;
  }
  return true;
}

bool TDiskMgr::RecordStarted(const std::string& devIP, int32_t port, int32_t chl, int32_t kind, double start,
                             const std::string& path, uint32_t& pos) {
  // pos stays 0 on every failure.
  pos = 0;
  if (path.empty()) return false;
  TRecIdx rec;
  if (!MakeRecord(devIP, port, chl, kind, start, path, rec)) return false;
  uint64_t at = 0;
  // The day file is named after the start time, and a position beyond 32 bits cannot be handed
  // back, so it counts as a failure.
  if (!AppendRecIdx(indexFolder_ + RecIdxDayName(start), rec, at) || at > 0xffffffffu) {
    WriteLogF("Storage: index record for %s not written", path.c_str());
    return false;
  }
  pos = static_cast<uint32_t>(at);
  return true;
}

bool TDiskMgr::RecordEnded(const std::string& devIP, int32_t port, int32_t chl, int32_t kind, double start,
                           double end, int64_t size, const std::string& path, uint32_t pos) {
  if (path.empty()) return false;
  TRecIdx rec;
  if (!MakeRecord(devIP, port, chl, kind, start, path, rec)) return false;
  rec.End = end;
  // Clamped to 0..0xffffffff.
  rec.Size = size < 0 ? 0 : size > 0xffffffffLL ? 0xffffffffu : static_cast<uint32_t>(size);
  // MakeRecord took only a file below a storage root: only such a file is deleted here.
  std::error_code ec;
  if (size <= kEmptyFileBytes) {
    rec.Invalid = 1;
    fs::remove(path, ec);
  }
  bool deleteOnly = false;
  // The check given to RewriteRecIdx matches the stored record only when device, port, path,
  // start, channel and kind all equal this one's. A stored record already marked invalid for the
  // same path is refused and sets deleteOnly.
  const bool written = RewriteRecIdx(indexFolder_ + RecIdxDayName(start), pos, rec, [&](const TRecIdx& stored) {
    if (stored.Invalid == 1 && stored.Path == rec.Path) {
      deleteOnly = true;
      return false;
    }
    return stored.DevIP == rec.DevIP && stored.Path == rec.Path && stored.Start == rec.Start &&
           stored.Chl == rec.Chl && stored.Kind == rec.Kind && stored.Port == rec.Port;
  });
  // In that case the file is deleted even when it is larger than kEmptyFileBytes.
  if (deleteOnly) fs::remove(path, ec);
  return written;
}

std::vector<TRecSearchResult> TDiskMgr::Search(const TRecSearchQuery& query) const {
  // The roots are copied under the lock, so the search itself runs without holding it.
  const TStorageRoots roots = Roots();
  return SearchRecIdx(indexFolder_, legacyIndex_, query,
                      [&roots](const std::string& stored) { return roots.Resolve(stored); }, Now());
}

bool TDiskMgr::StartWorker() {
  // Starting twice answers false; stop_ is cleared under workerLock_ before the thread exists.
  if (worker_.joinable()) return false;
  {
    std::lock_guard<std::mutex> g(workerLock_);
    stop_ = false;
  }
  worker_ = std::thread([this] { WorkerLoop(); });
  return true;
}

bool TDiskMgr::StopWorker() {
  if (!worker_.joinable()) return false;
  {
    std::lock_guard<std::mutex> g(workerLock_);
    stop_ = true;
  }
  // stop_ is set under the lock before the notify, so a waiting wait_for sees it and returns at
  // once.
  workerWake_.notify_all();
  worker_.join();
  return true;
}

void TDiskMgr::WorkerLoop() {
  std::unique_lock<std::mutex> g(workerLock_);
  while (!stop_) {
    // workerLock_ is released during the refresh so StopWorker can set stop_ meanwhile. The first
    // refresh runs as soon as the worker starts.
    g.unlock();
    RefreshAndChoose(true);
    g.lock();
    workerWake_.wait_for(g, std::chrono::seconds(10), [this] { return stop_; });
  }
}
