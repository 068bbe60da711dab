// ParseWav against well-formed files and files that lie in their sizes and fields.
#include <gtest/gtest.h>

#include "WavBytes.h"
#include "WavFile.h"

namespace {

using namespace soundtest;

// One ParseWav input and its expected verdict. The offset, size, channel and bit fields are only
// compared when ok is true, and their defaults describe 16-bit mono.
struct TCase {
  const char* name;
  std::string bytes;
  bool ok;
  size_t dataOffset = 0, dataBytes = 0;  // when ok
  uint16_t channels = 1, bits = 16;
};

std::vector<TCase> Cases() {
  // The plain format chunk takes 8 + 16 = 24 bytes, so after the 12-byte RIFF header and the
  // 8-byte data header the samples start at 12 + 24 + 8 = 44.
  const std::string fmt = Chunk("fmt ", FmtBody(1, 1, 8000, 2, 16));
  const std::string six = std::string(6, '\x11');
  // The 16 plain bytes are followed by 24 more: 2 + 2 + 4 + 2 + 14. That makes a 40-byte body, a
  // 48-byte chunk and a data offset of 12 + 48 + 8 = 68.
  std::string extensible = FmtBody(0xFFFE, 2, 8000, 4, 16) + U16(22) + U16(16) + U32(3) + U16(1) +
                           std::string(14, '\0');
  // Expected offsets follow the layout. A 3-byte LIST chunk takes 8 + 3 + 1 pad = 12 bytes, which
  // moves the data from 44 to 56. Data placed before the format sits at 12 + 8 = 20. Seven data
  // bytes in 2-byte frames are cut to 6.
  return {
      {"plain", Riff(fmt + Chunk("data", six)), true, 44, 6},
      {"riff size larger than the file", Riff(fmt + Chunk("data", six), 0x7FFFFFFF), true, 44, 6},
      {"riff size smaller than the file", Riff(fmt + Chunk("data", six), 4), true, 44, 6},
      {"data size past the end is cut", Riff(fmt + Chunk("data", six, 100000)), true, 44, 6},
      {"data size 0xFFFFFFFF", Riff(fmt + Chunk("data", six, 0xFFFFFFFFll)), true, 44, 6},
      {"odd data cut to whole frames", Riff(fmt + Chunk("data", std::string(7, 'a'))), true, 44, 6},
      {"odd chunk before the format is padded", Riff(Chunk("LIST", "abc") + fmt + Chunk("data", six)), true, 56, 6},
      {"extensible PCM", Riff(Chunk("fmt ", extensible) + Chunk("data", std::string(8, 'x'))), true, 68, 8, 2, 16},
      {"data before format", Riff(Chunk("data", six) + fmt), true, 20, 6},
      {"8-bit stereo", Riff(Chunk("fmt ", FmtBody(1, 2, 22050, 2, 8)) + Chunk("data", six)), true, 44, 6, 2, 8},
      {"empty", "", false},
      {"not RIFF", "RIFX" + U32(4) + "WAVE", false},
      {"not WAVE", "RIFF" + U32(4) + "AVI ", false},
      {"no format", Riff(Chunk("data", six)), false},
      {"no data", Riff(fmt), false},
      {"no samples", Riff(fmt + Chunk("data", "")), false},
      {"one byte of a two-byte frame", Riff(fmt + Chunk("data", "a")), false},
      {"format too short", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 2, 16).substr(0, 14)) + Chunk("data", six)), false},
      {"format size claims past the end", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 2, 16).substr(0, 10), 16)), false},
      {"float samples", Riff(Chunk("fmt ", FmtBody(3, 1, 8000, 4, 32)) + Chunk("data", six)), false},
      {"zero channels", Riff(Chunk("fmt ", FmtBody(1, 0, 8000, 0, 16)) + Chunk("data", six)), false},
      {"nine channels", Riff(Chunk("fmt ", FmtBody(1, 9, 8000, 18, 16)) + Chunk("data", six)), false},
      {"rate zero", Riff(Chunk("fmt ", FmtBody(1, 1, 0, 2, 16)) + Chunk("data", six)), false},
      {"12-bit samples", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 2, 12)) + Chunk("data", six)), false},
      {"block alignment lies", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 64, 16)) + Chunk("data", six)), false},
      {"huge skipped chunk hides the data", Riff(fmt + Chunk("junk", "xy", 0xFFFFFFF0ll) + Chunk("data", six)), false},
  };
}

// Every case runs in one test, and SCOPED_TRACE names the case that fails. A refusal must come
// with a non-empty error.
TEST(WavFile, ParsesWhatIsThereAndRefusesWhatIsNot) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    vz::TWavClip clip;
    std::string error;
    const bool ok =
        vz::ParseWav(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), clip, error);
    EXPECT_EQ(ok, c.ok) << error;
    if (!ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(clip.DataOffset, c.dataOffset);
    EXPECT_EQ(clip.DataBytes, c.dataBytes);
    EXPECT_EQ(clip.Channels, c.channels);
    EXPECT_EQ(clip.BitsPerSample, c.bits);
    // Whatever sizes the file claims, the reported range must end inside the buffer.
    EXPECT_LE(clip.DataOffset + clip.DataBytes, c.bytes.size());
  }
}

// A null pointer with a nonzero size must be refused.
TEST(WavFile, NullBufferIsRefused) {
  vz::TWavClip clip;
  std::string error;
  EXPECT_FALSE(vz::ParseWav(nullptr, 100, clip, error));
}

}  // namespace
