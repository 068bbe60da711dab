/*
 * Wires a live player's video unit together: the decoder, the renderer and the live decode path
 * that is built from seams pointing at both. The constructor builds live_ from LiveSeams() and
 * hooks the renderer's OSD updater and draw hook back into this object. The destructor unhooks
 * both before it closes the decoder. Overlay inputs come in through atomics and the
 * osd_lock_-guarded video record, and UpdateOsd gathers them for each drawn frame.
 */
#include "class_PlayVideo.h"

#include <QPainter>

#include <memory>

#include "DecoderLock.h"
#include "LiveOsd.h"
#include "PlayParts.h"

namespace vz {

// Builds the seams TLiveDecode drives. It decodes through decoder_, hands pictures to render_ and
// asks this unit which codec a stream type uses. On a size change it resizes the renderer before
// it tells the host. The lambdas capture this, so live_ must not outlive the unit.
TLiveDecodeSeams TPlayVideo::LiveSeams() {
  TLiveDecodeSeams s;
  s.Decoder = &decoder_;
  s.Sink = &render_;
  s.CodecForStream = [this](int32_t stream_type) { return CodecForStream(stream_type); };
  s.OnSizeChanged = [this](int32_t width, int32_t height, uint8_t channel) {
    render_.SetPictureSize(width, height);
    host_.PictureSizeChanged(width, height, channel);
  };
  return s;
}

// live_ takes the addresses of decoder_ and render_ through LiveSeams(), so both must be declared,
// and therefore built, before live_.
TPlayVideo::TPlayVideo(IVideoHost& host, const TDspInfoLst& list)
    : host_(host), render_(&list), live_(LiveSeams()) {
  render_.SetOsdUpdater([this](TRender& render, const TFrameView& frame) { UpdateOsd(render, frame); });
  render_.SetDrawHook([this](QPainter* dc, int32_t channel) {
    host_.PictureDrawn(reinterpret_cast<uintptr_t>(dc), channel);
  });
}

// The hooks are cleared first, so no draw or OSD callback reaches members while the unit is being
// destroyed.
TPlayVideo::~TPlayVideo() {
  render_.SetDrawHook(nullptr);
  render_.SetOsdUpdater(nullptr);
  CloseVideo();
}

void TPlayVideo::RegisterForPlayers() {
  RegisterPlayVideo([](IVideoHost& host, const TDspInfoLst& list) -> std::unique_ptr<IPlayVideo> {
    return std::make_unique<TPlayVideo>(host, list);
  });
}

int32_t TPlayVideo::CodecKind() const { return decoder_.Codec(); }

bool TPlayVideo::OpenVideo(int32_t codec_kind) { return live_.Reopen(codec_kind); }

void TPlayVideo::CloseVideo() {
  // The decoder is closed under the shared decoder lock, so a close does not overlap a stream
  // change that holds it.
  std::lock_guard<std::mutex> hold(DecoderLock());
  decoder_.Close();
}

bool TPlayVideo::OpenAudio(int32_t codec_kind) {
  // Audio is handed on undecoded; only its kind is kept.
  audio_codec_.store(codec_kind);
  return true;
}

void TPlayVideo::SetDecodeStyle(uint8_t style) { decoder_.SetDecodeStyle(style); }

void TPlayVideo::UseGate(TDecodeGate* gate) {
  // The handler's gate takes over the style the decoder had so far.
  if (gate != nullptr) gate->SetDecodeStyle(decoder_.DecodeStyle());
  decoder_.UseGate(gate);
}

int32_t TPlayVideo::PictureWidth() const { return decoder_.Width(); }

int32_t TPlayVideo::PictureHeight() const { return decoder_.Height(); }

void TPlayVideo::SetTunnelChannel(int32_t channel) { live_.SetTunnel(true, channel); }

void TPlayVideo::SetRenderSize(int32_t width, int32_t height) {
  render_.SetPictureSize(width, height);
  // The renderer and the live decode path each keep the shown size, so both are told.
  live_.SetShownSize(width, height);
}

void TPlayVideo::RecreateRender() {
  // The renderer draws into an image of its own format, not the screen's,
  // so a display change leaves nothing to rebuild.
}

bool TPlayVideo::SaveToJpg(int32_t channel, const std::string& file, const TSnapshotPlace& place) {
  return snapshot_.SaveLiveJpg(render_, channel, file.c_str(), place.Folder, place.SvrAddr, place.DataPort);
}

void TPlayVideo::SetVideoCfg(const TVideoCfg& video) {
  std::lock_guard<std::mutex> g(osd_lock_);
  video_cfg_ = video;
}

// Stream type 1 takes the sub-stream codec from the pushed video record and any other type takes
// the main one; for example, 0 gives video_cfg_.Codec.
int32_t TPlayVideo::CodecForStream(int32_t stream_type) {
  std::lock_guard<std::mutex> g(osd_lock_);
  return stream_type == 1 ? static_cast<int32_t>(video_cfg_.SubCodec) : video_cfg_.Codec;
}

// Runs for each picture the renderer draws. Recording state and the alarm indicator are only
// looked up when the OSD is shown. The indicator is decided from the frame's second and the pushed
// alarm time.
void TPlayVideo::UpdateOsd(TRender& render, const TFrameView& frame) {
  TLiveOsdFrame f;
  f.Second = static_cast<int64_t>(frame.Second());
  f.TimeStamp = frame.Head.TimeStamp;
  f.StatusLine = decoder_.Stats().StatusLine();
  f.ShowOSD = show_osd_.load();
  if (f.ShowOSD) {
    f.NormalRecording = normal_recording_.load();
    f.AlarmOn = AlarmIndicatorOn(f.Second, alarm_time_.load());
  }
  // osd_lock_ is held only while video_cfg_ is read and the overlay updated; the atomics above
  // need no lock.
  std::lock_guard<std::mutex> g(osd_lock_);
  UpdateLiveOsd(render, video_cfg_, f);
}

namespace {
// Every live player decodes and draws through TPlayVideo unless a test
// installs another unit.
const bool kRegistered = (TPlayVideo::RegisterForPlayers(), true);
}  // namespace

}  // namespace vz
