/*
 * Tests the frame handler by giving it fake recorders, decoder and audio player that each append
 * one line to a shared log, so a case checks both which steps ran and their order by comparing
 * that log. The parameterised cases show a frame passing through the user frame callback, the two
 * recorders (after the pre-alarm cache has taken it), a decoder reopen under the decoder lock when
 * the shown stream changes, decoding, the raw audio hook and audio playback. Which steps run
 * depends on the stream source, the record and display stream types, the decode style and the
 * audio channel mask.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "FrameBytes.h"
#include "class_FrameHandler.h"

namespace {

using frametest::MakeFrame;
using frametest::TFrameSpec;
using TLog = std::vector<std::string>;

// Logs its name, the frame's byte count and the cache's pending count at that moment, so
// "cached=1" proves the cache took the frame before this recorder did.
class FakeRecorder : public vz::IFrameRecorder {
 public:
  FakeRecorder(const char* name, TLog& log, vz::TFrameHandler*& owner) : name_(name), log_(log), owner_(owner) {}
  void WriteFrame(const vz::TFrameView& f) override {
    // The cache count shows the frame was cached before any recorder saw it.
    log_.push_back(std::string(name_) + " " + std::to_string(f.FrameBytes) +
                   " cached=" + std::to_string(owner_->Cache().PendingCount()));
  }

 private:
  const char* name_;
  TLog& log_;
  // A reference to the fixture's pointer, not a copy, because the recorders are built before the
  // handler exists; the pointer is filled in just after.
  vz::TFrameHandler*& owner_;
};

class FakeVideo : public vz::IFrameVideo {
 public:
  FakeVideo(TLog& log, std::mutex& decoder_lock) : log_(log), lock_(decoder_lock) {}
  void ReopenForStream(int32_t type) override {
    // A failed try_lock means someone else holds the decoder lock; a successful one means it was
    // free, so it is released at once and the reopen is logged as UNLOCKED.
    const bool held = !lock_.try_lock();
    if (!held) lock_.unlock();
    log_.push_back("reopen " + std::to_string(type) + (held ? " locked" : " UNLOCKED"));
  }
  void DecodeFrame(const vz::TFrameView& f) override {
    log_.push_back("decode " + std::to_string(f.PayloadBytes) + (f.Head.IsIFrame ? " key" : ""));
  }

 private:
  TLog& log_;
  std::mutex& lock_;
};

class FakeAudio : public vz::IFrameAudio {
 public:
  explicit FakeAudio(TLog& log) : log_(log) {}
  void PlayAudio(const uint8_t* pcm, uint32_t bytes) override {
    // The entry is marked WRONG when the first byte handed over is not 0x5A, the byte these tests
    // expect the played PCM to start with.
    log_.push_back("audio " + std::to_string(bytes) + (pcm[0] == 0x5A ? "" : " WRONG"));
  }

 private:
  TLog& log_;
};

class HandlerFixture {
 public:
  // log and decoder_lock_ are declared before the fakes, so they already exist when the fakes bind
  // references to them.
  HandlerFixture()
      : alarm_("alarm", log, self_), normal_("normal", log, self_), video_(log, decoder_lock_), audio_(log) {
    vz::TFrameSeams seams;
    // Logs the frame's second and total size; when throw_on_frame is set, it throws instead so a
    // test can check that the handler carries on.
    seams.OnFrame = [this](const vz::TFrameView& f) {
      if (throw_on_frame) throw std::runtime_error("user callback");
      log.push_back("frame " + std::to_string(f.Second()) + " " + std::to_string(f.FrameBytes));
    };
    seams.AlarmRecorder = &alarm_;
    seams.NormalRecorder = &normal_;
    seams.Video = &video_;
    seams.Audio = &audio_;
    seams.DecoderLock = &decoder_lock_;
    handler = std::make_unique<vz::TFrameHandler>(std::move(seams));
    // Must happen before the first Feed, since FakeRecorder::WriteFrame reads the cache through
    // this pointer.
    self_ = handler.get();
    handler->SetOnAudioRaw([this](const uint8_t*, uint32_t n) { log.push_back("raw " + std::to_string(n)); });
    // One second of pre-alarm keeps each fed frame in the cache, which is where the logged
    // "cached=1" comes from.
    handler->Cache().SetPreAlarmTime(1);
    handler->Gate().SetDecodeStyle(vz::Decode_All);
  }
  void Feed(const TFrameSpec& s) {
    const std::vector<uint8_t> f = MakeFrame(s);
    handler->Handle(f.data(), static_cast<uint32_t>(f.size()));
  }

  TLog log;
  bool throw_on_frame = false;
  std::unique_ptr<vz::TFrameHandler> handler;

 private:
  vz::TFrameHandler* self_ = nullptr;
  std::mutex decoder_lock_;
  FakeRecorder alarm_;
  FakeRecorder normal_;
  FakeVideo video_;
  FakeAudio audio_;
};

struct THandleCase {
  const char* name;
  vz::TStreamSource source;
  int32_t record;
  int32_t display;
  // The stream type the decoder was last opened for; when it differs from the display type, the
  // handler reopens the decoder before decoding.
  int32_t decoder_opened_for;
  uint8_t style;
  uint64_t audio_mask;
  TFrameSpec frame;
  TLog expected;
};

class FrameHandlerOrder : public ::testing::TestWithParam<THandleCase> {};

TEST_P(FrameHandlerOrder, PassesEachFrameThroughTheFixedOrder) {
  const THandleCase& c = GetParam();
  HandlerFixture fx;
  fx.handler->SetStreamSource(c.source);
  fx.handler->SetRecordStreamType(c.record);
  fx.handler->SetDisplayStreamType(c.display);
  fx.handler->SetDecoderStreamType(c.decoder_opened_for);
  fx.handler->Gate().SetDecodeStyle(c.style);
  fx.handler->SetAudioPlayMask(c.audio_mask);
  fx.Feed(c.frame);
  EXPECT_EQ(fx.log, c.expected) << c.name;
}

using vz::TStreamSource;
// Frames are stamped in milliseconds (kMs), and the logged f.Second() turns that back into kT,
// giving "frame 1700000000".
constexpr uint64_t kT = 1700000000;  // seconds
constexpr uint64_t kMs = kT * 1000;

// Fields in order: video flag, payload bytes, time in ms, audio channel, key flag, stream type.
// The 24-byte head makes a 100-byte payload log as 124.
TFrameSpec Video(uint32_t bytes, bool key, int32_t stream) { return TFrameSpec{true, bytes, kMs, 0, key, stream}; }
TFrameSpec Audio(uint32_t bytes, uint8_t chl) { return TFrameSpec{false, bytes, kMs, chl, false, 0}; }

// A video frame is recorded only when its stream matches the record type and decoded only when it
// matches the display type; a single-stream source drops sub-stream frames after the callback,
// while the tunnel source records and shows them. Audio is played only when it is 1024 bytes or
// more and its channel's bit is set in the mask; channel 64 has no bit even in an all-ones mask.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameHandlerOrder,
    ::testing::Values(
        THandleCase{"main key frame, single stream", TStreamSource::SingleStream, 0, 0, 0, vz::Decode_All, 1,
                    Video(100, true, 0),
                    {"frame 1700000000 124", "alarm 124 cached=1", "normal 124 cached=1", "decode 100 key"}},
        THandleCase{"sub stream on a single-stream device", TStreamSource::SingleStream, 1, 1, 1, vz::Decode_All, 1,
                    Video(100, true, 1), {"frame 1700000000 124"}},
        THandleCase{"recorded sub stream, displayed main", TStreamSource::WithSubStream, 1, 0, 0, vz::Decode_All, 1,
                    Video(100, true, 1),
                    {"frame 1700000000 124", "alarm 124 cached=1", "normal 124 cached=1"}},
        THandleCase{"displayed sub stream, recorded main", TStreamSource::WithSubStream, 0, 1, 1, vz::Decode_All, 1,
                    Video(100, true, 1), {"frame 1700000000 124", "decode 100 key"}},
        THandleCase{"tunnel frames are recorded and shown", TStreamSource::Tunnel, 0, 0, 0, vz::Decode_All, 1,
                    Video(100, true, 1),
                    {"frame 1700000000 124", "alarm 124 cached=1", "normal 124 cached=1", "decode 100 key"}},
        THandleCase{"decode style none still records", TStreamSource::SingleStream, 0, 0, 0, vz::Decode_None, 1,
                    Video(100, true, 0),
                    {"frame 1700000000 124", "alarm 124 cached=1", "normal 124 cached=1"}},
        THandleCase{"P-frame while waiting for a key", TStreamSource::SingleStream, 0, 0, 0, vz::Decode_All, 1,
                    Video(100, false, 0),
                    {"frame 1700000000 124", "alarm 124 cached=1", "normal 124 cached=1"}},
        THandleCase{"display stream changed: reopen under the lock", TStreamSource::SingleStream, 0, 1, 0,
                    vz::Decode_All, 1, Video(100, true, 0),
                    {"frame 1700000000 124", "reopen 1 locked", "alarm 124 cached=1", "normal 124 cached=1",
                     "decode 100 key"}},
        THandleCase{"audio of a played channel", TStreamSource::SingleStream, 0, 0, 0, vz::Decode_All, 1,
                    Audio(1024, 0),
                    {"frame 1700000000 1048", "alarm 1048 cached=1", "normal 1048 cached=1", "raw 1024",
                     "audio 1024"}},
        THandleCase{"audio of 1023 bytes is not played", TStreamSource::SingleStream, 0, 0, 0, vz::Decode_All, 1,
                    Audio(1023, 0),
                    {"frame 1700000000 1047", "alarm 1047 cached=1", "normal 1047 cached=1"}},
        THandleCase{"audio of a channel outside the mask", TStreamSource::SingleStream, 0, 0, 0, vz::Decode_All, 1,
                    Audio(2048, 1),
                    {"frame 1700000000 2072", "alarm 2072 cached=1", "normal 2072 cached=1"}},
        THandleCase{"channel 63, the mask's top bit", TStreamSource::SingleStream, 0, 0, 0, vz::Decode_All,
                    1ull << 63, Audio(1024, 63),
                    {"frame 1700000000 1048", "alarm 1048 cached=1", "normal 1048 cached=1", "raw 1024",
                     "audio 1024"}},
        THandleCase{"channel 64 is beyond any mask", TStreamSource::SingleStream, 0, 0, 0, vz::Decode_All, ~0ull,
                    Audio(1024, 64),
                    {"frame 1700000000 1048", "alarm 1048 cached=1", "normal 1048 cached=1"}}));

// A frame must be non-null, longer than the 24-byte head and at least as long as its head
// announces; each broken call here leaves the log empty, and only the whole 25-byte frame gets
// through (frame, alarm, normal, decode).
TEST(FrameHandler, FramesOfTwentyFourBytesOrBrokenLengthsDoNothing) {
  HandlerFixture fx;
  std::vector<uint8_t> f = MakeFrame(Video(1, true, 0));  // 25 bytes
  fx.handler->Handle(f.data(), 24);
  fx.handler->Handle(f.data(), 0);
  fx.handler->Handle(nullptr, 25);
  EXPECT_TRUE(fx.log.empty());
  std::vector<uint8_t> longer = MakeFrame(Video(100, true, 0));
  fx.handler->Handle(longer.data(), 123);  // head announces 124
  EXPECT_TRUE(fx.log.empty());
  fx.handler->Handle(f.data(), 25);
  EXPECT_EQ(fx.log.size(), 4u);
  EXPECT_EQ(fx.log.back(), "decode 1 key");
}

// The exception from the callback is caught, so only the "frame" entry is missing and recording
// and decoding still happen.
TEST(FrameHandler, AThrowingFrameSeamDoesNotStopTheFrame) {
  HandlerFixture fx;
  fx.throw_on_frame = true;
  fx.Feed(Video(100, true, 0));
  EXPECT_EQ(fx.log, (TLog{"alarm 124 cached=1", "normal 124 cached=1", "decode 100 key"}));
}

// With the raw hook cleared, the "raw" entry is gone but the audio is still played.
TEST(FrameHandler, ARemovedAudioHookIsNotCalled) {
  HandlerFixture fx;
  fx.handler->SetOnAudioRaw(nullptr);
  fx.Feed(Audio(1024, 0));
  EXPECT_EQ(fx.log, (TLog{"frame 1700000000 1048", "alarm 1048 cached=1", "normal 1048 cached=1", "audio 1024"}));
}

// Trace: frames 10 and 11 are decoded from the main stream. The switch to stream 1 reopens the
// decoder at frame 12, and 12 and 13 are skipped until key 14. Frame 15 is main stream, so it is
// recorded but not decoded.
TEST(FrameHandler, ADisplayChangeReopensOnceAndDecodingWaitsForAKey) {
  HandlerFixture fx;
  fx.handler->SetStreamSource(TStreamSource::WithSubStream);
  fx.handler->Cache().SetPreAlarmTime(0);
  fx.Feed(Video(10, true, 0));
  fx.Feed(Video(11, false, 0));
  fx.handler->SetDisplayStreamType(1);
  fx.Feed(Video(12, false, 1));
  fx.Feed(Video(13, false, 1));
  fx.Feed(Video(14, true, 1));
  fx.Feed(Video(15, false, 0));  // main stream: recorded, no longer shown
  TLog decodes;
  int reopens = 0;
  for (const std::string& e : fx.log) {
    if (e.rfind("decode", 0) == 0) decodes.push_back(e);
    if (e.rfind("reopen", 0) == 0) ++reopens;
  }
  EXPECT_EQ(reopens, 1);
  EXPECT_EQ(decodes, (TLog{"decode 10 key", "decode 11", "decode 14 key"}));
  // The stream type of the most recent frame (15, main), not the displayed one.
  EXPECT_EQ(fx.handler->LastStreamType(), 0);
  EXPECT_EQ(fx.handler->FrameSecond(), kT);
}

}  // namespace
