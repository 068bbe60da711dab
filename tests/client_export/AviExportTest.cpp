// AVI export of simulator recordings, judged by ffprobe and ffmpeg: codec
// tags, packets from the first key frame, audio samples, a clean decode;
// the header mends; cancel inside a batch; a failed write.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "ExportSupport.h"
#include "TestEnv.h"
#include "class_AviBatch.h"
#include "class_AviConvert.h"

namespace {

using namespace exporttest;
namespace fs = std::filesystem;

// The start time passed to every MakeSimRecordings call here.
constexpr uint32_t kFirst = 1700000000;

// A simulator camera spec with the codec tag and codec name ffprobe should report for its export.
struct CodecCase {
  const char* camera;
  const char* tag;
  const char* name;
};

class AviCodec : public ::testing::TestWithParam<CodecCase> {};

// Converts one recording and compares it with the source counted from its first key frame: equal
// video packet counts, a key flag on the first packet, and audio samples equal to half the source
// audio bytes, since pcm_s16le holds two bytes per sample.
TEST_P(AviCodec, ExportsFromTheFirstKeyFrameWithTagAndAudio) {
  vztest::TempDir dir;
  const TSimRecordings rec = MakeSimRecordings(dir.str(), GetParam().camera, 1, 2, kFirst, 600);
  ASSERT_EQ(rec.Files.size(), 1u);
  const std::string out = (dir / "out.avi").string();
  vz::TAviConvert convert;
  std::atomic<bool> cancel{false};
  ASSERT_EQ(convert.Convert(rec.Files[0], out, cancel), vz::TConvertResult::Ok) << convert.Error();

  const TFromKey src = CountFromFirstKey(rec.Files[0]);
  ASSERT_GT(src.Video, 0);
  EXPECT_EQ(ProbeStream(out, "v", "codec_tag_string"), GetParam().tag);
  EXPECT_EQ(ProbeStream(out, "v", "codec_name"), GetParam().name);
  EXPECT_EQ(ProbeStream(out, "v", "width"), "352");
  EXPECT_EQ(ProbeStream(out, "v", "height"), "288");
  EXPECT_EQ(ProbePackets(out, "v"), src.Video);
  EXPECT_EQ(FirstVideoFlags(out).substr(0, 1), "K");
  EXPECT_EQ(ProbeStream(out, "a", "codec_name"), "pcm_s16le");
  EXPECT_EQ(ProbeStream(out, "a", "sample_rate"), "8000");
  EXPECT_EQ(DecodedAudioSamples(out, 1), src.AudioBytes / 2);
  EXPECT_EQ(static_cast<long>(convert.AudioSamples()), src.AudioBytes / 2);
  std::string said;
  EXPECT_TRUE(DecodesClean(out, &said)) << said;
}

INSTANTIATE_TEST_SUITE_P(Codecs, AviCodec,
                         ::testing::Values(CodecCase{"h264:cif:25:256:25", "H264", "h264"},
                                           CodecCase{"mpeg4:cif:25:256:25", "DIVX", "mpeg4"},
                                           CodecCase{"mjpeg:cif:10:1024:1", "MJPG", "mjpeg"}));

// Overwrites four bytes at offset at in host byte order; the string must already reach at+4.
void PutI32(std::string& bytes, std::size_t at, int32_t v) { std::memcpy(&bytes[at], &v, sizeof v); }

// Headers as damaged or unusual cameras write them.
struct HeaderCase {
  const char* what;
  // Values patched into the source header at offsets 84, 68, 72, 192 and 212 below.
  int32_t fps, width, height, audioCodec, bits;
  const char* rate;  // r_frame_rate ffprobe reads
  const char* audio;  // audio codec_name; "" for no audio stream
};

TEST(AviHeader, MendsAndAudioFormatsFollowTheHeader) {
  vztest::TempDir dir;
  const TSimRecordings rec = MakeSimRecordings(dir.str(), "h264:cif:25:256:25", 1, 1, kFirst, 600);
  ASSERT_EQ(rec.Files.size(), 1u);
  const std::string original = vztest::ReadFileBytes(rec.Files[0]);
  const HeaderCase cases[] = {
      {"frame rate 0 falls back to 25", 0, 352, 288, 1, 16, "25/1", "pcm_s16le"},
      {"frame rate 12 is kept", 12, 352, 288, 1, 16, "12/1", "pcm_s16le"},
      {"size 0 comes from the key frame", 25, 0, 0, 1, 16, "25/1", "pcm_s16le"},
      {"absurd size comes from the key frame", 25, 100000, -5, 1, 16, "25/1", "pcm_s16le"},
      {"A-law", 25, 352, 288, 6, 8, "25/1", "pcm_alaw"},
      {"mu-law", 25, 352, 288, 7, 8, "25/1", "pcm_mulaw"},
      {"PCM 8", 25, 352, 288, 1, 8, "25/1", "pcm_u8"},
      {"PCM 12 bits: no audio", 25, 352, 288, 1, 12, "25/1", ""},
      {"other format: no audio", 25, 352, 288, 0x55, 16, "25/1", ""},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case patches a fresh copy of the unchanged recording.
    std::string bytes = original;
    PutI32(bytes, 84, c.fps);
    PutI32(bytes, 68, c.width);
    PutI32(bytes, 72, c.height);
    PutI32(bytes, 192, c.audioCodec);
    PutI32(bytes, 212, c.bits);
    const fs::path src = dir / "case.av";
    vztest::WriteFileBytes(src, bytes);
    const std::string out = (dir / "case.avi").string();
    vz::TAviConvert convert;
    std::atomic<bool> cancel{false};
    ASSERT_EQ(convert.Convert(src.string(), out, cancel), vz::TConvertResult::Ok) << convert.Error();
    // A frame rate of 0 gives 25, and sizes of 0 or out of range are taken from the key frame, so
    // 352x288 always comes back.
    EXPECT_EQ(ProbeStream(out, "v", "r_frame_rate"), c.rate);
    EXPECT_EQ(ProbeStream(out, "v", "width"), "352");
    EXPECT_EQ(ProbeStream(out, "v", "height"), "288");
    // Codec 1 with 16 or 8 bits gives pcm_s16le or pcm_u8, codecs 6 and 7 give A-law and mu-law,
    // and 12 bits or codec 0x55 drop the audio stream.
    EXPECT_EQ(ProbeStream(out, "a", "codec_name"), c.audio);
    // A note is set exactly when the audio stream is dropped.
    EXPECT_EQ(convert.Note().empty(), std::strlen(c.audio) != 0);
    std::string said;
    EXPECT_TRUE(DecodesClean(out, &said)) << said;
  }
}

TEST(AviHeader, UnusableSourcesFailAndLeaveNoTarget) {
  vztest::TempDir dir;
  const TSimRecordings rec = MakeSimRecordings(dir.str(), "h264:cif:25:256:25", 1, 1, kFirst, 600);
  const std::string original = vztest::ReadFileBytes(rec.Files[0]);
  std::string unknownCodec = original;
  // The four-byte field at offset 76 set to 9 gives a codec the converter doesn't know.
  PutI32(unknownCodec, 76, 9);
  vztest::WriteFileBytes(dir / "header.av", original.substr(0, 256));
  vztest::WriteFileBytes(dir / "codec.av", unknownCodec);
  vztest::WriteFileBytes(dir / "short.av", original.substr(0, 100));
  // A missing file, a 256-byte header alone, the unknown codec and a 100-byte stub must each fail,
  // set Error and leave no target.
  const char* sources[] = {"missing.av", "header.av", "codec.av", "short.av"};
  for (const char* s : sources) {
    SCOPED_TRACE(s);
    const std::string out = (dir / "bad.avi").string();
    vz::TAviConvert convert;
    std::atomic<bool> cancel{false};
    EXPECT_EQ(convert.Convert((dir / s).string(), out, cancel), vz::TConvertResult::Failed);
    EXPECT_FALSE(convert.Error().empty());
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(AviBatch, CancelDuringTheSecondOfThreeKeepsItPlayableAndSkipsTheThird) {
  vztest::TempDir dir;
  // Three recordings, converted in turn by one batch.
  const TSimRecordings rec = MakeSimRecordings(dir.str(), "h264:cif:25:256:25", 3, 2, kFirst, 600);
  ASSERT_EQ(rec.Files.size(), 3u);
  std::vector<vz::TAviJob> jobs;
  const char* names[] = {"f0.avi", "f1.avi", "f2.avi"};
  for (std::size_t i = 0; i < 3; ++i) jobs.push_back({rec.Files[i], (dir / names[i]).string()});

  vz::TAviBatch batch;
  std::mutex m;
  std::vector<std::size_t> started;
  std::vector<vz::TConvertResult> results;
  std::atomic<int> progressOfSecond{0};
  std::atomic<bool> finished{false}, finishedCancelled{false};
  vz::TAviBatchEvents ev;
  // Callbacks may run on the batch's thread, so the vectors are guarded by m and the flags are
  // atomics.
  ev.FileStarted = [&](std::size_t i) {
    std::lock_guard<std::mutex> g(m);
    started.push_back(i);
  };
  // The operator presses Cancel while the second file is part-way through.
  ev.Progress = [&](std::size_t i, uint64_t, uint64_t) {
    // Cancel comes on the 10th progress report for file index 1.
    if (i == 1 && ++progressOfSecond == 10) batch.Cancel();
  };
  ev.FileDone = [&](std::size_t, vz::TConvertResult r, const std::string&) {
    std::lock_guard<std::mutex> g(m);
    results.push_back(r);
  };
  ev.Finished = [&](bool cancelled) {
    finishedCancelled = cancelled;
    finished = true;
  };
  ASSERT_TRUE(batch.Start(jobs, ev));
  batch.Join();
  ASSERT_TRUE(finished.load());
  EXPECT_TRUE(finishedCancelled.load());
  // Only files 0 and 1 start, with results Ok and Cancelled, and the third target is never
  // created.
  EXPECT_EQ(started, (std::vector<std::size_t>{0, 1}));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], vz::TConvertResult::Ok);
  EXPECT_EQ(results[1], vz::TConvertResult::Cancelled);
  EXPECT_FALSE(fs::exists(jobs[2].Target));
  // Cancel is honoured at the next frame: the second file holds the frames
  // up to the press, with its trailer, and plays.
  const long second = ProbePackets(jobs[1].Target, "v");
  EXPECT_GT(second, 0);
  EXPECT_LE(second, 11);
  // The first file is complete, every packet from its first key frame.
  EXPECT_EQ(ProbePackets(jobs[0].Target, "v"), CountFromFirstKey(rec.Files[0]).Video);
  std::string said;
  EXPECT_TRUE(DecodesClean(jobs[1].Target, &said)) << said;
}

TEST(AviBatch, AFailedWriteIsAFailureAndRemovesTheTarget) {
  vztest::TempDir dir;
  const TSimRecordings rec = MakeSimRecordings(dir.str(), "h264:cif:25:256:25", 1, 2, kFirst, 600);
  const std::string out = (dir / "full.avi").string();
  // A file-size limit makes the disk "full" after 32 KiB for this process;
  // the signal it raises is ignored so the write itself reports the error.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // A cap of 32 KiB, so the conversion fails part-way through the write.
  small.rlim_cur = 32 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  vz::TAviConvert convert;
  std::atomic<bool> cancel{false};
  const vz::TConvertResult r = convert.Convert(rec.Files[0], out, cancel);
  // Limit and handler are restored right after Convert, before the checks, so later tests in the
  // process write normally.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(r, vz::TConvertResult::Failed);
  EXPECT_FALSE(convert.Error().empty());
  // The failed target is removed rather than left part-written.
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
