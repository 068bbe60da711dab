/*
 * Validates a RIFF/WAVE byte buffer and fills a TWavClip with its format and the place of its
 * sample bytes, without copying them. ParseWav walks the chunks behind the 12-byte RIFF head. It
 * hands the first "fmt " chunk to ReadFormat, records the first "data" chunk, and stops once it
 * has both or when a chunk would run past the buffer. The clip is reset first. On failure it may
 * still hold format fields, but DataOffset and DataBytes are only set on success.
 */
#include "WavFile.h"

#include <algorithm>

namespace vz {
namespace {

constexpr size_t kRiffHead = 12;   // "RIFF", size, "WAVE"
constexpr size_t kChunkHead = 8;   // id, size
constexpr size_t kFmtMin = 16;     // the PCM format record
constexpr size_t kFmtExtensible = 40;
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;

// Little-endian reads byte by byte, so neither the host's byte order nor the pointer's alignment
// matters; the caller must have 2 or 4 bytes readable.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// Only the four id bytes are compared; the literal's terminating zero is never looked at.
bool IdIs(const uint8_t* p, const char (&id)[5]) {
  return p[0] == id[0] && p[1] == id[1] && p[2] == id[2] && p[3] == id[3];
}

bool ReadFormat(const uint8_t* fmt, size_t size, TWavClip& clip, std::string& error) {
  if (size < kFmtMin) {
    error = "format chunk too short";
    return false;
  }
  uint16_t tag = U16(fmt);
  if (tag == kTagExtensible) {
    // The sub-format GUID starts with the plain format tag.
    if (size < kFmtExtensible) {
      error = "extensible format chunk too short";
      return false;
    }
    tag = U16(fmt + 24);
  }
  if (tag != kTagPcm) {
    error = "not integer PCM (format tag " + std::to_string(tag) + ")";
    return false;
  }
  const uint16_t channels = U16(fmt + 2);
  const uint32_t rate = U32(fmt + 4);
  const uint16_t align = U16(fmt + 12);
  const uint16_t bits = U16(fmt + 14);
  if (channels < 1 || channels > 8) {
    error = "unsupported channel count " + std::to_string(channels);
    return false;
  }
  if (rate < 1000 || rate > 192000) {
    error = "unsupported sample rate " + std::to_string(rate);
    return false;
  }
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    error = "unsupported sample size " + std::to_string(bits);
    return false;
  }
  // The block alignment is computed, never taken: a wrong one would make
  // the output read past the samples.
  if (align != channels * (bits / 8)) {
    error = "block alignment " + std::to_string(align) + " does not match the format";
    return false;
  }
  clip.Channels = channels;
  clip.SamplesPerSec = rate;
  clip.BitsPerSample = bits;
  return true;
}

}  // namespace

bool ParseWav(const uint8_t* data, size_t size, TWavClip& clip, std::string& error) {
  clip = TWavClip{};
  if (data == nullptr || size < kRiffHead || !IdIs(data, "RIFF") || !IdIs(data + 8, "WAVE")) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  if (size > kMaxWavFileBytes) {
    error = "file too large";
    return false;
  }
  // The RIFF size may claim more (or less) than the file holds; the bytes
  // present decide.
  bool haveFormat = false, haveData = false;
  size_t dataAt = 0, dataBytes = 0;
  size_t at = kRiffHead;
  // The walk goes on while a whole 8-byte chunk head fits behind at; left is what follows that
  // head.
  while (size - at >= kChunkHead) {
    const uint8_t* head = data + at;
    const size_t left = size - at - kChunkHead;
    const size_t claimed = U32(head + 4);
    // A claim is cut to the bytes present: with 100 bytes left, a data chunk claiming 1000 is
    // taken as 100 bytes.
    const size_t body = std::min(claimed, left);
    // Only the first "fmt " and the first "data" chunk count; later duplicates are stepped over
    // like unknown chunks.
    if (IdIs(head, "fmt ") && !haveFormat) {
      if (!ReadFormat(head + kChunkHead, body, clip, error)) return false;
      haveFormat = true;
    } else if (IdIs(head, "data") && !haveData) {
      dataAt = at + kChunkHead;
      dataBytes = body;
      haveData = true;
    }
    if (haveFormat && haveData) break;
    // Chunks are padded to even sizes; a claim past the end ends the walk.
    if (claimed >= left) break;
    // An odd claim skips its pad byte: a chunk at 12 claiming 15 steps 16, so the next head is at
    // 36.
    const size_t step = claimed + (claimed & 1u);
    // With step equal to left there is no room for another head, so the walk ends here too.
    if (step >= left) break;
    at += kChunkHead + step;
  }
  if (!haveFormat) {
    error = "no format chunk";
    return false;
  }
  if (!haveData) {
    error = "no data chunk";
    return false;
  }
  // FrameBytes is at least 1 here, because ReadFormat accepted at least one channel of at least 8
  // bits.
  const size_t frame = clip.FrameBytes();
  // For 16-bit stereo (frame 4), 1003 data bytes become 1000; fewer than 4 become 0 and fail
  // below.
  dataBytes -= dataBytes % frame;
  if (dataBytes == 0) {
    error = "no samples";
    return false;
  }
  clip.DataOffset = dataAt;
  clip.DataBytes = dataBytes;
  return true;
}

}  // namespace vz
