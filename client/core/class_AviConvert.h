#pragma once
// TAviConvert: one record file into one AVI file, stream copy.
//
// The video stream is tagged by codec (H264, DIVX for MPEG-4, MJPG), the
// audio stream follows the header's format (PCM 8/16, A-law, mu-law; any
// other format gives a video-only file and a note). Frames are copied from
// the first video key frame on: video packets numbered from 0 at the
// header's frame rate (25 when it says 0), audio packets by their sample
// count. A picture size of 0 in the header is taken from the first key
// frame.
//
// The result is a file that plays or no file: a failed write, trailer or
// close removes the target. Cancel is looked at before every frame; a
// cancelled file keeps what was written, with its trailer, and plays.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace vz {

enum class TConvertResult : uint8_t { Ok, Cancelled, Failed };

class TAviConvert {
 public:
  // position and size of the source, in bytes.
  using TProgress = std::function<void(uint64_t position, uint64_t size)>;

  // cancel may be set by any thread; progress is called on the caller's
  // thread before every frame.
  TConvertResult Convert(const std::string& source, const std::string& target, const std::atomic<bool>& cancel,
                         const TProgress& progress = {});

  // Why the last conversion failed; empty after success.
  const std::string& Error() const { return error_; }
  // What was left out of the last conversion (an audio format it cannot
  // copy); empty when nothing was.
  const std::string& Note() const { return note_; }
  uint64_t VideoPackets() const { return video_; }
  uint64_t AudioSamples() const { return samples_; }

 private:
  TConvertResult Fail(std::string why);

  std::string error_;
  std::string note_;
  uint64_t video_ = 0;
  uint64_t samples_ = 0;
};

}  // namespace vz
