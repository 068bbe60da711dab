/*
 * Runs each received frame through a fixed chain on the calling thread: the head is parsed once,
 * reported through OnFrame, its stream type noted, the decoder reopened if the display stream
 * changed, then frames for recording go to the pre-alarm cache and both recorders, video for
 * display goes through the gate to the decoder, and audio of played channels goes to the raw hook
 * and the audio output. Settings are atomics read per frame, so a change from another thread
 * applies from the next frame on.
 */
#include "class_FrameHandler.h"

#include <utility>

namespace vz {

namespace {

// One failing unit must not keep the frame from the ones after it.
template <typename F>
void Guarded(F&& f) {
  // Catches every exception, including ones not derived from std::exception; the failing unit's
  // work for this frame is dropped without a trace.
  try {
    f();
  } catch (...) {
  }
}

}  // namespace

TFrameHandler::TFrameHandler(TFrameSeams seams) : seams_(std::move(seams)) {}

void TFrameHandler::SetOnAudioRaw(TAudioRawHook hook) {
  std::lock_guard<std::mutex> g(audio_hook_lock_);
  audio_hook_ = std::move(hook);
}

// Example: with WithSubStream and record type 1, sub-stream frames are recorded and main-stream
// frames are not.
bool TFrameHandler::ForRecording(const TFrameView& f) const {
  switch (source_.load()) {
    case TStreamSource::Tunnel:
      return true;
    case TStreamSource::WithSubStream:
      return f.Head.StreamType == record_stream_.load();
    default:
      return f.Head.StreamType == 0;
  }
}

bool TFrameHandler::ForDisplay(const TFrameView& f) const {
  switch (source_.load()) {
    case TStreamSource::Tunnel:
      return true;
    case TStreamSource::WithSubStream:
      return f.Head.StreamType == display_stream_.load();
    default:
      return f.Head.StreamType == 0;
  }
}

void TFrameHandler::ReopenIfDisplayChanged() {
  const int32_t wanted = display_stream_.load();
  if (wanted == decoder_stream_.load()) return;
  // The wanted type is stored before the reopen runs, so a reopen that throws is not tried again
  // on the next frame.
  decoder_stream_.store(wanted);
  if (seams_.Video == nullptr) return;
  Guarded([&] {
    if (seams_.DecoderLock != nullptr) {
      std::lock_guard<std::mutex> g(*seams_.DecoderLock);
      seams_.Video->ReopenForStream(wanted);
    } else {
      seams_.Video->ReopenForStream(wanted);
    }
  });
  // A freshly opened decoder starts at a key frame.
  gate_.WaitForKey();
}

void TFrameHandler::Handle(const uint8_t* frame, uint32_t total_bytes) {
  TFrameView f;
  if (!ParseFrameHead(frame, total_bytes, f)) return;

  frame_second_.store(f.Second());
  if (seams_.OnFrame) Guarded([&] { seams_.OnFrame(f); });

  last_stream_.store(f.Head.StreamType);
  ReopenIfDisplayChanged();

  if (ForRecording(f)) {
    // The cache only fills while a pre-alarm time is set.
    if (cache_.PreAlarmTime() > 0) cache_.Add(f.Frame, f.FrameBytes);
    if (seams_.AlarmRecorder != nullptr) Guarded([&] { seams_.AlarmRecorder->WriteFrame(f); });
    if (seams_.NormalRecorder != nullptr) Guarded([&] { seams_.NormalRecorder->WriteFrame(f); });
  }

  if (f.Kind == TFrameKind::Video) {
    // Admit is evaluated only for frames for display, so frames of other streams never change the
    // gate's state; the gate still runs when no decoder is plugged in.
    if (ForDisplay(f) && gate_.Admit(f.Head.IsIFrame != 0) && seams_.Video != nullptr)
      Guarded([&] { seams_.Video->DecodeFrame(f); });
    return;
  }

  const uint64_t mask = audio_mask_.load();
  // One bit per channel; channels 64 and up are never played. Example: mask 0b101 plays channels 0
  // and 2, and the default mask of 1 plays channel 0 only.
  const bool played = f.Head.Chl < 64 && ((mask >> f.Head.Chl) & 1u) != 0;
  if (!played || f.PayloadBytes < kMinAudioPlayBytes) return;
  {
    // The lock is held during the call, so SetOnAudioRaw blocks until a running hook returns.
    std::lock_guard<std::mutex> g(audio_hook_lock_);
    if (audio_hook_) Guarded([&] { audio_hook_(f.Payload, f.PayloadBytes); });
  }
  if (seams_.Audio != nullptr) Guarded([&] { seams_.Audio->PlayAudio(f.Payload, f.PayloadBytes); });
}

}  // namespace vz
