/*
 * Exports one camera's time range by opening its record files, ordering them by start time and
 * streaming their frames into a TMuxOut. The first file holding video in the range sets up the
 * output: its start key frame gives the codec, extradata and picture size, and its header gives
 * the frame rate and the optional audio stream. Frames are copied from that file and the later
 * ones, shifted so that from is time 0, until a frame reaches to, the codec changes, cancel is set
 * or the files end. A finished file gets a SHA-256 sum file or is removed.
 */
#include "class_RangeExport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "ExportTargetName.h"
#include "FileSha256.h"
#include "LogWriter.h"
#include "RecStreamInfo.h"
#include "class_MuxOut.h"
#include "class_RecFileReader.h"

namespace vz {

namespace {

// Frame time stamps are in microseconds and both output streams use this time base, so pts need no
// conversion before Write.
constexpr int64_t kUs = 1000000;
constexpr AVRational kMicros{1, 1000000};

const char* MuxerOf(TRangeFormat f) { return f == TRangeFormat::Mp4 ? "mp4" : "matroska"; }
const char* ExtOf(TRangeFormat f) { return f == TRangeFormat::Mp4 ? ".mp4" : ".mkv"; }

struct TSource {
  std::unique_ptr<TRecFileReader> Reader;
  uint32_t Start = 0;
};

// Where the export starts in a file: the key frame at or before the first
// video frame at or after from_us, or the first key frame after it; 0 when
// the file holds no video frame of the range.
uint64_t FindStart(TRecFileReader& r, int64_t from_us, int64_t to_us) {
  uint64_t lastKey = 0;
  bool past = false;  // a video frame at or after from_us was seen
  TRecFrame h{};
  while (r.PeekHead(h)) {
    const int64_t ts = static_cast<int64_t>(h.Head.TimeStamp);
    // A frame at or past the end before any start was found means the file holds nothing of the
    // range.
    if (ts >= to_us) return 0;
    if (h.Kind == TFrameKind::Video) {
      // Keys at 100 s and 110 s with from at 103 s: the 103 s frame is no key, so the 100 s key is
      // returned; with no key before 103 s in the file, the 110 s key is.
      if (h.IsVideoKey() && (past || ts >= from_us)) return h.Offset;
      if (ts >= from_us) {
        if (lastKey != 0) return lastKey;
        past = true;  // no key frame before it in this file: wait for the next one
      }
      // Only keys before from_us get here, since a key at or after it was returned above.
      if (h.IsVideoKey()) lastKey = h.Offset;
    }
    r.Skip(h);
  }
  return 0;
}

}  // namespace

std::string RecClockText(int64_t seconds, bool readable) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);  // the record clock is local wall time already
  char text[32];
  const std::size_t n = readable ? std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm)
                                 : std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &tm);
  if (n == 0) return {};
  return text;
}

std::vector<std::string> TRangeExport::Targets(const std::vector<TRangeCamera>& cameras, int64_t from, int64_t to,
                                               TRangeFormat format, const std::string& folder) {
  std::vector<std::string> names;
  for (const TRangeCamera& c : cameras) {
    // The extension is added by ExportFileName; the dots of an address stay.
    names.push_back(c.Name + "_" + RecClockText(from) + "_" + RecClockText(to) + ".range");
  }
  return ExportTargets(names, folder, ExtOf(format));
}

