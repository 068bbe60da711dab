// The remote stream reader: units in any cut, dropped units, resynchronising
// after heads that cannot be trusted; and the checks of the header a device
// sends for a recording.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RemoteHeaderCheck.h"
#include "class_RemoteStreamReader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes an 8-byte head (marker, then length, in host byte order) followed by bodyBytes copies of
// fill. bodyBytes may differ from length, so a head can lie about the body that follows it.
void Append(Bytes& out, uint32_t marker, uint32_t length, uint8_t fill, uint32_t bodyBytes) {
  const size_t at = out.size();
  out.resize(at + 8);
  std::memcpy(out.data() + at, &marker, 4);
  std::memcpy(out.data() + at + 4, &length, 4);
  out.insert(out.end(), bodyBytes, fill);
}
// An honest unit whose body is exactly as long as its head says.
void Unit(Bytes& out, uint32_t marker, uint32_t length, uint8_t fill) { Append(out, marker, length, fill, length); }

// One unit handed on: its marker, its full size including the 8-byte head, and its last byte, or 0
// when it has no body.
struct Got {
  uint32_t marker;
  size_t bytes;
  uint8_t fill;
};

// Feeds the stream in slices of `piece` bytes, with a shorter last slice, and records every unit
// the reader hands back.
std::vector<Got> FeedInPieces(vz::TRemoteStreamReader& r, const Bytes& stream, size_t piece) {
  std::vector<Got> got;
  for (size_t at = 0; at < stream.size(); at += piece) {
    const size_t n = std::min(piece, stream.size() - at);
    r.Feed(stream.data() + at, n, [&](const uint8_t* unit, size_t bytes) {
      uint32_t m = 0;
      std::memcpy(&m, unit, 4);
      got.push_back({m, bytes, bytes > 8 ? unit[bytes - 1] : uint8_t{0}});
    });
  }
  return got;
}

// Of the six units, the 0xAAAAAAAA reply, the empty 0xFFFFFFFF unit and the 0xEEEEEEEE unit are
// read and dropped. That makes Dropped 3 and leaves three units handed on. Each size handed on is
// length + 8: 1000 gives 1008 and 511999 gives 512007.
TEST(RemoteStreamReader, WholeUnitsHoweverTheBytesAreCut) {
  Bytes s;
  Unit(s, 0xBBBBBBBBu, 1000, 1);
  Unit(s, 0xAAAAAAAAu, 1452, 9);  // a reply packet: read and dropped
  Unit(s, 0xCCCCCCCCu, 2064, 2);
  Unit(s, 0xFFFFFFFFu, 0, 0);  // empty unit
  Unit(s, 0xEEEEEEEEu, 30, 9);
  Unit(s, 0xBBBBBBBBu, 511999, 3);  // the longest accepted
  // Slices of 1, 7 and 8 bytes split heads across calls; slices of 1460 and 65536 split bodies;
  // the last size feeds the whole stream in a single call.
  for (const size_t piece : {size_t{1}, size_t{7}, size_t{8}, size_t{1460}, size_t{65536}, s.size()}) {
    vz::TRemoteStreamReader r;
    const std::vector<Got> got = FeedInPieces(r, s, piece);
    ASSERT_EQ(got.size(), 3u) << piece;
    EXPECT_EQ(got[0].bytes, 1008u);
    EXPECT_EQ(got[1].marker, 0xCCCCCCCCu);
    EXPECT_EQ(got[1].fill, 2);
    EXPECT_EQ(got[2].bytes, 512007u);
    EXPECT_EQ(got[2].fill, 3);
    EXPECT_EQ(r.Dropped(), 3u);
    EXPECT_EQ(r.Resyncs(), 0u);
  }
}

TEST(RemoteStreamReader, ResynchronisesOnTheNextUnit) {
  struct Case {
    const char* what;
    Bytes bad;
  };
  std::vector<Case> cases;
  {
    Bytes b;
    // 512000 is one past the 511999 accepted above, so this head must be refused even though its
    // body really follows it.
    Append(b, 0xBBBBBBBBu, 512000, 0, 512000);  // one past the limit, with its body
    cases.push_back({"a unit announcing 512,000 bytes", b});
  }
  {
    Bytes b;
    Append(b, 0xBBBBBBBBu, 0x7FFFFFFFu, 0, 100);
    cases.push_back({"a length far past the buffer", b});
  }
  {
    Bytes b;
    Append(b, 0x12345678u, 40, 0x5A, 40);
    cases.push_back({"an unknown marker", b});
  }
  {
    // 13 bytes of noise, so the next real head lands 508 + 13 = 521 bytes in, which is not a
    // multiple of 8.
    Bytes b(13, 0x5A);  // noise of an odd length: the next head starts off the 8-byte grid
    b[4] = 0xBB;
    cases.push_back({"odd noise", b});
  }
  for (const Case& c : cases) {
    Bytes s;
    // Layout of each case: a good 500-byte unit, the bad bytes, and two good units. Exactly one
    // resync is expected, and the 600-byte unit must come through whole as 608 bytes.
    Unit(s, 0xBBBBBBBBu, 500, 1);
    s.insert(s.end(), c.bad.begin(), c.bad.end());
    Unit(s, 0xBBBBBBBBu, 600, 2);
    Unit(s, 0xCCCCCCCCu, 1040, 4);
    for (const size_t piece : {size_t{1}, size_t{4096}, s.size()}) {
      vz::TRemoteStreamReader r;
      const std::vector<Got> got = FeedInPieces(r, s, piece);
      ASSERT_EQ(got.size(), 3u) << c.what << " in pieces of " << piece;
      EXPECT_EQ(got[0].fill, 1);
      EXPECT_EQ(got[1].bytes, 608u) << c.what;
      EXPECT_EQ(got[1].fill, 2);
      EXPECT_EQ(got[2].fill, 4);
      EXPECT_EQ(r.Resyncs(), 1u) << c.what;
      // Each bad block here is longer than 8 bytes, so at least one byte has to be skipped to find
      // the next head.
      EXPECT_GE(r.SkippedBytes(), c.bad.size() > 8 ? 1u : 0u);
    }
  }
}

