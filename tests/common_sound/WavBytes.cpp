/*
 * Builds WAV files byte by byte for tests. U16 and U32 write little-endian integers, and FmtBody
 * lays out a format chunk body. Chunk and Riff wrap bodies in headers whose size fields a caller
 * may overwrite with any value, and MonoWav chains these into a plain 16-bit mono file. Ramp and
 * SampleBytes give sample data whose bytes a test can compare with what comes out.
 */
#include "WavBytes.h"

namespace soundtest {

std::string U16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string U32(uint32_t v) { return U16(static_cast<uint16_t>(v & 0xFFFF)) + U16(static_cast<uint16_t>(v >> 16)); }

std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align, uint16_t bits) {
  return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}

std::string Chunk(const std::string& id, const std::string& body, int64_t claimed) {
  std::string c = id + U32(static_cast<uint32_t>(claimed < 0 ? static_cast<int64_t>(body.size()) : claimed)) + body;
  // The pad byte is not counted in the size field, so a 3-byte body gives 8 + 3 + 1 = 12 bytes.
  if (body.size() % 2 != 0) c.push_back('\0');
  return c;
}

std::string Riff(const std::string& chunks, int64_t claimed) {
  // The default size counts "WAVE" plus the chunks, not the 8 header bytes.
  return "RIFF" + U32(static_cast<uint32_t>(claimed < 0 ? static_cast<int64_t>(chunks.size() + 4) : claimed)) +
         "WAVE" + chunks;
}

std::string SampleBytes(const std::vector<int16_t>& samples) {
  std::string s;
  for (int16_t v : samples) s += U16(static_cast<uint16_t>(v));
  return s;
}

std::string MonoWav(const std::vector<int16_t>& samples, uint32_t rate) {
  return Riff(Chunk("fmt ", FmtBody(1, 1, rate, 2, 16)) + Chunk("data", SampleBytes(samples)));
}

std::vector<int16_t> Ramp(size_t n, int16_t seed) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(seed + static_cast<int16_t>((i * 37) % 20000));
  return v;
}

}  // namespace soundtest
