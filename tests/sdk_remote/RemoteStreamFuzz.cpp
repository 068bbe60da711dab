// Arbitrary bytes as a device's remote stream. The first byte chooses how
// the rest is cut into reads; every unit handed on must be a whole video or
// audio unit inside the reader's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "class_RemoteStreamReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] * 37u;
  ++data;
  --size;
  vz::TRemoteStreamReader reader;
  for (size_t at = 0; at < size; at += piece) {
    const size_t n = size - at < piece ? size - at : piece;
    reader.Feed(data + at, n, [](const uint8_t* unit, size_t bytes) {
      uint32_t marker = 0, length = 0;
      std::memcpy(&marker, unit, 4);
      std::memcpy(&length, unit + 4, 4);
      if (marker != vz::kMarkerVideo && marker != vz::kMarkerAudio) std::abort();
      if (length > vz::rrec::kMaxUnitLength || bytes != length + 8u) std::abort();
      volatile uint8_t last = unit[bytes - 1];
      (void)last;
    });
  }
  return 0;
}
