// Sound files are outside input: whatever the bytes, the parser either
// refuses them or hands back samples that lie inside the buffer in whole frames.
#include <cstddef>
#include <cstdint>
#include <string>

#include "WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::TWavClip clip;
  std::string error;
  if (vz::ParseWav(data, size, clip, error)) {
    const size_t frame = clip.FrameBytes();
    if (frame == 0 || clip.DataBytes == 0 || clip.DataBytes % frame != 0 || clip.DataOffset > size ||
        clip.DataBytes > size - clip.DataOffset) {
      __builtin_trap();
    }
    // Touch the first and last sample byte, so a sanitizer sees a bad range.
    volatile uint8_t first = data[clip.DataOffset];
    volatile uint8_t last = data[clip.DataOffset + clip.DataBytes - 1];
    (void)first;
    (void)last;
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
