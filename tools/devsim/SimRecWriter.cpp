/*
 * Builds a whole record file in memory and writes it in one go. A zeroed header of kFileHeader
 * bytes is reserved first. The loop's encoded frames are then appended, cycling through the loop,
 * with an audio tone block after every fifth video frame. Only then is the header filled in,
 * because its length field needs the final size. Each frame's stream-type field carries the offset
 * of the latest key frame. NameFor turns start seconds into the device path reported for a
 * recording, and Write fills the SimRecording only after the bytes have reached the disk.
 */
#include "SimRecWriter.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "SimAudio.h"
#include "SimBytes.h"
#include "SimLayout.h"

namespace vzsim {

using namespace layout;

namespace {

constexpr uint32_t kDevType = 1;
constexpr const char* kMaker = "vzDevSim recorder";
constexpr const char* kAddress = "127.0.0.1";
constexpr int kFramesPerTone = 5;

// Appends one frame: the fixed head, then the payload. The length field is the payload size plus
// kFrameLenExtra, which is the value a reader checks a frame's length against. The stamp is in
// microseconds.
void Frame(std::vector<uint8_t>& file, uint32_t marker, const uint8_t* payload, size_t n, uint64_t stampUs, bool key,
           uint32_t backLink) {
  uint8_t head[kFrameHead] = {};
  PutU32(head, sizeof head, 0, marker);
  PutU32(head, sizeof head, 4, static_cast<uint32_t>(n) + kFrameLenExtra);
  PutU64(head, sizeof head, kFrameStamp, stampUs);
  PutU8(head, sizeof head, kFrameKey, key ? 1 : 0);
  PutU32(head, sizeof head, kFrameStreamType, backLink);
  file.insert(file.end(), head, head + sizeof head);
  file.insert(file.end(), payload, payload + n);
}

}  // namespace

std::string SimRecWriter::NameFor(uint32_t start) {
  const time_t t = static_cast<time_t>(start);
  std::tm tm{};
  gmtime_r(&t, &tm);  // device seconds are local wall-clock time already
  char name[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions; every field is zero-padded,
  // so names sort in time order.
  std::snprintf(name, sizeof name, "/mnt/rec/%04d%02d%02d_%02d%02d%02d_0.av", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return name;
}

bool SimRecWriter::Write(const std::string& path, const SimLoop& loop, const SimRecordingPlan& plan,
                         SimRecording* out, std::string* error) {
  // Both channel records must be at least their full size, because fields are read from them and
  // byte ranges are copied out of them below.
  if (loop.frames.empty() || plan.videoRecord.size() < kVideoCfgSize || plan.audioRecord.size() < kAudioCfgSize) {
    if (error) *error = "nothing to record";
    return false;
  }
  std::vector<uint8_t> file(kFileHeader, 0);
  // A loop without a rate falls back to 25 fps, and a plan of zero or fewer seconds records one
  // second; 25 fps over 2 seconds gives 50 frames.
  const int fps = loop.format.fps > 0 ? loop.format.fps : 25;
  const int frames = fps * (plan.seconds > 0 ? plan.seconds : 1);
  const SimAudioFormat audioFormat = SimAudio::FormatFrom(
      static_cast<int32_t>(GetU32(plan.audioRecord.data(), kAudioCfgSize, kAudioChannels)),
      static_cast<int32_t>(GetU32(plan.audioRecord.data(), kAudioCfgSize, kAudioRate)),
      static_cast<int32_t>(GetU32(plan.audioRecord.data(), kAudioCfgSize, kAudioBits)));
  // The tone's format comes from the channel's audio record, so its block size follows that
  // record's channels, rate and bits.
  SimAudio tone(audioFormat, 0);
  const uint64_t startUs = static_cast<uint64_t>(plan.start) * 1000000u;
  uint32_t lastKey = 0;
  bool haveKey = false;
  for (int i = 0; i < frames; ++i) {
    // Frames repeat from the start of the loop when the recording is longer than the loop.
    const SimEncodedFrame& f = loop.frames[static_cast<size_t>(i) % loop.frames.size()];
    // Evenly spaced stamps from the start time; at 25 fps, frame 3 is stamped start + 120000 us.
    const uint64_t stamp = startUs + static_cast<uint64_t>(i) * 1000000u / static_cast<uint64_t>(fps);
    // Taken before appending, so it is this frame's own offset, which later frames link back to.
    const uint32_t at = static_cast<uint32_t>(file.size());
    // A key frame links to the key frame before it; the first one to itself.
    const uint32_t link = f.key ? (haveKey ? lastKey : at) : (haveKey ? lastKey : static_cast<uint32_t>(kFileHeader));
    Frame(file, kMarkVideo, f.bytes.data(), f.bytes.size(), stamp, f.key, link);
    if (f.key) {
      lastKey = at;
      haveKey = true;
    }
    // Fires on frames 4, 9, 14 and so on, so 50 frames carry 10 tone blocks, each stamped like the
    // video frame before it.
    if (i % kFramesPerTone == kFramesPerTone - 1) {
      Frame(file, kMarkAudio, tone.Next(), tone.BlockBytes(), stamp, false, haveKey ? lastKey : kFileHeader);
    }
  }
  // Integer division: 50 frames at 25 fps end 2 seconds after the start, and any partial second is
  // dropped.
  const uint32_t end = plan.start + static_cast<uint32_t>(frames / fps);
  uint8_t* h = file.data();
  PutU32(h, kFileHeader, kFileDevType, kDevType);
  // A file still being recorded reports length 0 and end 0.
  PutU32(h, kFileHeader, kFileLength, plan.stillRecording ? 0 : static_cast<uint32_t>(file.size()));
  PutU32(h, kFileHeader, kFileStart, plan.start);
  PutU32(h, kFileHeader, kFileEnd, plan.stillRecording ? 0 : end);
  PutText(h, kFileHeader, kFileMaker, 20, kMaker);
  PutText(h, kFileHeader, kFileAddress, 20, kAddress);
  PutU32(h, kFileHeader, kFileOne1, 1);
  PutU32(h, kFileHeader, kFileOne2, 1);
  // Copies a slice of each channel record into the header. The width, height and codec fields are
  // then overwritten at their offsets within that slice.
  std::copy_n(plan.videoRecord.begin() + kFileVideoFrom, kFileVideoBytes, file.begin() + kFileVideo);
  std::copy_n(plan.audioRecord.begin() + kFileAudioFrom, kFileAudioBytes, file.begin() + kFileAudio);
  // The picture as recorded: the loop's own size and codec.
  PutU32(h, kFileHeader, kFileVideo + kVideoWidth - kFileVideoFrom, static_cast<uint32_t>(loop.format.width));
  PutU32(h, kFileHeader, kFileVideo + kVideoHeight - kFileVideoFrom, static_cast<uint32_t>(loop.format.height));
  PutU32(h, kFileHeader, kFileVideo + kVideoCodec - kFileVideoFrom, static_cast<uint32_t>(loop.format.codec));

  std::error_code ec;
  // A failure here is ignored; it surfaces as a failed open or write just below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream os(path, std::ios::binary | std::ios::trunc);
  os.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // The stream state covers both a failed open and a failed write; the file can be left partly
  // written.
  if (!os) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  // The caller's record is filled only on success, with the same size that was written.
  if (out) {
    out->name = NameFor(plan.start);
    out->start = plan.start;
    out->end = plan.stillRecording ? 0 : end;
    out->size = static_cast<uint32_t>(file.size());
  }
  return true;
}

}  // namespace vzsim
