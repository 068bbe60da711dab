/*
 * Copies a record file's frames, from the first video key frame on, into an AVI container through
 * TMuxOut without re-encoding. Convert resets the counters and messages, validates the source
 * header and codec, and skips to the first key frame. It then sets up the video stream and, when
 * the header allows, an audio stream, and streams frames until the reader runs out or cancel is
 * set. Every failure goes through Fail, so Error() holds the reason. VideoPackets() and
 * AudioSamples() report how far the copy got, even after a failure.
 */
#include "class_AviConvert.h"

#include <memory>
#include <vector>

#include "LogWriter.h"
#include "RecStreamInfo.h"
#include "class_MuxOut.h"
#include "class_RecFileReader.h"

namespace vz {

// Stores the reason and yields Failed, so each early exit in Convert is a single return statement.
TConvertResult TAviConvert::Fail(std::string why) {
  error_ = std::move(why);
  return TConvertResult::Failed;
}

TConvertResult TAviConvert::Convert(const std::string& source, const std::string& target,
                                    const std::atomic<bool>& cancel, const TProgress& progress) {
  // Cleared first so that Error(), Note() and the counters describe only this call.
  error_.clear();
  note_.clear();
  video_ = 0;
  samples_ = 0;
  if (target.empty()) return Fail("no target");
  TRecFileReader reader;
  if (!reader.Open(source)) return Fail("cannot open " + source);
  // A data end at or before the header size means the file holds no frame bytes. The seek places
  // the reader on the first frame record.
  if (reader.DataEnd() <= kRecHeaderSize || !reader.Seek(kRecFirstFrameOffset)) {
    return Fail("no frames in " + source);
  }
  const TRecFileHeader& header = reader.Header();
  const AVCodecID codec = RecVideoCodec(header.Video.Codec);
  if (codec == AV_CODEC_ID_NONE) return Fail("unknown video codec " + std::to_string(header.Video.Codec));

  // Everything in front of the first video key frame (audio included) is
  // left out: a player cannot start a picture there.
  std::vector<uint8_t> buf(kRecMaxFrameBytes);
  TRecFrame head{};
  TFrameView frame{};
  bool found = false;
  // Each non-key record is skipped by its head alone, without reading its payload. The first key
  // frame read lands in frame, and the main loop writes it first.
  while (!found && !cancel.load(std::memory_order_relaxed)) {
    if (!reader.PeekHead(head)) break;
    if (head.IsVideoKey()) {
      found = reader.ReadFrame(buf.data(), buf.size(), head, frame);
      if (!found) break;
    } else {
      reader.Skip(head);
    }
  }
  // cancel converts to its loaded value here. This tells a user abort apart from a file that
  // simply has no key frame.
  if (!found) return Fail(cancel ? "cancelled before the first key frame" : "no key frame in " + source);

  TMuxVideo video;
  video.Codec = codec;
  video.Tag = AviVideoTag(codec);
  const int fps = RecFrameRate(header);
  video.FrameRate = AVRational{fps, 1};
  // A time base of 1/fps makes the packet counter video_ directly the timestamp. For example, at
  // 25 fps packet 50 is at 2 s.
  video.TimeBase = AVRational{1, fps};
  // The header's picture size is preferred. Only when it gives none is the size probed from the
  // first key frame's payload.
  if (!RecPictureSize(header, video.Width, video.Height) &&
      !ProbePictureSize(codec, frame.Payload, frame.PayloadBytes, video.Width, video.Height)) {
    return Fail("no picture size in " + source);
  }
  TMuxAudio audio;
  std::string why;
  const bool withAudio = RecAudioStream(header, audio, why);
  if (!withAudio) {
    note_ = "no audio: " + why;
    WriteLog("AVI export of " + source + ": " + note_);
  }

  TMuxOut out;
  if (!out.Open(target, "avi")) return Fail(out.Error());
  const int vs = out.AddVideo(video);
  const int as = withAudio ? out.AddAudio(audio) : -1;
  if (vs < 0 || (withAudio && as < 0) || !out.Begin()) return Fail(out.Error().empty() ? "no stream" : out.Error());
  // Audio is written in whole blocks of this size. The 1 for video-only output only keeps the
  // division below defined.
  const int block = withAudio ? AudioBlockBytes(audio) : 1;

  const uint64_t size = reader.Size();
  bool cancelled = false;
  for (;;) {
    if (frame.Kind == TFrameKind::Video) {
      if (!out.Write(vs, frame.Payload, frame.PayloadBytes, static_cast<int64_t>(video_), 1,
                     frame.Head.IsIFrame != 0)) {
        return Fail(out.Error());
      }
      ++video_;
    } else if (withAudio) {
      // Counts whole blocks, so a partial block at the end of a frame is dropped. For example,
      // 1000 payload bytes with a block of 4 give n = 250, and samples_ then advances by 250 as
      // the next timestamp.
      const uint64_t n = frame.PayloadBytes / static_cast<uint32_t>(block);
      if (n > 0) {
        if (!out.Write(as, frame.Payload, static_cast<std::size_t>(n) * static_cast<std::size_t>(block),
                       static_cast<int64_t>(samples_), static_cast<int64_t>(n), true)) {
          return Fail(out.Error());
        }
        samples_ += n;
      }
    }
    // Checked after the current frame is written, so a cancelled file still ends on a complete
    // packet.
    if (cancel.load(std::memory_order_relaxed)) {
      cancelled = true;
      break;
    }
    if (progress) progress(reader.Position(), size);
    // The first read that fails ends the copy as the end of data, not as an error.
    if (!reader.ReadFrame(buf.data(), buf.size(), head, frame)) break;
  }
  // The trailer is written on both normal end and cancel, so a cancelled file is still a finished
  // AVI.
  if (!out.Finish()) return Fail(out.Error());
  return cancelled ? TConvertResult::Cancelled : TConvertResult::Ok;
}

}  // namespace vz
