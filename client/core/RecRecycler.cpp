/*
 * Frees space on selected storage roots by deleting the oldest recorder files and marking their
 * index records invalid. For each slot whose free megabytes are below MinFreeSize, RecycleOnce
 * gathers regular files of the Rec and Alm trees through Collect and sorts them by a fixed-width
 * age key. It then deletes them in that order until MinDelSizeM megabytes are counted, skipping
 * any file whose exclusive lock is held elsewhere. After each real deletion it passes the slot
 * path to MarkIndexInvalid and prunes folders left empty below the tree. MarkIndexInvalid tries
 * the day file named by the file's stamp before scanning every .idx file.
 */
#include "RecRecycler.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "DiskTable.h"
#include "LogWriter.h"
#include "RecIdx.h"

namespace fs = std::filesystem;

namespace {

// Bytes per megabyte: FreeMB is avail / kMB, truncated, and the delete target is MinDelSizeM *
// kMB.
constexpr uint64_t kMB = 1024 * 1024;

struct TCandidate {
  std::string Key;  // sortable age: "yyyymmdd_hhnnss" or "~" + last write
  std::string Path;
  // Size from lstat at collection time; it is what FreedBytes counts on deletion, not a size read
  // again later.
  uint64_t Size = 0;
};


// True when n decimal digits start at from; a string too short for them gives false, not an
// out-of-range read.
bool Digits(const std::string& s, size_t from, size_t n) {
  if (s.size() < from + n) return false;
  for (size_t i = from; i < from + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// "yyyymmdd_hhnnss" of a recorder's file name, "" when it is not one.
std::string StampOf(const std::string& name) {
  // The name must be at least 16 characters, so a name that is exactly the 15 stamp characters
  // gives "", and "yyyymmdd_hhnnss_c.av" gives its first 15.
  if (!Digits(name, 0, 8) || name.size() < 16 || name[8] != '_' || !Digits(name, 9, 6)) return {};
  return name.substr(0, 15);
}

// Compares whole path elements, so "/ab" is not inside "/a"; a path equal to the folder gives
// false because nothing follows it, making this a strict containment test.
bool Inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    if (p == path.end() || *p != *f) return false;
  return p != path.end();
}

// The tree's real path is taken first; a missing tree gives an error and adds nothing, and any
// iterator error ends the walk.
void Collect(const fs::path& tree, std::vector<TCandidate>& out) {
  std::error_code ec;
  const fs::path real = fs::canonical(tree, ec);
  if (ec) return;
  for (fs::recursive_directory_iterator it(tree, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    struct stat st {};
    // lstat reports a symbolic link as a link, not a regular file, so links are skipped rather
    // than followed to their targets.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::error_code rec;
    const fs::path realFile = fs::canonical(it->path(), rec);
    // canonical resolves any links in parent folders; a file whose real path leaves the tree's
    // real path is dropped.
    if (rec || !Inside(realFile, real)) continue;
    TCandidate c;
    // The real path is stored, so it can later be opened and made relative to the root's real
    // path.
    c.Path = realFile.string();
    c.Size = static_cast<uint64_t>(st.st_size);
    const std::string stamp = StampOf(it->path().filename().string());
    if (!stamp.empty()) {
      c.Key = stamp;
    } else {
      // A file without a stamp ages by its last write, in the same form.
      char text[32];
      struct tm tm {};
      // The last write is formatted in local time with the same width as a stamp, so stamped and
      // unstamped files sort together.
      const time_t t = st.st_mtime;
      localtime_r(&t, &tm);
      std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                    tm.tm_hour, tm.tm_min, tm.tm_sec);
      c.Key = text;
    }
    out.push_back(std::move(c));
  }
}

// Removes folders left empty from path's folder up to (not including) stop.
void RemoveEmptyParents(fs::path folder, const fs::path& stop) {
  std::error_code ec;
  // Stops below stop itself, because Inside is false for equal paths, and at the first folder that
  // is not empty or cannot be removed.
  while (Inside(folder, stop)) {
    if (!fs::is_empty(folder, ec) || ec) return;
    if (!fs::remove(folder, ec) || ec) return;
    folder = folder.parent_path();
  }
}

// Marks every still-valid record whose path equals stored in one index file; true when at least
// one rewrite reports success.
bool MarkInFile(const std::string& file, const std::string& stored) {
  bool marked = false;
  for (const TRecIdxAt& at : ReadAllRecIdx(file)) {
    if (at.Rec.Path != stored || at.Rec.Invalid != 0) continue;
    TRecIdx rec = at.Rec;
    rec.Invalid = 1;
    // The call comes before || marked so the rewrite runs on every match even after an earlier one
    // succeeded.
    marked = RewriteRecIdx(file, at.Pos, rec, [&](const TRecIdx& now) { return now.Path == stored; }) || marked;
  }
  return marked;
}

}  // namespace

// Counts index files in which something was marked, not records: a hit in the stamp's day file
// returns 1 without scanning the rest.
int MarkIndexInvalid(const std::string& indexFolder, const std::string& stored) {
  int marked = 0;
  const std::string stamp = StampOf(fs::path(stored).filename().string());
  std::string first;
  if (!stamp.empty()) {
    // The first 8 stamp characters name the day file; indexFolder is concatenated directly, so it
    // must end with "/".
    first = stamp.substr(0, 8) + ".idx";
    if (MarkInFile(indexFolder + first, stored)) ++marked;
  }
  if (marked > 0) return marked;
  std::error_code ec;
  for (fs::directory_iterator it(indexFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The day file already tried is skipped, as is any name not ending in ".idx".
    if (name == first || name.size() < 4 || name.compare(name.size() - 4, 4, ".idx") != 0) continue;
    if (MarkInFile(it->path().string(), stored)) ++marked;
  }
  return marked;
}

// Roots with an unknown letter, an absent root, a failed space query or a root whose real path
// cannot be found give no result entry.
std::vector<TRecycleResult> RecycleOnce(const TRecyclerConfig& config) {
  const auto log = [&](const std::string& line) {
    if (config.Log) {
      config.Log(line);
    } else {
      vz::WriteLog(line);
    }
  };
  std::vector<TRecycleResult> results;
  for (const char letter : config.Selected) {
    const int slot = TDiskTable::SlotOf(letter);
    if (slot < 0) continue;
    const std::string& root = config.Roots.Root(slot);
    if (!TStorageRoots::Present(root)) continue;
    TRecycleResult result;
    result.Slot = TDiskTable::Letter(slot);
    uint64_t total = 0, avail = 0;
    if (!(config.Space ? config.Space(root, total, avail) : TStorageRoots::Space(root, total, avail))) continue;
    result.FreeMB = avail / kMB;
    // A negative MinFreeSize is clamped to 0, and then every root passes this test, so nothing is
    // deleted.
    if (result.FreeMB >= static_cast<uint64_t>(std::max(config.MinFreeSize, 0))) {
      results.push_back(std::move(result));
      continue;
    }
    // Example: MinDelSizeM 3000 gives 3000 * 1,048,576 = 3,145,728,000 bytes to free.
    const uint64_t target = static_cast<uint64_t>(std::max(config.MinDelSizeM, 0)) * kMB;
    std::vector<TCandidate> files;
    for (const char* tree : {"Rec", "Alm"}) Collect(fs::path(root) / tree, files);
    // A stable sort keeps collection order (Rec before Alm, directory order) among files with
    // equal keys.
    std::stable_sort(files.begin(), files.end(), [](const TCandidate& a, const TCandidate& b) { return a.Key < b.Key; });
    std::error_code ec;
    const fs::path realRoot = fs::canonical(root, ec);
    if (ec) continue;
    log("Recycle " + std::string(1, result.Slot) + ": " + root + " has " + std::to_string(result.FreeMB) +
        " MB free, below " + std::to_string(config.MinFreeSize) + " MB; freeing " + std::to_string(config.MinDelSizeM) +
        " MB" + (config.DryRun ? " (dry run)" : ""));
    for (const TCandidate& c : files) {
      // Checked before each file, so the last deletion can overshoot the target by up to that
      // file's size.
      if (result.FreedBytes >= target) break;
      // The recorder holds its file's lock: a file we cannot lock at once is being written.
      const int fd = ::open(c.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) continue;
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        log("Recycle: " + c.Path + " is being recorded; kept");
        continue;
      }
      // A dry run counts the file as gone, so FreedBytes and Deleted show what a real run would
      // have removed.
      bool gone = config.DryRun;
      if (!config.DryRun) gone = ::unlink(c.Path.c_str()) == 0;
      ::close(fd);
      if (!gone) {
        log("Recycle: " + c.Path + " could not be deleted");
        continue;
      }
      result.FreedBytes += c.Size;
      result.Deleted.push_back(c.Path);
      log(std::string(config.DryRun ? "Recycle: would delete " : "Recycle: deleted ") + c.Path + " (" +
          std::to_string(c.Size) + " bytes)");
      // A dry run leaves the index and the folders as they are.
      if (config.DryRun) continue;
      const fs::path rel = fs::path(c.Path).lexically_relative(realRoot);
      // The stored form is the slot letter, ":/", then the path relative to the root's real path,
      // such as "C:/Rec/...".
      MarkIndexInvalid(config.IndexFolder, std::string{result.Slot, ':', '/'} + rel.string());
      // The first element of the relative path is the tree ("Rec" or "Alm"), so pruning never
      // removes the tree itself.
      const fs::path tree = realRoot / *rel.begin();
      RemoveEmptyParents(fs::path(c.Path).parent_path(), tree);
    }
    results.push_back(std::move(result));
  }
  return results;
}
