#pragma once
// Builds WAV files for the tests, chunk by chunk, so that a test can lie in
// any field it likes.
#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

std::string U16(uint16_t v);
std::string U32(uint32_t v);
// A "fmt " chunk body: tag, channels, rate, block alignment, bits.
std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align, uint16_t bits);
// A chunk with the given claimed size (default: the body's size), padded to even.
std::string Chunk(const std::string& id, const std::string& body, int64_t claimed = -1);
std::string Riff(const std::string& chunks, int64_t claimed = -1);
// A plain 16-bit mono WAV of the given samples.
std::string MonoWav(const std::vector<int16_t>& samples, uint32_t rate = 8000);
// Little-endian sample bytes.
std::string SampleBytes(const std::vector<int16_t>& samples);
// n samples of a recognisable ramp starting at `seed`.
std::vector<int16_t> Ramp(size_t n, int16_t seed);

}  // namespace soundtest
