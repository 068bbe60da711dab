/*
 * Wraps one libavformat output context for stream copy. Open creates the muxer, packet and file;
 * AddVideo and AddAudio declare streams; Begin writes the header; Write hands packets over; Finish
 * writes the trailer and closes. Every failure goes through Fail, which keeps the error text and
 * calls Abort. Abort frees everything and deletes the file once it was created, and the destructor
 * calls Abort, so an unfinished file goes with the object. begun_ separates the stream set-up
 * phase from the packet phase.
 */
#include "class_MuxOut.h"

#include <cstdio>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace vz {

TMuxOut::~TMuxOut() { Abort(); }

// Always returns false, so callers can write return Fail(...); Abort leaves error_ untouched, so
// the text survives the clean-up.
bool TMuxOut::Fail(const char* what, int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  error_ = std::string(what) + ": " + text;
  Abort();
  return false;
}

bool TMuxOut::Open(const std::string& path, const char* format) {
  // Abort comes first, so reopening drops and deletes any earlier unfinished file by the old path_
  // before path_ is replaced.
  Abort();
  error_.clear();
  path_ = path;
  int err = avformat_alloc_output_context2(&ctx_, nullptr, format, path.c_str());
  if (err < 0 || ctx_ == nullptr) return Fail("no muxer", err < 0 ? err : AVERROR_MUXER_NOT_FOUND);
  pkt_ = av_packet_alloc();
  if (pkt_ == nullptr) return Fail("no packet", AVERROR(ENOMEM));
  err = avio_open(&ctx_->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (err < 0) return Fail("cannot create the file", err);
  return true;
}

bool TMuxOut::Accepts(AVCodecID codec) const {
  return ctx_ != nullptr && avformat_query_codec(ctx_->oformat, codec, FF_COMPLIANCE_NORMAL) == 1;
}

int TMuxOut::AddVideo(const TMuxVideo& video) {
  if (ctx_ == nullptr || begun_) return -1;
  AVStream* st = avformat_new_stream(ctx_, nullptr);
  if (st == nullptr) return -1;
  AVCodecParameters* p = st->codecpar;
  p->codec_type = AVMEDIA_TYPE_VIDEO;
  p->codec_id = video.Codec;
  p->codec_tag = video.Tag;
  p->width = video.Width;
  p->height = video.Height;
  if (!video.Extradata.empty()) {
    // Allocated zeroed with the input padding libavcodec expects after extradata; from here the
    // stream's parameters hold it and it is freed with the context.
    p->extradata = static_cast<uint8_t*>(av_mallocz(video.Extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (p->extradata == nullptr) return -1;
    std::memcpy(p->extradata, video.Extradata.data(), video.Extradata.size());
    p->extradata_size = static_cast<int>(video.Extradata.size());
  }
  st->time_base = video.TimeBase;
  st->avg_frame_rate = video.FrameRate;
  st->r_frame_rate = video.FrameRate;
  inBase_.push_back(video.TimeBase);
  return st->index;
}

int TMuxOut::AddAudio(const TMuxAudio& audio) {
  if (ctx_ == nullptr || begun_) return -1;
  AVStream* st = avformat_new_stream(ctx_, nullptr);
  if (st == nullptr) return -1;
  AVCodecParameters* p = st->codecpar;
  p->codec_type = AVMEDIA_TYPE_AUDIO;
  p->codec_id = audio.Codec;
  p->codec_tag = 0;  // the muxer derives the wave format tag from the codec
  p->sample_rate = audio.SampleRate;
  av_channel_layout_default(&p->ch_layout, audio.Channels);
  p->bits_per_coded_sample = audio.BitsPerSample;
  // Mono 16-bit at 8000 Hz gives block_align 2 and bit_rate 128000.
  p->block_align = audio.Channels * audio.BitsPerSample / 8;
  p->bit_rate = static_cast<int64_t>(audio.SampleRate) * audio.Channels * audio.BitsPerSample;
  p->frame_size = 0;
  st->time_base = audio.TimeBase;
  inBase_.push_back(audio.TimeBase);
  return st->index;
}

bool TMuxOut::Begin() {
  if (ctx_ == nullptr || begun_) return false;
  // The muxer may change each stream's time_base here, which is why Write rescales from inBase_
  // rather than using the caller's base as is.
  const int err = avformat_write_header(ctx_, nullptr);
  if (err < 0) return Fail("cannot write the file header", err);
  begun_ = true;
  return true;
}

bool TMuxOut::Write(int stream, const uint8_t* data, std::size_t size, int64_t pts, int64_t duration,
                    bool key) {
  if (!begun_ || stream < 0 || static_cast<std::size_t>(stream) >= inBase_.size() || data == nullptr ||
      size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    error_ = "bad packet";
    return false;
  }
  // The muxer keeps nothing of an unreferenced packet beyond the call, so
  // the caller's buffer is handed over without a copy.
  av_packet_unref(pkt_);
  pkt_->data = const_cast<uint8_t*>(data);
  pkt_->size = static_cast<int>(size);
  pkt_->stream_index = stream;
  pkt_->pts = pts;
  pkt_->dts = pts;
  pkt_->duration = duration;
  pkt_->flags = key ? AV_PKT_FLAG_KEY : 0;
  // With a caller base of 1/1000000 and a stream base of 1/1000, pts 40000 becomes 40.
  av_packet_rescale_ts(pkt_, inBase_[static_cast<std::size_t>(stream)], ctx_->streams[stream]->time_base);
  const int err = av_write_frame(ctx_, pkt_);
  // Detached again, so the next unref or the final free never touches the caller's buffer.
  pkt_->data = nullptr;
  pkt_->size = 0;
  if (err < 0) return Fail("cannot write", err);
  return true;
}

bool TMuxOut::Finish() {
  if (!begun_) {
    error_ = "nothing written";
    Abort();
    return false;
  }
  int err = av_write_trailer(ctx_);
  if (err < 0) return Fail("cannot write the trailer", err);
  // A write error in the buffered I/O may show only in pb->error, so it is checked before the
  // close.
  if (ctx_->pb != nullptr && ctx_->pb->error < 0) return Fail("cannot write", ctx_->pb->error);
  err = avio_closep(&ctx_->pb);
  if (err < 0) return Fail("cannot close the file", err);
  avformat_free_context(ctx_);
  ctx_ = nullptr;
  av_packet_free(&pkt_);
  begun_ = false;
  inBase_.clear();
  return true;
}

void TMuxOut::Abort() {
  if (ctx_ != nullptr) {
    // Only a file this object created is deleted; a failed muxer lookup leaves any existing file
    // at path_ alone.
    const bool opened = ctx_->pb != nullptr;
    if (opened) avio_closep(&ctx_->pb);
    avformat_free_context(ctx_);
    ctx_ = nullptr;
    if (opened) std::remove(path_.c_str());
  }
  av_packet_free(&pkt_);
  begun_ = false;
  inBase_.clear();
}

}  // namespace vz
