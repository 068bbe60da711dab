// Capture through the file plugin's input file: whole 4,096-byte buffers, the
// file's bytes in order, and a stop that ends the capture thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioEnv.h"
#include "TestEnv.h"
#include "WaitUntil.h"
#include "class_WaveIn.h"

namespace {

// Shared by the test thread and the capture callback. Every field is touched only under lock, and
// more is signalled after each buffer so the test can wait for a count.
struct Collected {
  std::mutex lock;
  std::condition_variable more;
  std::vector<uint32_t> counts;
  std::string bytes;
  std::vector<TWaveIn*> senders;
};

TEST(WaveIn, CapturesWholeBuffersInFileOrder) {
  // Three whole buffers plus 1,000 bytes, so the file ends partway through a fourth buffer. Only
  // the first input.size() captured bytes are compared.
  std::string input(3 * TWaveIn::kBufferBytes + 1000, '\0');
  // Each byte depends on its position and on i / 509, so a shifted, repeated or dropped buffer
  // changes the comparison. For example, byte 509 is (6617 + 1) & 0xFF = 218.
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
  vztest::WriteFileBytes(audiotest::InFile(), input);

  Collected got;  // outlives the recorder that fills it
  int tag = 0;
  TWaveIn in;
  in.SetTag(&tag);
  in.SetOnData([&got](TWaveIn& sender, const uint8_t* data, uint32_t count) {
    std::lock_guard<std::mutex> g(got.lock);
    got.counts.push_back(count);
    got.senders.push_back(&sender);
    got.bytes.append(reinterpret_cast<const char*>(data), count);
    got.more.notify_all();
  });
  in.SetFormat(vz::PcmWaveFormat(1, 16000, 16));
  in.SetActive(true);
  ASSERT_TRUE(in.IsOpen());
  {
    std::unique_lock<std::mutex> g(got.lock);
    // Five buffers are 20,480 bytes, more than the file's 13,288, so at least input.size() bytes
    // have arrived before the stop.
    ASSERT_TRUE(got.more.wait_for(g, std::chrono::seconds(30), [&] { return got.counts.size() >= 5; }));
  }
  in.SetActive(false);
  EXPECT_FALSE(in.IsOpen());

  std::lock_guard<std::mutex> g(got.lock);
  // The count at the stop. After the 50 ms pause below it must be unchanged, which shows that
  // SetActive(false) ended the capture thread.
  const std::size_t seen = got.counts.size();
  for (uint32_t count : got.counts) EXPECT_EQ(count, TWaveIn::kBufferBytes);
  for (TWaveIn* sender : got.senders) EXPECT_EQ(sender, &in);
  EXPECT_EQ(in.Tag(), &tag);
  ASSERT_GE(got.bytes.size(), input.size());
  EXPECT_TRUE(got.bytes.compare(0, input.size(), input) == 0) << "captured bytes differ from the file";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(got.counts.size(), seen) << "no data after the stop";
}

TEST(WaveIn, FormatIsMadePcmWithDerivedFields) {
  struct Case {
    uint16_t tag, channels;
    uint32_t rate;
    uint16_t bits;
    uint16_t wantBits, wantAlign;
    uint32_t wantAvg;
  };
  // Each row holds tag, channels, rate and bits, then the expected bits, block align and average
  // bytes per second. Align is channels * bits / 8 and the average is rate * align; for example 2
  // * 24 / 8 = 6 and 44100 * 6 = 264600.
  const Case cases[] = {
      {0, 1, 16000, 0, 16, 2, 32000},  // no bits given: 16
      {3, 2, 8000, 16, 16, 4, 32000},  // another tag is forced to PCM
      {1, 1, 8000, 8, 8, 1, 8000},
      {1, 2, 44100, 24, 24, 6, 264600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz " << c.bits << " bits");
    TWaveFormat f;
    f.FormatTag = c.tag;
    f.Channels = c.channels;
    f.SamplesPerSec = c.rate;
    f.BitsPerSample = c.bits;
    // These derived fields are wrong on purpose, so a pass shows that SetFormat recomputes them
    // instead of keeping the caller's values.
    f.BlockAlign = 77;
    f.AvgBytesPerSec = 5;
    f.ExtraSize = 9;
    TWaveIn in;
    in.SetFormat(f);
    const TWaveFormat got = in.Format();
    // Unary plus promotes the narrow fields to int, so EXPECT_EQ compares and prints them as
    // numbers.
    EXPECT_EQ(+got.FormatTag, 1);
    EXPECT_EQ(+got.Channels, c.channels);
    EXPECT_EQ(+got.SamplesPerSec, c.rate);
    EXPECT_EQ(+got.BitsPerSample, c.wantBits);
    EXPECT_EQ(+got.BlockAlign, c.wantAlign);
    EXPECT_EQ(+got.AvgBytesPerSec, c.wantAvg);
    EXPECT_EQ(+got.ExtraSize, 0);
  }
}

// 20,000 bytes of one value is enough for four whole buffers. The content is not checked here,
// only that capture goes on after the format change.
TEST(WaveIn, FormatChangeWhileRecordingRestartsWithTheNewFormat) {
  vztest::WriteFileBytes(audiotest::InFile(), std::string(20000, '\x11'));
  std::atomic<int> blocks{0};  // outlives the recorder that counts into it
  TWaveIn in;
  in.SetOnData([&blocks](TWaveIn&, const uint8_t*, uint32_t) { ++blocks; });
  in.SetFormat(vz::PcmWaveFormat(1, 16000, 16));
  in.SetActive(true);
  ASSERT_TRUE(in.IsOpen());
  // Changing the format while recording must leave the recorder active and open with the new
  // channel count, not stopped.
  in.SetFormat(vz::PcmWaveFormat(2, 8000, 16));
  EXPECT_TRUE(in.Active());
  EXPECT_TRUE(in.IsOpen());
  EXPECT_EQ(+in.Format().Channels, 2);
  // blocks counts from the first start, so this shows data keeps flowing across the restart but
  // not how much came after it.
  EXPECT_TRUE(vztest::WaitUntil([&] { return blocks.load() >= 2; }, std::chrono::seconds(30))) << blocks.load();
}

}  // namespace
