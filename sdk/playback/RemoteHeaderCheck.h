#pragma once
// Checks the record file header a device sends when a remote recording is
// opened, before anything is set up from it: the header is the device's
// word and its sizes and audio format would otherwise size the decoder,
// the renderer's image and the sound device. Values outside what a
// recorder writes are refused with a reason; the playback then shows no
// picture (video) or plays no sound (audio) instead of trusting them.
#include <cstdint>
#include <string>

#include "RecFileFormat.h"
#include "WaveFormat.h"

namespace vz {

constexpr int32_t kRemoteMinSide = 16;
constexpr int32_t kRemoteMaxSide = 4096;

struct TRemoteMedia {
  bool VideoOk = false;
  int32_t Width = 0, Height = 0, Codec = 0;
  std::string VideoProblem;  // empty when VideoOk
  bool AudioOk = false;  // false also for a file without sound
  TWaveFormat Audio{};  // PCM, the derived fields recomputed from the three values
  std::string AudioProblem;  // empty when there is no sound or it is fine
};

// Picture: each side 16 ... 4096, codec 0 (MPEG-4), 1 (Motion JPEG) or
// 2 (H.264). Sound (present when samples per second or bits per sample are
// nonzero): 1 or 2 channels (0 counts as 1), 8,000 ... 48,000 samples per
// second, 8 or 16 bits; block alignment and bytes per second as recorded
// must agree with those, else the sound is refused too.
TRemoteMedia CheckRemoteHeader(const TRecFileHeader& header);

}  // namespace vz
