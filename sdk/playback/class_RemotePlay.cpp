/*
 * Remote playback: the owner's calls only store values or queue controls, and the reading thread
 * does everything that waits. That thread connects, opens the recording and sets up picture and
 * sound from the checked header. It then loops: it sends the queued controls and reads one slice
 * of the stream, until stop_ is set or the connection closes. Control appends to a queue under
 * mutex_, and the thread drains it before each read, so controls go out in order. Each unit the
 * stream reader cuts goes to HandleFrame.
 */
#include "class_RemotePlay.h"

#include <pthread.h>

#include <vector>

#include "AVFrameHead.h"
#include "DecodePriority.h"
#include "DspGeometry.h"
#include "RecFileFormat.h"
#include "class_FileOverlay.h"
#include "class_FileVideo.h"
#include "vzSDK.h"

namespace vz {

namespace {
constexpr std::size_t kReadBytes = 64 * 1024;
}

TRemotePlay::TRemotePlay(TRemoteTarget target, std::string fileName, uint32_t fileSize, TParts parts, TEvents events)
    : target_(std::move(target)),
      fileName_(std::move(fileName)),
      fileSize_(fileSize),
      events_(std::move(events)),
      video_(parts.video ? parts.video() : MakeFileVideo()),
      sound_(std::move(parts.sound)) {}

TRemotePlay::~TRemotePlay() { Stop(); }

void TRemotePlay::SetLink(TLink link) {
  link_.store(link);
  if (events_.link) events_.link(link);
}

TRemoteMedia TRemotePlay::Media() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return media_;
}

bool TRemotePlay::AddDspInfo(const TDspInfo* info) { return video_ && video_->AddDspInfo(info); }
bool TRemotePlay::DelDspInfo(const TDspInfo* info) { return video_ && video_->DelDspInfo(info); }

void TRemotePlay::Start() {
  // A running thread is left alone unless its link is Closed or Failed; Run sets either one just
  // before returning, so this join does not wait.
  if (thread_.joinable()) {
    const TLink link = link_.load();
    if (link != TLink::Closed && link != TLink::Failed) return;
    thread_.join();  // it has ended or is ending: nothing is waited on
  }
  // Cleared before the new thread starts, or a stop requested earlier would end it at once.
  stop_.store(false);
  thread_ = std::thread([this] { Run(); });
}

void TRemotePlay::Control(uint32_t state, uint32_t speed) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({state, speed});
    lastSpeed_ = speed;
  }
  speed_.store(speed);
  const TLink link = link_.load();
  // Idle, Failed and Closed all start a new thread; that thread sends the Play just queued after
  // its PlayStart.
  if (state == PS_Play && (link == TLink::Closed || link == TLink::Failed || link == TLink::Idle)) Start();
}

void TRemotePlay::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Queued before stop_ is set, so the SendQueued that follows the thread's loop carries it to
    // the device.
    queue_.push_back({PS_Stop, lastSpeed_});
  }
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  // Only after the join, because the reading thread writes sound_.
  sound_.SetActive(false);
}

void TRemotePlay::SendQueued(TRemoteRecConn& conn) {
  std::deque<TCtrl> todo;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping the queue out lets the sends, which may wait on the connection, run without mutex_
    // held, so Control never blocks on the device.
    todo.swap(queue_);
  }
  for (const TCtrl& c : todo) conn.PlayCtrl(c.state, c.speed, 0);
}

bool TRemotePlay::Setup(TRemoteRecConn& conn) {
  uint8_t raw[rrec::kRecHeaderBytes];
  TRecFileHeader header{};
  if (!conn.Open(fileName_, raw) || !ParseRecHeader(raw, sizeof raw, header)) return false;
  const TRemoteMedia media = CheckRemoteHeader(header);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    media_ = media;
  }
  overlay_ = std::make_unique<TFileOverlay>(header);
  // The ready flags keep setup from repeating when Start connects again after Closed.
  if (media.VideoOk && video_ && !videoReady_) {
    videoReady_ = video_->Configure(media.Codec, media.Width, media.Height, EdgeCropForWidth(media.Width),
                                    header.Audio.Codec);
  }
  if (media.AudioOk && !audioReady_) {
    sound_.SetActive(false);
    sound_.SetFormat(media.Audio);
    sound_.SetActive(true);
    audioReady_ = true;
  }
  return true;
}