TRangeResult TRangeExport::Export(const TRangeCamera& camera, int64_t from, int64_t to, TRangeFormat format,
                                  const std::string& target, const std::atomic<bool>& cancel,
                                  const TProgress& progress) {
  TRangeResult res;
  res.Target = target;
  if (to <= from || from < 0) {
    res.Error = "empty time range";
    return res;
  }
  const int64_t fromUs = from * kUs;
  const int64_t toUs = to * kUs;

  std::vector<TSource> sources;
  uint64_t total = 0;
  for (const std::string& f : camera.Files) {
    TSource s;
    s.Reader = std::make_unique<TRecFileReader>();
    if (!s.Reader->Open(f)) {
      WriteLog("Range export of " + camera.Name + ": cannot read " + f);
      continue;
    }
    s.Start = s.Reader->Header().StartTime;
    // total counts only the files that opened, the same sizes the done sums add up below.
    total += s.Reader->Size();
    sources.push_back(std::move(s));
  }
  std::stable_sort(sources.begin(), sources.end(), [](const TSource& a, const TSource& b) { return a.Start < b.Start; });

  TMuxOut out;
  int vs = -1;
  int as = -1;
  // block and sampleRate keep these values unless an audio stream is added; audio is only written
  // when as >= 0, so the division by sampleRate happens only then.
  int block = 1;
  int sampleRate = 0;
  AVCodecID codec = AV_CODEC_ID_NONE;
  int64_t frameUs = kUs / kExportDefaultFps;
  // INT64_MIN lets the first frame through even with a negative pts (video before from).
  int64_t lastVideo = INT64_MIN;
  int64_t lastAudio = INT64_MIN;
  uint64_t done = 0;
  bool finished = false;
  std::vector<uint8_t> buf(kRecMaxFrameBytes);

  for (TSource& s : sources) {
    TRecFileReader& r = *s.Reader;
    const uint64_t size = r.Size();
    if (finished || cancel.load()) break;
    if (!r.Seek(kRecFirstFrameOffset)) {
      done += size;
      continue;
    }
    const TRecFileHeader& header = r.Header();
    if (vs < 0) {
      const uint64_t start = FindStart(r, fromUs, toUs);
      if (start == 0 || !r.Seek(start)) {
        done += size;
        continue;
      }
      codec = RecVideoCodec(header.Video.Codec);
      if (codec == AV_CODEC_ID_NONE) {
        done += size;
        continue;
      }
      TRecFrame h{};
      TFrameView key{};
      // The start key frame is read once for its payload, then the reader is put back on it so
      // that frame is exported too.
      if (!r.ReadFrame(buf.data(), buf.size(), h, key) || !r.Seek(start)) {
        done += size;
        continue;
      }
      TMuxVideo video;
      video.Codec = codec;
      const int fps = RecFrameRate(header);
      // At 25 fps frameUs is 40000, the duration given to every video packet.
      frameUs = kUs / fps;
      video.FrameRate = AVRational{fps, 1};
      video.TimeBase = kMicros;
      video.Extradata = KeyFrameExtradata(codec, key.Payload, key.PayloadBytes);
      if (!RecPictureSize(header, video.Width, video.Height) &&
          !ProbePictureSize(codec, key.Payload, key.PayloadBytes, video.Width, video.Height)) {
        res.Error = "no picture size";
        return res;
      }
      if (!out.Open(target, MuxerOf(format))) {
        res.Error = out.Error();
        return res;
      }
      vs = out.AddVideo(video);
      TMuxAudio audio;
      std::string why;
      if (!RecAudioStream(header, audio, why)) {
        res.Note = "no audio: " + why;
      } else if (!out.Accepts(audio.Codec)) {
        res.Note = std::string("no audio: the container does not hold ") + avcodec_get_name(audio.Codec);
      } else {
        audio.TimeBase = kMicros;
        as = out.AddAudio(audio);
        block = AudioBlockBytes(audio);
        sampleRate = audio.SampleRate;
      }
      if (!res.Note.empty()) WriteLog("Range export of " + camera.Name + ": " + res.Note);
      if (vs < 0 || !out.Begin()) {
        res.Error = out.Error().empty() ? "no stream" : out.Error();
        return res;
      }
    } else if (RecVideoCodec(header.Video.Codec) != codec) {
      res.Note = "the video codec changes at " + RecClockText(header.StartTime) + "; the export ends there";
      WriteLog("Range export of " + camera.Name + ": " + res.Note);
      break;
    }

    TRecFrame h{};
    TFrameView frame{};
    while (r.ReadFrame(buf.data(), buf.size(), h, frame)) {
      if (cancel.load(std::memory_order_relaxed)) break;
      const int64_t ts = static_cast<int64_t>(frame.Head.TimeStamp);
      if (ts >= toUs) {
        // finished also stops the outer loop, so files after this one are not read.
        finished = true;
        break;
      }
      // Negative for the frames between the start key frame and from, so the file's time 0 is
      // from.
      const int64_t pts = ts - fromUs;
      if (frame.Kind == TFrameKind::Video) {
        if (pts <= lastVideo) continue;  // a clock that went back: the muxer needs rising times
        if (!out.Write(vs, frame.Payload, frame.PayloadBytes, pts, frameUs, frame.Head.IsIFrame != 0)) {
          res.Error = out.Error();
          return res;
        }
        lastVideo = pts;
        ++res.VideoFrames;
      } else if (as >= 0 && pts >= 0 && pts > lastAudio) {
        // Only whole blocks are written: a 641-byte payload with a block of 2 gives 320 samples
        // and 640 bytes, and at 8000 Hz a duration of 40000 µs.
        const int64_t samples = frame.PayloadBytes / block;
        if (samples > 0) {
          if (!out.Write(as, frame.Payload, static_cast<std::size_t>(samples * block), pts,
                         samples * kUs / sampleRate, true)) {
            res.Error = out.Error();
            return res;
          }
          lastAudio = pts;
          ++res.AudioFrames;
        }
      }
      // done covers the files already passed, including skipped ones, so progress rises across
      // files.
      if (progress) progress(done + r.Position(), total);
    }
    done += size;
  }

  if (vs < 0 || res.VideoFrames == 0) {
    res.Error = cancel.load() ? "cancelled" : "no pictures in the time range";
    return res;  // out's destructor removes a file begun
  }
  if (!out.Finish()) {
    res.Error = out.Error();
    return res;
  }
  // The sum is taken of the finished file; a file without its sum file is deleted.
  res.SumFile = WriteSha256File(target);
  if (res.SumFile.empty()) {
    std::remove(target.c_str());
    res.Error = "cannot write the sum file";
    return res;
  }
  // A cancelled export that wrote frames is kept as a shorter finished file and reported as
  // Cancelled.
  res.Result = cancel.load() ? TConvertResult::Cancelled : TConvertResult::Ok;
  return res;
}

}  // namespace vz
