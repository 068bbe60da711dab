#pragma once
// TRangeExport: the frames of one camera between two moments, across its
// record files, into one MP4 or MKV file by stream copy, with a SHA-256 sum
// file beside it, for handing recordings over as evidence.
//
// The range is [from, to) in seconds on the record files' clock (the frame
// time stamps). A picture can only start at a key frame, so the export
// begins at the key frame at or before `from`; the frames before `from` get
// negative times, so the file's time 0 is `from` itself and a player starts
// there. Audio before `from` is left out. The files of a camera may be
// given in any order (they are taken by their start time); a file that
// changes the video codec ends the export there, with a note.
//
// Like TAviConvert: no file at all rather than a broken one; cancel looked
// at before every frame, a cancelled export is finished and summed.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "class_AviConvert.h"

namespace vz {

enum class TRangeFormat : uint8_t { Mp4, Mkv };

struct TRangeCamera {
  std::string Name;  // shown to the operator; part of the target's name
  std::vector<std::string> Files;
};

struct TRangeResult {
  TConvertResult Result = TConvertResult::Failed;
  std::string Target;
  std::string SumFile;
  std::string Error;
  std::string Note;  // what was left out (audio the container cannot hold, a codec change)
  uint64_t VideoFrames = 0;
  uint64_t AudioFrames = 0;
};

class TRangeExport {
 public:
  // Bytes of the camera's files gone through so far, and in all.
  using TProgress = std::function<void(uint64_t done, uint64_t total)>;

  TRangeResult Export(const TRangeCamera& camera, int64_t from, int64_t to, TRangeFormat format,
                      const std::string& target, const std::atomic<bool>& cancel, const TProgress& progress = {});

  // One target per camera inside folder, "NAME_yyyymmdd_hhmmss_yyyymmdd_hhmmss.mp4",
  // flat and distinct (ExportTargets).
  static std::vector<std::string> Targets(const std::vector<TRangeCamera>& cameras, int64_t from, int64_t to,
                                          TRangeFormat format, const std::string& folder);
};

// The text of a record-clock second, "yyyymmdd_hhmmss" (for file names) or,
// readable, "yyyy-mm-dd hh:mm:ss".
std::string RecClockText(int64_t seconds, bool readable = false);

}  // namespace vz
