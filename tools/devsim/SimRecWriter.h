#pragma once
// The device's own recorder: writes record files ("av") from the encoded
// loops its stream connections send, byte by byte from the protocol's
// layout (SimLayout.h), sharing nothing with the SDK's recorder, so the
// SDK's remote playback reads files it did not write itself.
//
// A file: the 256-byte header (start and end time, length, the channel's
// video and audio records), then the video frames of `seconds` seconds at
// the loop's rate with a tone block after every few frames, each frame's
// stream-type field holding the back-link to the key frame before it (a key
// frame's to the previous key frame, the first key frame's to itself). A
// file still being recorded has length 0 and end time 0 in its header.
#include <cstdint>
#include <string>
#include <vector>

#include "SimEncoder.h"

namespace vzsim {

struct SimRecording {
  std::string name;    // the path on the device ("/mnt/rec/20240102_130405_0.av")
  uint32_t start = 0;  // device-local seconds
  uint32_t end = 0;    // 0 while still recording
  uint32_t size = 0;   // file bytes
};

struct SimRecordingPlan {
  uint32_t start = 0;
  int seconds = 2;
  bool stillRecording = false;
  std::vector<uint8_t> videoRecord;  // the channel's 148-byte video record
  std::vector<uint8_t> audioRecord;  // the channel's 48-byte audio record
};

class SimRecWriter {
 public:
  // Writes `path` (folders created). False with `error` when it cannot.
  static bool Write(const std::string& path, const SimLoop& loop, const SimRecordingPlan& plan,
                    SimRecording* out, std::string* error);
  // The device path of a recording started at `start`: /mnt/rec/yyyymmdd_hhmmss_0.av.
  static std::string NameFor(uint32_t start);
};

}  // namespace vzsim