void TRemotePlay::Run() {
  pthread_setname_np(pthread_self(), "vzSDK remote");
  vz::LowerThisThreadForDecoding();  // it reads and decodes: below the GUI thread
  SetLink(TLink::Connecting);
  TRemoteRecConn conn(target_, &stop_);
  if (!conn.ConnectLogin()) {
    SetLink(TLink::Failed);
    return;
  }
  Setup(conn);  // a failed open leaves no picture; the controls still go out
  reader_.Reset();
  waitKey_ = true;
  conn.PlayStart(fileName_);
  {
    // Whatever was queued before (a Play among it) goes after the start.
    std::lock_guard<std::mutex> lock(mutex_);
    // A Play at speed 1 is added only when nothing is queued; anything already queued is sent as
    // it is.
    if (queue_.empty()) queue_.push_back({PS_Play, 1});
  }
  SetLink(TLink::Playing);
  std::vector<uint8_t> buf(kReadBytes);
  const auto onFrame = [this](const uint8_t* unit, std::size_t bytes) { HandleFrame(unit, bytes); };
  while (!stop_.load()) {
    SendQueued(conn);
    // The kReadSliceMs timeout returns control to the loop, which can then check stop_ and send
    // controls; a negative count ends the thread as Closed.
    const int n = conn.ReadSome(buf.data(), static_cast<int>(buf.size()), kReadSliceMs);
    if (n < 0) {
      SetLink(TLink::Closed);
      return;
    }
    if (n > 0) reader_.Feed(buf.data(), static_cast<std::size_t>(n), onFrame);
    resyncs_.store(reader_.Resyncs());
  }
  SendQueued(conn);  // the stop from Stop
  // The close that follows drops what has not left yet (stream data is unread).
  conn.Flush(kRemoteSendMs);
}

void TRemotePlay::HandleFrame(const uint8_t* unit, std::size_t bytes) {
  TFrameView frame;
  // A unit no longer than a frame head, or with a head that does not parse, is dropped.
  if (bytes <= kFrameHeadSize || !ParseFrameHead(unit, bytes, frame)) return;
  if (frame.Kind == TFrameKind::Audio) {
    if (audioReady_) {
      sound_.Write(frame.Payload, frame.PayloadBytes);
      audioBlocks_.fetch_add(1);
    }
    return;
  }
  const bool key = frame.Head.IsIFrame != 0;
  // Every key frame is reported, even when video is not set up, with the stream-type field as the
  // position.
  if (key && events_.progress) events_.progress(fileSize_, static_cast<uint32_t>(frame.Head.StreamType));
  if (!videoReady_) return;
  if (key) waitKey_ = false;
  // At the start and after a failed decode, frames are skipped until a key frame arrives.
  if (waitKey_) return;
  const int32_t speed = static_cast<int32_t>(speed_.load());
  // Runs inside Decode for each picture; texts_ is a member, so the reference returned stays valid
  // afterwards.
  const auto overlays = [this, &frame, speed](int32_t, int32_t height, const std::string& status) -> const TFileTexts& {
    overlay_->Refresh(frame.Second(), status, speed, height);
    texts_ = overlay_->Texts();
    texts_[2].Text.clear();  // the statistics item keeps its place and look, without text
    return texts_;
  };
  if (video_->Decode(frame.Payload, frame.PayloadBytes, frame.Second(), overlays)) {
    pictures_.fetch_add(1);
  } else {
    waitKey_ = true;  // wait for the next key frame
  }
}

}  // namespace vz
