#pragma once
// Reading a RIFF/WAVE file of PCM samples, as handed to us by whoever wrote
// the sound file: nothing in it is trusted. Chunk sizes are clamped to the
// bytes present, the sample data is cut to whole frames, and only formats
// the sound output can play are accepted (integer PCM of 8, 16, 24 or 32
// bits, 1 ... 8 channels, 1000 ... 192000 frames a second). Pure functions,
// any thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vz {

struct TWavClip {
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;
  uint16_t BitsPerSample = 0;
  size_t DataOffset = 0;  // of the first sample byte in the parsed buffer
  size_t DataBytes = 0;   // whole frames only, inside the buffer
  size_t FrameBytes() const { return static_cast<size_t>(Channels) * (BitsPerSample / 8u); }
};

// Files above this size are refused before they are read: alarm and notice
// sounds are seconds long.
constexpr size_t kMaxWavFileBytes = 32u * 1024u * 1024u;

// Parses the file's bytes. False with `error` saying why for anything that is
// not a playable PCM WAVE (a file without samples is an error too).
bool ParseWav(const uint8_t* data, size_t size, TWavClip& clip, std::string& error);

}  // namespace vz
