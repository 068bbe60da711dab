/*
 * Maps a record file header's video and audio fields onto libavcodec codec ids and muxer settings,
 * rejecting values outside fixed ranges. Video frame rate and size come from the header when they
 * are in range. ProbePictureSize instead runs one key frame through a decoder, and
 * KeyFrameExtradata runs it through the extract_extradata bitstream filter. Every FFmpeg object is
 * held by a unique_ptr whose deleter frees it on each return path.
 */
#include "RecStreamInfo.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
}

namespace vz {

namespace {

constexpr uint32_t Tag(char a, char b, char c, char d) {
  // Little-endian four-character code: a is the lowest byte, so the tag's bytes in memory read a,
  // b, c, d.
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// Inclusive range: 16 and 8192 both pass.
bool SideOk(int v) { return v >= kExportMinSide && v <= kExportMaxSide; }

struct TCodecCtxFree {
  // The deleters pass the address of their copy because the libav free functions take a pointer to
  // the pointer and null it.
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct TFrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct TPacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct TBsfFree {
  void operator()(AVBSFContext* b) const { av_bsf_free(&b); }
};

}  // namespace

AVCodecID RecVideoCodec(int32_t codec) {
  switch (codec) {
    case kRecCodecMpeg4:
      return AV_CODEC_ID_MPEG4;
    case kRecCodecMjpeg:
      return AV_CODEC_ID_MJPEG;
    case kRecCodecH264:
      return AV_CODEC_ID_H264;
    default:
      // An unknown codec gives NONE, which AviVideoTag in turn maps to tag 0.
      return AV_CODEC_ID_NONE;
  }
}

uint32_t AviVideoTag(AVCodecID codec) {
  switch (codec) {
    case AV_CODEC_ID_H264:
      return Tag('H', '2', '6', '4');
    case AV_CODEC_ID_MPEG4:
      return Tag('D', 'I', 'V', 'X');
    case AV_CODEC_ID_MJPEG:
      return Tag('M', 'J', 'P', 'G');
    default:
      return 0;
  }
}

int RecFrameRate(const TRecFileHeader& header) {
  const int32_t fps = header.Video.FrameRate;
  // Example: 0 or 300 gives 25; 30 stays 30.
  return fps >= 1 && fps <= kExportMaxFps ? fps : kExportDefaultFps;
}

bool RecPictureSize(const TRecFileHeader& header, int& width, int& height) {
  if (!SideOk(header.Video.Width) || !SideOk(header.Video.Height)) return false;
  width = header.Video.Width;
  height = header.Video.Height;
  return true;
}

bool ProbePictureSize(AVCodecID codec, const uint8_t* data, std::size_t size, int& width, int& height) {
  // Null, empty or oversized input is rejected before the size is passed to libav as an int.
  if (data == nullptr || size == 0 || size > static_cast<std::size_t>(kRecMaxFrameBytes)) return false;
  const AVCodec* dec = avcodec_find_decoder(codec);
  if (dec == nullptr) return false;
  std::unique_ptr<AVCodecContext, TCodecCtxFree> ctx(avcodec_alloc_context3(dec));
  std::unique_ptr<AVFrame, TFrameFree> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, TPacketFree> pkt(av_packet_alloc());
  if (!ctx || !frame || !pkt) return false;
  // With a single decoding thread, the frame comes out after this one packet and the drain,
  // without waiting for more input.
  ctx->thread_count = 1;
  if (avcodec_open2(ctx.get(), dec, nullptr) < 0) return false;
  // A padded copy: decoders read a little past the end of their input.
  if (av_new_packet(pkt.get(), static_cast<int>(size)) < 0) return false;
  std::copy(data, data + size, pkt->data);
  pkt->flags = AV_PKT_FLAG_KEY;
  if (avcodec_send_packet(ctx.get(), pkt.get()) < 0) return false;
  // The result of the drain is not checked; a failure shows up at receive.
  avcodec_send_packet(ctx.get(), nullptr);  // drain: one frame in, its picture out
  if (avcodec_receive_frame(ctx.get(), frame.get()) < 0) return false;
  // The decoded size is checked too, so a stream claiming an absurd size is still refused.
  if (!SideOk(frame->width) || !SideOk(frame->height)) return false;
  width = frame->width;
  height = frame->height;
  return true;
}

std::vector<uint8_t> KeyFrameExtradata(AVCodecID codec, const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> out;
  // Only H.264 and MPEG-4 are handled; any other codec gives empty.
  if (codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_MPEG4) return out;
  if (data == nullptr || size == 0 || size > static_cast<std::size_t>(kRecMaxFrameBytes)) return out;
  const AVBitStreamFilter* f = av_bsf_get_by_name("extract_extradata");
  if (f == nullptr) return out;
  AVBSFContext* raw = nullptr;
  if (av_bsf_alloc(f, &raw) < 0) return out;
  std::unique_ptr<AVBSFContext, TBsfFree> bsf(raw);
  // The filter must know the codec before init, which is why the input parameters are set first.
  bsf->par_in->codec_type = AVMEDIA_TYPE_VIDEO;
  bsf->par_in->codec_id = codec;
  if (av_bsf_init(bsf.get()) < 0) return out;
  std::unique_ptr<AVPacket, TPacketFree> pkt(av_packet_alloc());
  if (!pkt || av_new_packet(pkt.get(), static_cast<int>(size)) < 0) return out;
  std::copy(data, data + size, pkt->data);
  pkt->flags = AV_PKT_FLAG_KEY;
  if (av_bsf_send_packet(bsf.get(), pkt.get()) < 0) return out;
  if (av_bsf_receive_packet(bsf.get(), pkt.get()) < 0) return out;
  std::size_t n = 0;
  // The filter returns the extracted set-up as NEW_EXTRADATA side data; a frame carrying none
  // leaves out empty.
  const uint8_t* side = av_packet_get_side_data(pkt.get(), AV_PKT_DATA_NEW_EXTRADATA, &n);
  if (side != nullptr && n > 0) out.assign(side, side + n);
  return out;
}

bool RecAudioStream(const TRecFileHeader& header, TMuxAudio& out, std::string& why) {
  const TRecAudioPart& a = header.Audio;
  TMuxAudio m;
  switch (a.Codec) {
    case kWaveFormatPcm:
      // PCM is copied only as 8-bit unsigned or 16-bit signed little-endian samples.
      if (a.BitsPerSample == 8) {
        m.Codec = AV_CODEC_ID_PCM_U8;
      } else if (a.BitsPerSample == 16) {
        m.Codec = AV_CODEC_ID_PCM_S16LE;
      } else {
        why = "PCM of " + std::to_string(a.BitsPerSample) + " bits";
        return false;
      }
      m.BitsPerSample = a.BitsPerSample;
      break;
    case kWaveFormatALaw:
      m.Codec = AV_CODEC_ID_PCM_ALAW;
      // A-law and mu-law are always 8 bits; the header's BitsPerSample is not used for them.
      m.BitsPerSample = 8;
      break;
    case kWaveFormatMuLaw:
      m.Codec = AV_CODEC_ID_PCM_MULAW;
      m.BitsPerSample = 8;
      break;
    default:
      why = "audio format " + std::to_string(a.Codec);
      return false;
  }
  if (a.Channels != 1 && a.Channels != 2) {
    why = std::to_string(a.Channels) + " audio channels";
    return false;
  }
  if (a.SampleRate < 8000 || a.SampleRate > 48000) {
    why = "audio rate " + std::to_string(a.SampleRate);
    return false;
  }
  m.Channels = a.Channels;
  m.SampleRate = a.SampleRate;
  // One time-base tick per sample.
  m.TimeBase = AVRational{1, a.SampleRate};
  // out is written only on success, so a refusal leaves it unchanged.
  out = m;
  return true;
}

// Example: stereo 16-bit gives 2 * 16 / 8 = 4 bytes; mono mu-law gives 1.
int AudioBlockBytes(const TMuxAudio& audio) { return audio.Channels * audio.BitsPerSample / 8; }

}  // namespace vz
