#pragma once
// TPlayVideo: a live player's video unit, the decoder and the renderer
// behind the frame handler. Frames for display go straight from the frame
// handler to TLiveDecode (codec checks, decoding, size reports), which hands
// each picture to the TRender; the renderer draws it with the overlays into
// the player's display targets. The unit knows its player only as an
// IVideoHost, which it tells of a new picture size and of each drawn
// picture; what the overlays show (video record, recording state, alarm
// time) is pushed down to it when it changes. Registered as the players'
// video factory when the library loads (RegisterForPlayers).
//
// Threads as IPlayVideo says: frames on the player's receiving thread,
// everything else on API threads. The pushed overlay inputs are guarded by
// osd_lock_; the renderer's OSD updater holds it while it reads them, the
// codec choice of a stream change (under the decoder lock) takes it too.
// Lock order: decoder lock, osd_lock_, then the renderer's item lock.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "FrameSeams.h"
#include "class_DRender.h"
#include "class_Decode.h"
#include "class_LiveDecode.h"
#include "class_Snapshot.h"

namespace vz {

class TPlayVideo final : public IPlayVideo {
 public:
  // host and list (the player's display list) outlive the unit.
  TPlayVideo(IVideoHost& host, const TDspInfoLst& list);
  ~TPlayVideo() override;
  TPlayVideo(const TPlayVideo&) = delete;
  TPlayVideo& operator=(const TPlayVideo&) = delete;

  // Makes every player created from now on use this unit.
  static void RegisterForPlayers();

  IFrameVideo* FrameVideo() override { return &live_; }

  // IPlayVideo: decoder
  int32_t CodecKind() const override;
  bool OpenVideo(int32_t codec_kind) override;
  void CloseVideo() override;
  int32_t AudioCodecKind() const override { return audio_codec_.load(); }
  bool OpenAudio(int32_t codec_kind) override;
  void SetDecodeStyle(uint8_t style) override;
  void UseGate(TDecodeGate* gate) override;
  int32_t PictureWidth() const override;
  int32_t PictureHeight() const override;
  void SetTunnelChannel(int32_t channel) override;
  void SetUnitWaiting(bool waiting) override { render_.SetLateFinish(waiting); }
  bool PicturePending() const override { return render_.PicturePending(); }
  void FinishPicture() override { render_.FinishPicture(); }

  // IPlayVideo: renderer
  int32_t RenderWidth() const override { return render_.PictureWidth(); }
  int32_t RenderHeight() const override { return render_.PictureHeight(); }
  void SetRenderSize(int32_t width, int32_t height) override;
  void SetCropFraction(double fraction) override { render_.SetCropFactor(fraction); }
  void RecreateRender() override;
  void SetShowOSD(bool show) override { show_osd_.store(show); }
  void SetEqualScaling(bool keep_aspect) override { render_.SetEqualScaling(keep_aspect); }
  bool SaveToJpg(int32_t channel, const std::string& file, const TSnapshotPlace& place) override;

  // IPlayVideo: overlay inputs
  void SetVideoCfg(const TVideoCfg& video) override;
  void SetNormalRecording(bool on) override { normal_recording_.store(on); }
  void SetAlarmTime(int64_t second) override { alarm_time_.store(second); }

  TRender& Render() { return render_; }
  TAVDecode& Decoder() { return decoder_; }

 private:
  TLiveDecodeSeams LiveSeams();
  int32_t CodecForStream(int32_t stream_type);
  void UpdateOsd(TRender& render, const TFrameView& frame);

  IVideoHost& host_;
  std::atomic<int32_t> audio_codec_{-1};
  std::atomic<bool> show_osd_{true};
  std::atomic<bool> normal_recording_{false};
  std::atomic<int64_t> alarm_time_{0};
  mutable std::mutex osd_lock_;
  TVideoCfg video_cfg_{};  // guarded by osd_lock_
  TAVDecode decoder_;
  TRender render_;
  TLiveDecode live_;
  TSnapshot snapshot_;
};

}  // namespace vz
