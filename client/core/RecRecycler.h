#pragma once
// The companion's retention pass: when a selected storage root's free space
// has fallen below MinFreeSize, the oldest recordings of that root are
// deleted, oldest day first, until MinDelSizeM has been freed.
//
// What may go: only regular files (never symbolic links, never followed)
// inside the root's "Rec/" and "Alm/" trees, whose real path still lies
// inside the real path of that tree; never a file being recorded (the
// recorder holds an exclusive flock on it: a file whose lock cannot be taken
// at once is left alone). Age is the start stamp in the file name
// ("yyyymmdd_hhnnss_c.av"), else the last write. Each deletion is logged,
// the index records of the file are marked invalid (the search then skips
// them), and folders left empty below "Rec/" and "Alm/" are removed.
//
// A dry run lists what would go and changes nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "StorageRoots.h"

struct TRecyclerConfig {
  int32_t MinFreeSize = 3000;  // MB
  int32_t MinDelSizeM = 3000;  // MB
  std::string Selected;        // slot letters, "CE"
  TStorageRoots Roots;
  std::string IndexFolder;     // "/"-ended "vzRecIdx/"
  bool DryRun = false;
  // Sizes of a root in bytes; null: statvfs.
  std::function<bool(const std::string& root, uint64_t& total, uint64_t& avail)> Space;
  // One line per deletion and per decision; null: the failure log.
  std::function<void(const std::string& line)> Log;
};

struct TRecycleResult {
  char Slot = 0;
  uint64_t FreeMB = 0;
  uint64_t FreedBytes = 0;
  std::vector<std::string> Deleted;  // full paths, in deletion order
};

// One pass over every selected, present root; one result per root looked at.
std::vector<TRecycleResult> RecycleOnce(const TRecyclerConfig& config);

// Marks the index records naming stored (a slot path "D:/Rec/...") invalid;
// looks in the day file of the name's start stamp first, then in every day
// file. The number of records marked.
int MarkIndexInvalid(const std::string& indexFolder, const std::string& stored);