TEST(RemoteStreamReader, ResetDropsAUnitInProgress) {
  Bytes s;
  Unit(s, 0xBBBBBBBBu, 100, 1);
  vz::TRemoteStreamReader r;
  int frames = 0;
  // 50 of the unit's 108 bytes leave it half read. Reset discards that partial unit, so feeding
  // the whole unit again yields exactly one frame, not a corrupted extra one.
  r.Feed(s.data(), 50, [&](const uint8_t*, size_t) { ++frames; });
  r.Reset();
  r.Feed(s.data(), s.size(), [&](const uint8_t*, size_t) { ++frames; });
  EXPECT_EQ(frames, 1);
}

// A consistent 16-bit mono header at 8000 Hz: BlockAlign 2 = 1 × 16 / 8, and AvgBytesPerSec 16000
// = 8000 × 2.
vz::TRecFileHeader GoodHeader() {
  vz::TRecFileHeader h = vz::MakeRecHeader();
  h.Video.Width = 352;
  h.Video.Height = 288;
  h.Video.Codec = vz::kRecCodecH264;
  h.Audio.Channels = 1;
  h.Audio.SampleRate = 8000;
  h.Audio.BitsPerSample = 16;
  h.Audio.BlockAlign = 2;
  h.Audio.AvgBytesPerSec = 16000;
  return h;
}

TEST(RemoteHeaderCheck, RefusesWhatNoRecorderWrites) {
  struct Case {
    const char* what;
    void (*change)(vz::TRecFileHeader&);
    bool video, audio;
  };
  const Case cases[] = {
      {"as recorded", [](vz::TRecFileHeader&) {}, true, true},
      {"no sound", [](vz::TRecFileHeader& h) { h.Audio = {}; }, true, false},
      {"0 channels count as 1", [](vz::TRecFileHeader& h) { h.Audio.Channels = 0; }, true, true},
      {"zero width", [](vz::TRecFileHeader& h) { h.Video.Width = 0; }, false, true},
      {"negative height", [](vz::TRecFileHeader& h) { h.Video.Height = -288; }, false, true},
      {"huge picture", [](vz::TRecFileHeader& h) { h.Video.Width = h.Video.Height = 100000; }, false, true},
      {"unknown codec", [](vz::TRecFileHeader& h) { h.Video.Codec = 7; }, false, true},
      {"five channels", [](vz::TRecFileHeader& h) { h.Audio.Channels = 5; }, true, false},
      {"a million samples a second", [](vz::TRecFileHeader& h) { h.Audio.SampleRate = 1000000; }, true, false},
      {"12 bits", [](vz::TRecFileHeader& h) { h.Audio.BitsPerSample = 12; }, true, false},
      {"block alignment of another format", [](vz::TRecFileHeader& h) { h.Audio.BlockAlign = 4000; }, true, false},
      {"bytes per second of another format", [](vz::TRecFileHeader& h) { h.Audio.AvgBytesPerSec = 7; }, true, false},
  };
  for (const Case& c : cases) {
    vz::TRecFileHeader h = GoodHeader();
    c.change(h);
    const vz::TRemoteMedia m = vz::CheckRemoteHeader(h);
    EXPECT_EQ(m.VideoOk, c.video) << c.what;
    EXPECT_EQ(m.AudioOk, c.audio) << c.what;
    // A video problem text must be present exactly when video is refused.
    EXPECT_EQ(m.VideoProblem.empty(), c.video) << c.what;
    // When audio is accepted, the wave format handed back must be self-consistent. For "0 channels
    // count as 1", this holds only if Channels comes back as 1: 1 × 16 / 8 = 2 matches BlockAlign,
    // where 0 channels would give 0.
    if (m.AudioOk) {
      // Copied out: the wave format is packed, its fields are not aligned.
      const uint32_t align = m.Audio.BlockAlign, channels = m.Audio.Channels, bits = m.Audio.BitsPerSample;
      const uint32_t rate = m.Audio.SamplesPerSec, perSecond = m.Audio.AvgBytesPerSec;
      EXPECT_EQ(align, channels * bits / 8);
      EXPECT_EQ(perSecond, rate * align);
    }
  }
}

}  // namespace
