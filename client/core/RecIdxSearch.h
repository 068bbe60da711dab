#pragma once
// The index search: the recordings of a device channel (or of every device)
// between two date-times, newest first, at most MaxCount.
//
// Rules, per index file "yyyymmdd.idx" of the index folder, visited from the
// newest day to the oldest (names sorted explicitly, not in directory order),
// and per record from the last to the first:
//  - files whose day lies outside the days of From..To are not read; a
//    record starting on a day outside them ends the file;
//  - skipped: a kind outside 1..2 (not a record), a record marked invalid
//    (its file was deleted), one starting before From or after To, one ending on the day
//    of To later than To, with a device given another address or channel,
//    another port when both ports are positive, another kind, a file that no
//    longer exists, a stored size of 256 or less whose file on disk is
//    below 257 bytes, a file already listed;
//  - a record without an end that started at least 0.042 days ago gets the
//    end start + (last write - creation of its file), or the file's last write
//    when the file system keeps no creation time; a newer one keeps end 0.
// When fewer than MaxCount were found and the legacy index file exists, its
// records follow with the same rules, except that address and channel must
// always match and records ending after To are skipped.
//
// The stored path is relative to its storage slot; Resolve turns it into the
// file's full path ("" when its root is not present: the file does not exist).
// Reads take each file's shared lock, so a record being written is never
// seen half-written. Any thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TRecSearchQuery {
  std::string DevIP;  // "" = every device
  int32_t Chl = 0;
  int32_t Port = 0;
  int32_t Kind = 1;  // 1 normal, 2 alarm
  double From = 0;   // date-times, local
  double To = 0;
  size_t MaxCount = 100;
};

struct TRecSearchResult {
  std::string Path;     // full path
  uint8_t Chl = 0;
  uint8_t Kind = 0;
  uint32_t Start = 0;   // seconds since 1970, local time
  uint32_t End = 0;     // same; 0 when unknown
  uint32_t Size = 0;    // bytes
};

using TRecPathResolver = std::function<std::string(const std::string& stored)>;

std::vector<TRecSearchResult> SearchRecIdx(const std::string& indexFolder, const std::string& legacyFile,
                                           const TRecSearchQuery& query, const TRecPathResolver& resolve,
                                           double now);
