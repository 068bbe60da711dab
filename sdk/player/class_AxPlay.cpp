#include "class_AxPlay.h"

#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "DecodePriority.h"
#include "DecoderLock.h"
#include "DspGeometry.h"
#include "LogWriter.h"
#include "NetUtils.h"
#include "PlayParts.h"
#include "SdkTime.h"
#include "SyncLock.h"
#include "Timers.h"
#include "VzMessageEvent.h"
#include "WaveFormat.h"
#include "class_AxConn.h"
#include "class_FrameHandler.h"
#include "class_ReaderWake.h"
#include "class_WaveOut.h"
#include "class_avCache.h"
#include "vz_protocol.h"
#include "vz_values.h"

using vz::TDevCfg;

namespace {

constexpr uint32_t kReadTimeoutMs = 5000;
constexpr int kIdleSleepMs = 10;
// The reading step waits for data up to the watchdog's next second and a
// little after it: the seconds clock may turn a few milliseconds late.
constexpr int kSecondMarginMs = 10;
constexpr int kStreamReadAhead = 128 * 1024;
// The reader is behind its camera when at least this much more has come
// (a frame of a large picture; an audio or status unit is far smaller). A
// paced camera whose audio unit follows its frame closely is not behind.
constexpr int kBehindBytes = 4096;
constexpr int64_t kAlarmHoldSeconds = 10;

// The process-wide player lock: construction and destruction of players.
TSyncLock& PlayerLock() {
  static TSyncLock lock;
  return lock;
}

// A connect step failed and has written its own log line.
struct TStepFailed {};

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The body length of a unit the reading step takes; a unit to drop, or one
// longer than any accepted, is refused after its head.
int64_t AcceptedBodyBytes(const uint8_t* unit_head) {
  vz::TUnitHead head{};
  vz::ParseUnitHead(unit_head, vz::kUnitHeadSize, head);
  if (vz::ClassifyUnit(head) == vz::TUnitKind::Drop || head.Length > vz::kMaxUnitLength) return -1;
  return head.Length;
}

// How long the reading step may wait for data or a wake-up: until the wall
// clock's next second, when the watchdog has to count. A test clock moves
// on its own, so it is looked at every idle slice; so is everything when
// the reader cannot be woken.
int IdleWaitMs(bool test_clock, bool wakeable) {
  if (test_clock || !wakeable) return kIdleSleepMs;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return static_cast<int>(1000 - ms % 1000) + kSecondMarginMs;
}

std::string FixedText(const char* s, std::size_t n) {
  std::size_t len = 0;
  while (len < n && s[len] != '\0') ++len;
  return std::string(s, len);
}

// The player as its video unit sees it: a new picture size and each drawn
// picture, both ending at the application.
class TVideoHost : public vz::IVideoHost {
 public:
  explicit TVideoHost(TAxPlay& player) : player_(player) {}
  void PictureSizeChanged(int32_t width, int32_t height, uint8_t channel) override {
    player_.SetPictureSize(width, height);
    vz::PostAppMessage(vz::kMsgPictureSize, reinterpret_cast<uintptr_t>(&player_), channel);
  }
  void PictureDrawn(uintptr_t dc, int32_t channel) override { player_.RaiseRenderAfter(dc, channel); }

 private:
  TAxPlay& player_;
};

// The audio output behind the frame handler.
class TWaveAudio : public vz::IFrameAudio {
 public:
  explicit TWaveAudio(TWaveOut* out) : out_(out) {}
  void PlayAudio(const uint8_t* pcm, uint32_t bytes) override {
    if (out_ != nullptr) out_->Write(pcm, bytes);
  }

 private:
  TWaveOut* out_;
};

}  // namespace

struct TAxPlay::TImpl {
  explicit TImpl(TAxPlay& player) : video_host(player) {}

  std::unique_ptr<TAxConn> stream;  // guarded by link_lock
  std::unique_ptr<TTimers> timer;
  std::unique_ptr<TWaveOut> wave;  // control calls on API threads, Write on the frame path
  std::unique_ptr<TWaveAudio> audio;
  std::unique_ptr<vz::TFrameHandler> handler;
  TVideoHost video_host;  // outlives the video unit: impl_ goes after video_
  // Serialises handing the configuration copy's video record to the video unit.
  std::mutex video_cfg_push_lock;

  // The stream connection and every change of the connect state: Connect,
  // DisConn, Play, raw sends on it, and the reading step's read of one unit.
  std::mutex link_lock;
  // Threads waiting for link_lock; the reading step steps aside for them.
  // Their arrival (and the player's end) wakes the reading step out of its
  // wait for data.
  vz::TReaderWake link_waiters;
  // While reading is true the reading thread holds link_lock inside a read
  // on the stream socket, so the socket's descriptor cannot change.
  std::mutex kick_lock;
  bool reading = false;  // guarded by kick_lock

  std::atomic<int32_t> audio_codec{-1};  // last applied audio codec when no decoder is plugged in

  mutable std::mutex status_lock;
  uint8_t history[kStatusHistoryEntries][4] = {};  // guarded by status_lock

  std::mutex alarm_hook_lock;
  TAlarmHook on_alarm;  // guarded by alarm_hook_lock
  std::mutex av_hook_lock;
  TAVDataHook on_av;  // guarded by av_hook_lock
  std::mutex render_hook_lock;
  TRenderAfterHook on_render;  // guarded by render_hook_lock
  std::mutex status_hook_lock;
  TStatusHook on_status;  // guarded by status_hook_lock
  std::mutex audio_hook_lock;
  TAudioRawHook on_audio;  // guarded by audio_hook_lock

  // Reading thread only: head and the largest accepted body.
  std::vector<uint8_t> rx = std::vector<uint8_t>(vz::kUnitHeadSize + vz::kMaxUnitLength);
  std::atomic<std::thread::id> reader_id{};
  // A connect was asked for at least once: the watchdog has a target.
  std::atomic<bool> has_target{false};
};

namespace {

// Takes the link lock ahead of the reading step. The waiter is counted
// first: a reading step that has not begun its read steps aside, one in
// the middle of a unit finishes it. cut runs after the count; only what
// ends the stream anyway passes one that cuts the read in flight short,
// since a cut read loses the connection.
class TLinkGuard {
 public:
  template <typename Cut>
  TLinkGuard(std::mutex& lock, vz::TReaderWake& waiters, Cut&& cut) {
    TCounted counted(waiters);
    cut();
    lock_ = std::unique_lock<std::mutex>(lock);
  }
  TLinkGuard(std::mutex& lock, vz::TReaderWake& waiters) : TLinkGuard(lock, waiters, [] {}) {}

 private:
  struct TCounted {
    explicit TCounted(vz::TReaderWake& n) : n_(n) { n_.Arrive(); }
    ~TCounted() { n_.Leave(); }
    TCounted(const TCounted&) = delete;
    TCounted& operator=(const TCounted&) = delete;
    vz::TReaderWake& n_;
  };
  std::unique_lock<std::mutex> lock_;
};

template <typename F>
void Swallow(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

}  // namespace

// ---- process-wide ----------------------------------------------------------

std::mutex& TAxPlay::DecoderLock() { return vz::DecoderLock(); }

// ---- life ------------------------------------------------------------------

TAxPlay::TAxPlay()
    : impl_(std::make_unique<TImpl>(*this)), config_(std::make_unique<vz::TPlayerConfig>(static_cast<vz::IPlayerConfigHost&>(*this))) {}

TAxPlay* TAxPlay::New(int32_t devType, int32_t threadMode) {
  auto* p = new TAxPlay();
  p->Create(devType, threadMode);
  return p;
}

void TAxPlay::Free(TAxPlay* player) {
  if (player == nullptr) return;
  Swallow([&] { player->DisConn(); });
  if (player->OnReadingThread()) {
    // Inside a hook: the step in flight deletes the player when it returns.
    player->free_pending_.store(true);
    return;
  }
  delete player;
}

void TAxPlay::Create(int32_t devType, int32_t threadMode) {
  (void)threadMode;  // decoding always runs on the reading thread
  std::lock_guard<TSyncLock> g(PlayerLock());
  TImpl& m = *impl_;
  try {
    video_ = vz::MakePlayVideo(m.video_host, DspInfoLst());
    if (video_) {
      video_->SetShowOSD(ShowOSD());
      video_->SetEqualScaling(ImgEqualScaling());
      video_->SetDecodeStyle(DecodeStyle());
    }
  } catch (...) {
    vz::WriteLog("Create except:Render");
  }
  try {
    config_->CreateConn();
  } catch (...) {
    vz::WriteLog("Create except:skt_cmd");
  }
  try {
    m.stream = std::make_unique<TAxConn>();
    // A camera's units come in bursts; one recv takes many of them.
    m.stream->SetReadAhead(kStreamReadAhead);
  } catch (...) {
    vz::WriteLog("Create except:skt_av");
  }
  SetConnTimeOut(5000);
  SetAudioPlayMask(1);
  SetDevTypeValue(devType);
  link_state_.store(TLinkState::Idle);
  SetStreamMasks(1, 1, 1);
  try {
    recording_ = vz::MakePlayRecording(*this);
    tunnel_ = vz::MakePlayTunnel(*this);
  } catch (...) {
    vz::WriteLog("Create except:AVDecode");
  }
  try {
    m.wave = std::make_unique<TWaveOut>();
    m.audio = std::make_unique<TWaveAudio>(m.wave.get());
  } catch (...) {
    vz::WriteLog("Create except:WaveOut");
  }
  try {
    vz::TFrameSeams seams;
    seams.OnFrame = [this](const vz::TFrameView& frame) { OnFrame(frame); };
    if (recording_) {
      seams.AlarmRecorder = recording_->AlarmRecorder();
      seams.NormalRecorder = recording_->NormalRecorder();
    }
    seams.Video = video_ ? video_->FrameVideo() : nullptr;
    seams.Audio = m.audio.get();
    seams.DecoderLock = &DecoderLock();
    m.handler = std::make_unique<vz::TFrameHandler>(std::move(seams));
    // One gate for handler and decoder: a reopen the handler does not do
    // itself (connect, tunnel, codec switch) must still hold P-frames back.
    if (video_) video_->UseGate(&m.handler->Gate());
    m.handler->SetAudioPlayMask(AudioPlayMask());
    m.handler->SetOnAudioRaw([this](const uint8_t* pcm, uint32_t bytes) {
      std::lock_guard<std::mutex> hg(impl_->audio_hook_lock);
      if (impl_->on_audio) Swallow([&] { impl_->on_audio(*this, pcm, bytes); });
    });
  } catch (...) {
    vz::WriteLog("Create except:avCache");
  }
  try {
    m.timer = std::make_unique<TTimers>("vzSDK read");
    m.timer->SetInterval(0);
    m.timer->SetThreadPriority(vz::kDecodeThreadPriority);  // below the GUI thread
    m.timer->SetOnTimer([this] { ReadStep(); });
    m.timer->SetEnabled(true);
  } catch (...) {
    vz::WriteLog("Create except:recvThread");
  }
}

TAxPlay::~TAxPlay() {
  TImpl& m = *impl_;
  // The reading thread ends before the player lock is taken: a hook in its
  // last step may create or free another player, which takes that lock.
  // Its step in flight stops waiting for data.
  m.link_waiters.Stop();
  if (m.timer) {
    m.timer->SetEnabled(false);
    m.timer->SetOnTimer({});
    m.timer.reset();
  }
  std::lock_guard<TSyncLock> g(PlayerLock());
  Swallow([&] {
    if (tunnel_) tunnel_->DisConn();
  });
  tunnel_.reset();
  if (m.stream) Swallow([&] { m.stream->CloseConn(); });
  if (video_) Swallow([&] { video_->UseGate(nullptr); });
  m.handler.reset();
  recording_.reset();
  video_.reset();
  m.audio.reset();
  m.wave.reset();
  m.stream.reset();
  config_->FreeConn();
}

int64_t TAxPlay::Now() const {
  TClock c = clock_.load();
  return c != nullptr ? c() : static_cast<int64_t>(std::time(nullptr));
}

bool TAxPlay::OnReadingThread() const { return impl_->reader_id.load() == std::this_thread::get_id(); }

// ---- connect -----------------------------------------------------------------

bool TAxPlay::Connect() {
  impl_->has_target.store(true);
  TLinkGuard g(impl_->link_lock, impl_->link_waiters, [this] { KickReader(); });
  last_recv_time_.store(Now());
  const vz::TConnectArgs args = ConnectArgs();
  const bool p2p = !(vz::IsIP(args.DevAddr) || vz::IsHostName(args.DevAddr));
  p2p_mode_.store(p2p);
  if (p2p) {
    ResetWatchdog();
    ApplyStreamSource();
    if (!tunnel_) return false;
    bool ok = false;
    Swallow([&] { ok = tunnel_->Connect(); });
    return ok;
  }
  // A second connect starts over on a fresh stream connection: the old one
  // is streaming and cannot carry the configuration exchange.
  if (impl_->stream && impl_->stream->Logged()) DisConnLocked();
  return ConnectTcp();
}

bool TAxPlay::ConnectTcp() {
  TImpl& m = *impl_;
  const vz::TConnectArgs args = ConnectArgs();
  const char* addr = args.DevAddr.c_str();
  vz::PostAppMessage(vz::kMsgConnecting, reinterpret_cast<uintptr_t>(this), 0);
  link_state_.store(TLinkState::Connecting);
  bool ok = false;
  try {
    if (!m.stream) throw std::logic_error("no stream connection");
    TAxConn& s = *m.stream;
    vz::TPlayerConfig::SetUpConn(s, args, true);
    config_->PrepareConn(args);
    if (!s.OpenLogin()) {
      s.CloseConn();
      link_state_.store(TLinkState::Idle);
      return false;
    }
    link_state_.store(TLinkState::Fetching);
    SetUserLevel(s.UserLevel());

    auto cfg = std::make_unique<TDevCfg>();
    bool got = false;
    try {
      got = s.GetAllCfg(cfg.get());
    } catch (...) {
      vz::WriteLogF("%s Connect except:Get_AllCfg", addr);
    }
    if (!got) throw TStepFailed{};  // a short or missing block has no line of its own
    config_->SetCfg(*cfg);
    PushVideoCfg();
    SetDevTypeValue(cfg->DevInfo.DevType);
    SetDevModel(FixedText(cfg->DevInfo.Model, sizeof(cfg->DevInfo.Model)));
    const int32_t w = cfg->Video.Width;
    const int32_t h = cfg->Video.Height;
    width_.store(w);
    height_.store(h);
    int sw = 0;
    int sh = 0;
    vz::StandardExToSize(cfg->Video.SubResolution, sw, sh);
    sub_width_.store(sw);
    sub_height_.store(sh);
    if (w < 1 || h < 1) {
      vz::WriteLogF("%s Connect ImgWidth<0", addr);
      throw TStepFailed{};
    }
    ApplyStreamSource();

    if (video_) {
      video_->SetCropFraction(vz::EdgeCropForWidth(w));
      bool opened = false;
      try {
        video_->SetRenderSize(w, h);
        opened = video_->OpenVideo(cfg->Video.Codec);
        if (!opened) {
          vz::WriteLogF("%s Connect FreeVideoDecode", addr);
          video_->CloseVideo();
        }
      } catch (...) {
        vz::WriteLogF("%s Connect except:InitVideoDecode", addr);
      }
      if (!opened) throw TStepFailed{};
      if (video_->AudioCodecKind() != cfg->Audio.Codec) {
        bool audio_ok = false;
        try {
          audio_ok = video_->OpenAudio(cfg->Audio.Codec);
          if (!audio_ok) vz::WriteLogF("%s Connect FreeAudioDecode", addr);
        } catch (...) {
          vz::WriteLogF("%s Connect except:InitAudioDecode", addr);
        }
        if (!audio_ok) throw TStepFailed{};
      }
    }
    m.audio_codec.store(cfg->Audio.Codec);

    if (m.wave) {
      try {
        m.wave->SetActive(false);
        m.wave->SetFormat(vz::WaveFormatOfDevice(cfg->Audio));
        m.wave->SetActive(true);
      } catch (...) {
        vz::WriteLogF("%s Connect except:WaveOut.Active", addr);
      }
    }
    if (m.handler) {
      m.handler->Cache().Clear();
      const int32_t prev = RecordSettings().AlmPrevTimeLen;
      m.handler->Cache().SetPreAlarmTime(prev > 0 ? static_cast<uint32_t>(prev) : 0u);
      m.handler->SetDecoderStreamType(DisplayStreamType());
      m.handler->Gate().WaitForKey();
    }
    s.SetPktHeads({vz::kMarkerVideo, vz::kMarkerAudio, vz::kMarkerOther88, vz::kMarkerPacket,
                   vz::kMarkerStatus, vz::kMarkerCfgBlock, vz::kMarkerFirmware, vz::kMarkerOtherFF,
                   vz::kMarkerOtherDD});
    // A fresh connection gets the full watchdog time before it counts as silent.
    ResetWatchdog();
    vz::PostAppMessage(vz::kMsgConnected, reinterpret_cast<uintptr_t>(this), 0);
    ok = true;
  } catch (const TStepFailed&) {
  } catch (...) {
    vz::WriteLogF("%s Connect except", addr);
  }
  if (!ok) {
    if (m.stream) Swallow([&] { m.stream->CloseConn(); });
  }
  link_state_.store(ok ? TLinkState::Connected : TLinkState::Idle);
  return ok;
}

void TAxPlay::ApplyStreamSource() {
  if (!impl_->handler) return;
  if (p2p_mode_.load()) {
    impl_->handler->SetStreamSource(vz::TStreamSource::Tunnel);
    return;
  }
  const bool sub = config_->SubStream();
  impl_->handler->SetStreamSource(sub ? vz::TStreamSource::WithSubStream
                                      : vz::TStreamSource::SingleStream);
}

void TAxPlay::KickReader() {
  std::lock_guard<std::mutex> kg(impl_->kick_lock);
  if (impl_->reading && impl_->stream) {
    const int fd = impl_->stream->Handle();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
}

bool TAxPlay::DisConn() {
  TLinkGuard g(impl_->link_lock, impl_->link_waiters, [this] { KickReader(); });
  return DisConnLocked();
}

bool TAxPlay::DisConnLocked() {
  if (p2p_mode_.load()) {
    StopLocked();
    bool ok = false;
    if (tunnel_) Swallow([&] { ok = tunnel_->DisConn(); });
    link_state_.store(TLinkState::Idle);
    return ok;
  }
  StopLocked();
  if (impl_->stream) Swallow([&] { impl_->stream->CloseConn(); });
  link_state_.store(TLinkState::Idle);
  return true;
}

bool TAxPlay::Play() {
  TLinkGuard g(impl_->link_lock, impl_->link_waiters);
  return PlayLocked();
}

bool TAxPlay::PlayLocked() {
  const TLinkState state = link_state_.load();
  // Nothing to start without a link (the tunnel path would say yes to it).
  if (state != TLinkState::Connected && state != TLinkState::Playing) return false;
  bool ok = false;
  if (p2p_mode_.load()) {
    if (tunnel_) Swallow([&] { ok = tunnel_->Play(); });
  } else if (impl_->stream) {
    Swallow([&] { ok = impl_->stream->StartStream(MainMask(), AudioMask(), SubMask()); });
  }
  link_state_.store(ok ? TLinkState::Playing : TLinkState::Connected);
  return ok;
}

bool TAxPlay::Stop() { return StopLocked(); }

bool TAxPlay::StopLocked() {
  if (recording_) {
    Swallow([&] { recording_->StopNmlRec(-1); });
    Swallow([&] { recording_->StopAlmRec(-1); });
  }
  TLinkState playing = TLinkState::Playing;
  link_state_.compare_exchange_strong(playing, TLinkState::Connected);
  return true;
}

bool TAxPlay::IsConnect() const {
  const TLinkState s = LinkState();
  return s == TLinkState::Fetching || s == TLinkState::Connected || s == TLinkState::Playing;
}

bool TAxPlay::IsConning() const {
  const TLinkState s = LinkState();
  return s == TLinkState::Connecting || s == TLinkState::Fetching;
}

void TAxPlay::SetPictureSize(int32_t width, int32_t height) {
  width_.store(width);
  height_.store(height);
}

// ---- reading -------------------------------------------------------------------

bool TAxPlay::Watchdog() {
  const int64_t sec = Now();
  if (sec == watchdog_second_.load()) return false;
  watchdog_second_.store(sec);
  const int32_t count = watchdog_count_.fetch_add(1) + 1;
  const int32_t limit = p2p_mode_.load() ? kWatchdogTunnelSeconds : kWatchdogTcpSeconds;
  if (count <= limit) return false;
  if (IsConnect()) {
    Swallow([&] { DisConn(); });
    watchdog_count_.fetch_sub(kWatchdogBackOff);
    return true;
  }
  if (AutoReConn() && impl_->has_target.load()) {
    Swallow([&] {
      if (Connect()) Play();
    });
  }
  watchdog_count_.store(0);
  return false;
}

void TAxPlay::ReadStep() {
  TImpl& m = *impl_;
  m.reader_id.store(std::this_thread::get_id());
  const bool ended = Watchdog();
  if (!ended) ReadUnit();
  if (free_pending_.load()) delete this;  // last touch of the player in this step
}

bool TAxPlay::UnitWaiting() {
  TImpl& m = *impl_;
  std::lock_guard<std::mutex> lk(m.link_lock);
  return m.stream && m.stream->Readable(0);
}

void TAxPlay::ReadUnit() {
  TImpl& m = *impl_;
  // A picture left to finish while the next unit was read is finished before
  // this thread waits for anything.
  if (video_ && video_->PicturePending() && !UnitWaiting()) Swallow([&] { video_->FinishPicture(); });
  if (m.link_waiters.Waiters() > 0 || !m.stream) {
    SleepMs(1);
    return;
  }
  // Once the player is ending, nothing waits any more.
  const int wait = m.link_waiters.Stopped()
                       ? 0
                       : IdleWaitMs(clock_.load() != nullptr, m.link_waiters.Fd() >= 0);
  std::unique_lock<std::mutex> lk(m.link_lock);
  TAxConn& s = *m.stream;
  const int fd = s.Handle();
  if (!s.Active() || fd < 0) {
    lk.unlock();
    m.link_waiters.Wait(wait);
    return;
  }
  // The idle wait: data, a waiter for the link lock or the watchdog's next
  // second, whichever comes first.
  bool woken = false;
  const bool readable = s.Readable(wait, m.link_waiters.Fd(), woken);
  if (woken) m.link_waiters.Drain();
  if (!readable) return;

  {
    std::lock_guard<std::mutex> kg(m.kick_lock);
    // Waiters are counted before they cut: one that came during the poll
    // found reading false and is let in here instead.
    if (m.link_waiters.Waiters() > 0) return;
    m.reading = true;
  }
  uint8_t* buf = m.rx.data();
  const bool got = s.RecvUnit(buf, m.rx.size(), static_cast<int>(vz::kUnitHeadSize), &AcceptedBodyBytes,
                              kReadTimeoutMs);
  vz::TUnitHead head{};
  if (got) vz::ParseUnitHead(buf, vz::kUnitHeadSize, head);
  const uint32_t marker = head.Marker;
  const uint32_t len = head.Length;
  {
    std::lock_guard<std::mutex> kg(m.kick_lock);
    m.reading = false;
  }
  const bool logged = s.Logged();
  // With the next frame already here, this video frame's picture may be
  // finished after the next frame is decoded, its conversion running meanwhile.
  // Asked only when video is decoded at all: it costs a system call a frame.
  const bool waiting = got && video_ && marker == vz::kMarkerVideo && m.handler &&
                       m.handler->Gate().DecodeStyle() != vz::Decode_None && s.HasWaiting(kBehindBytes);
  lk.unlock();
  if (!got) return;
  last_recv_time_.store(Now());
  if (video_) video_->SetUnitWaiting(waiting);
  DispatchUnit(buf, static_cast<uint32_t>(vz::kUnitHeadSize) + len, logged);
  // Only this thread finishes late pictures: a tunnel's reading thread
  // must never leave one.
  if (video_) video_->SetUnitWaiting(false);
}

void TAxPlay::DispatchUnit(const uint8_t* unit, uint32_t unit_bytes, bool logged) {
  vz::TUnitHead head{};
  if (unit == nullptr || !vz::ParseUnitHead(unit, unit_bytes, head)) return;
  if (head.Length > unit_bytes - vz::kUnitHeadSize) return;
  const uint8_t* body = unit + vz::kUnitHeadSize;
  if (!p2p_mode_.load()) {
    const TLinkState want = logged ? TLinkState::Playing : TLinkState::Idle;
    TLinkState s = link_state_.load();
    // A connect in progress owns the state; this unit may be of the old link.
    while (s != want && s != TLinkState::Connecting && s != TLinkState::Fetching &&
           !link_state_.compare_exchange_weak(s, want)) {
    }
  }
  switch (head.Marker) {
    case vz::kMarkerPacket:
      HandleEventPacket(unit, static_cast<uint32_t>(vz::kUnitHeadSize) + head.Length);
      break;
    case vz::kMarkerVideo:
    case vz::kMarkerAudio:
      HandleFrame(unit, static_cast<uint32_t>(vz::kUnitHeadSize) + head.Length);
      break;
    case vz::kMarkerStatus:
      HandleStatus(body, head.Length);
      break;
    default:
      break;
  }
}

void TAxPlay::HandleFrame(const uint8_t* frame, uint32_t total) {
  if (impl_->handler) impl_->handler->Handle(frame, total);
}

void TAxPlay::OnFrame(const vz::TFrameView& f) {
  ResetWatchdog();
  if (f.Kind == vz::TFrameKind::Video) {
    const int64_t second = static_cast<int64_t>(f.Second());
    alarm_active_.store(second < alarm_time_.load() + kAlarmHoldSeconds);
  }
  std::lock_guard<std::mutex> hg(impl_->av_hook_lock);
  if (impl_->on_av) Swallow([&] { impl_->on_av(*this, f.Frame, 0, f.FrameBytes); });
}

void TAxPlay::HandleEventPacket(const uint8_t* unit, uint32_t unit_bytes) {
  vz::TCmdPkt pkt{};
  std::memcpy(&pkt, unit, std::min<std::size_t>(unit_bytes, sizeof(pkt)));
  vz::TAlarmEvent ev;
  if (!vz::ParseAlarmEvent(pkt, ev)) return;  // other codes, negative channels
  int32_t type = 0;
  if (ev.Cmd == vz::kCmdAlarmRaised) {
    alarm_time_.store(static_cast<int64_t>(ev.Time));
    alarm_active_.store(true);
    if (video_) Swallow([&] { video_->SetAlarmTime(static_cast<int64_t>(ev.Time)); });
    type = ev.Type;
  } else {
    alarm_active_.store(false);
  }
  std::lock_guard<std::mutex> hg(impl_->alarm_hook_lock);
  if (impl_->on_alarm)
    Swallow([&] { impl_->on_alarm(*this, type, ev.Channel, ev.Flag, vz::SecondsToDateTime(ev.Time)); });
}

void TAxPlay::HandleStatus(const uint8_t* body, uint32_t body_len) {
  int channel = 0;
  int value = 0;
  if (!vz::ParseStatusSample(body, body_len, channel, value) || channel != 0) return;
  {
    std::lock_guard<std::mutex> sg(impl_->status_lock);
    std::memmove(impl_->history[0], impl_->history[1], sizeof(impl_->history) - sizeof(impl_->history[0]));
    std::memset(impl_->history[kStatusHistoryEntries - 1], 0, 4);
    impl_->history[kStatusHistoryEntries - 1][1] = static_cast<uint8_t>(value);
  }
  std::lock_guard<std::mutex> hg(impl_->status_hook_lock);
  if (impl_->on_status) Swallow([&] { impl_->on_status(*this, body, body_len); });
}

// ---- state -------------------------------------------------------------------

double TAxPlay::AlarmTime() const { return static_cast<double>(alarm_time_.load()); }

void TAxPlay::PushVideoCfg() {
  // Each push reads the copy as it is now, under the push lock: the last
  // push after any number of changes hands on the last of them.
  std::lock_guard<std::mutex> pg(impl_->video_cfg_push_lock);
  if (video_) video_->SetVideoCfg(config_->Cfg().Video);
}

TDevCfg TAxPlay::Cfg() const { return config_->Cfg(); }

void TAxPlay::SetCfg(const TDevCfg& cfg) {
  config_->SetCfg(cfg);
  PushVideoCfg();
  ApplyStreamSource();
}

void TAxPlay::StatusHistory(uint8_t (&out)[kStatusHistoryEntries][4]) const {
  std::lock_guard<std::mutex> sg(impl_->status_lock);
  std::memcpy(out, impl_->history, sizeof(out));
}

vz::TavCache& TAxPlay::PreAlarmCache() { return impl_->handler->Cache(); }
int32_t TAxPlay::LastStreamType() const { return impl_->handler ? impl_->handler->LastStreamType() : 0; }

TWaveOut* TAxPlay::WaveOut() const { return impl_ ? impl_->wave.get() : nullptr; }

// ---- hooks -------------------------------------------------------------------

void TAxPlay::SetOnAlarm(TAlarmHook hook) {
  std::lock_guard<std::mutex> hg(impl_->alarm_hook_lock);
  impl_->on_alarm = std::move(hook);
}
void TAxPlay::SetOnAVData(TAVDataHook hook) {
  std::lock_guard<std::mutex> hg(impl_->av_hook_lock);
  impl_->on_av = std::move(hook);
}
void TAxPlay::SetOnRenderAfter(TRenderAfterHook hook) {
  std::lock_guard<std::mutex> hg(impl_->render_hook_lock);
  impl_->on_render = std::move(hook);
}
void TAxPlay::SetOnStatus(TStatusHook hook) {
  std::lock_guard<std::mutex> hg(impl_->status_hook_lock);
  impl_->on_status = std::move(hook);
}
void TAxPlay::SetOnAudioRaw(TAudioRawHook hook) {
  std::lock_guard<std::mutex> hg(impl_->audio_hook_lock);
  impl_->on_audio = std::move(hook);
}
void TAxPlay::RaiseRenderAfter(uintptr_t dc, int32_t chl) {
  std::lock_guard<std::mutex> hg(impl_->render_hook_lock);
  if (impl_->on_render) Swallow([&] { impl_->on_render(*this, dc, chl); });
}

// ---- settings that reach the units -------------------------------------------

void TAxPlay::WndProc(const vz::TWinMessage& message) {
  if (message.Msg != vz::kWmDisplayChange || !video_) return;
  Swallow([&] { video_->RecreateRender(); });
}

void TAxPlay::SetDecodeStyle(uint8_t style) {
  TPlay::SetDecodeStyle(style);
  if (impl_->handler) impl_->handler->Gate().SetDecodeStyle(style);
  if (video_) Swallow([&] { video_->SetDecodeStyle(style); });
}

void TAxPlay::SetShowOSD(bool show) {
  TPlay::SetShowOSD(show);
  if (video_) Swallow([&] { video_->SetShowOSD(show); });
}

void TAxPlay::SetImgEqualScaling(bool flag) {
  TPlay::SetImgEqualScaling(flag);
  if (video_) Swallow([&] { video_->SetEqualScaling(flag); });
}

void TAxPlay::SetRecordStreamType(int32_t type) {
  TPlay::SetRecordStreamType(type);
  if (impl_->handler) impl_->handler->SetRecordStreamType(type);
}

void TAxPlay::SetDisplayStreamType(int32_t type) {
  TPlay::SetDisplayStreamType(type);
  if (impl_->handler) impl_->handler->SetDisplayStreamType(type);
}

void TAxPlay::SetAudioPlayMask(uint64_t mask) {
  TPlay::SetAudioPlayMask(mask);
  if (impl_ && impl_->handler) impl_->handler->SetAudioPlayMask(mask);
}

// ---- recording and snapshots ---------------------------------------------------

bool TAxPlay::SaveToJpg(int32_t chl, const std::string& file) {
  bool ok = false;
  if (!video_) return false;
  const vz::TConnectArgs args = ConnectArgs();
  vz::TSnapshotPlace place;
  place.Folder = RecordSettings().SnapshotPath;
  place.SvrAddr = args.SvrAddr;
  place.DataPort = args.DataPort;
  Swallow([&] { ok = video_->SaveToJpg(chl, file, place); });
  return ok;
}

bool TAxPlay::StartNmlRec(int32_t chl) {
  if (!IsConnect() || !recording_) return false;
  bool ok = false;
  Swallow([&] { ok = recording_->StartNmlRec(chl); });
  return ok;
}
bool TAxPlay::StopNmlRec(int32_t chl) {
  bool ok = false;
  if (recording_) Swallow([&] { ok = recording_->StopNmlRec(chl); });
  return ok;
}
bool TAxPlay::StartAlmRec(int32_t chl) {
  if (!IsConnect() || !recording_) return false;
  bool ok = false;
  Swallow([&] { ok = recording_->StartAlmRec(chl); });
  return ok;
}
bool TAxPlay::StopAlmRec(int32_t chl) {
  bool ok = false;
  if (recording_) Swallow([&] { ok = recording_->StopAlmRec(chl); });
  return ok;
}
bool TAxPlay::IsNmlRec(int32_t chl) {
  bool ok = false;
  if (recording_) Swallow([&] { ok = recording_->IsNmlRec(chl); });
  return ok;
}
bool TAxPlay::IsAlmRec(int32_t chl) {
  bool ok = false;
  if (recording_) Swallow([&] { ok = recording_->IsAlmRec(chl); });
  return ok;
}

// ---- configuration and device commands: the configuration side ------------------

bool TAxPlay::SendOnStream(const std::function<bool(TAxConn& stream)>& send) {
  TLinkGuard g(impl_->link_lock, impl_->link_waiters);
  if (!impl_->stream) return false;
  bool ok = false;
  Swallow([&] { ok = send(*impl_->stream); });
  return ok;
}

#define VZ_RECORD_OPS(Name, Type)                                                                  \
  bool TAxPlay::Get##Name(vz::Type* buf, bool fromCache) { return config_->Get##Name(buf, fromCache); } \
  bool TAxPlay::Set##Name(vz::Type* buf) { return config_->Set##Name(buf); }

VZ_RECORD_OPS(NetCfg, TNetCfg)
VZ_RECORD_OPS(WiFiCfg, TWiFiCfg)
VZ_RECORD_OPS(DevInfo, TDevInfo)
VZ_RECORD_OPS(UserCfg, TUserCfg)
VZ_RECORD_OPS(MDCfg, TMDCfg)
VZ_RECORD_OPS(HideAreaCfg, THideAreaCfg)
VZ_RECORD_OPS(Rs485Cfg, TRs485Cfg)
VZ_RECORD_OPS(AlmCfg, TAlmCfg)
VZ_RECORD_OPS(DiDoCfg, TDiDoCfg)
VZ_RECORD_OPS(FTPCfg, TFTPCfg)
VZ_RECORD_OPS(EmailCfg, TEmailCfg)
VZ_RECORD_OPS(DiskCfg, TDiskCfg)
#undef VZ_RECORD_OPS

bool TAxPlay::GetRecCfg(vz::TRecCfg* buf, bool fromCache) { return config_->GetRecCfg(buf, fromCache); }
bool TAxPlay::SetRecCfg(vz::TRecCfg* buf, int32_t chl) { return config_->SetRecCfg(buf, chl); }

bool TAxPlay::GetVideoCfg(vz::TVideoCfg* buf, int32_t chl, bool fromCache) {
  return config_->GetVideoCfg(buf, chl, fromCache);
}
bool TAxPlay::SetVideoCfg(vz::TVideoCfg* buf, int32_t chl) { return config_->SetVideoCfg(buf, chl); }

bool TAxPlay::GetAudioCfg(vz::TAudioCfg* buf, int32_t chl, bool fromCache) {
  return config_->GetAudioCfg(buf, chl, fromCache);
}

bool TAxPlay::SetAudioCfg(vz::TAudioCfg* buf, int32_t chl) {
  if (!config_->SetAudioCfg(buf, chl)) return false;
  RebuildWaveOut(*buf);
  return true;
}

void TAxPlay::RebuildWaveOut(const vz::TAudioCfg& cfg) {
  TImpl& m = *impl_;
  const int32_t current = video_ ? video_->AudioCodecKind() : m.audio_codec.load();
  if (cfg.Active == 1 && cfg.Codec != current && m.wave) {
    Swallow([&] {
      m.wave->SetActive(false);
      m.wave->SetFormat(vz::WaveFormatOfDevice(cfg));
      m.wave->SetActive(true);
    });
  }
  m.audio_codec.store(cfg.Codec);
  if (video_) Swallow([&] { video_->OpenAudio(cfg.Codec); });
}

bool TAxPlay::UploadImage(const std::string& file, uint32_t imageType,
                          const vz::TUploadProgress& progress) {
  return config_->UploadImage(file, imageType, progress);
}

bool TAxPlay::ClearAlarm(int32_t chl) {
  const bool ok = config_->ClearAlarm(chl);
  if (ok) alarm_active_.store(false);
  return ok;
}

bool TAxPlay::SetDevTime(double dateTime) {
  // The tunnel has no time command.
  return !p2p_mode_.load() && config_->SetDevTime(dateTime);
}

double TAxPlay::GetDevTime() { return config_->GetDevTime(); }
bool TAxPlay::Reboot() { return config_->Reboot(); }
bool TAxPlay::SetDefault() { return config_->SetDefault(); }

bool TAxPlay::PTZControl(int32_t cmd, int32_t chl, int32_t speed, int32_t point, int32_t extra) {
  if (p2p_mode_.load()) {
    bool ok = false;
    if (tunnel_) Swallow([&] { ok = tunnel_->PTZControl(cmd, chl, speed, point, extra); });
    return ok;
  }
  return config_->PTZControl(cmd, chl, speed, point, extra);
}

bool TAxPlay::GetColors(int32_t chl, uint8_t* brightness, uint8_t* contrast, uint8_t* hue,
                        uint8_t* saturation, uint8_t* sharpness) {
  return config_->GetColors(chl, brightness, contrast, hue, saturation, sharpness);
}

bool TAxPlay::SetColors(int32_t chl, uint8_t brightness, uint8_t contrast, uint8_t hue,
                        uint8_t saturation, uint8_t sharpness) {
  const bool ok = config_->SetColors(chl, brightness, contrast, hue, saturation, sharpness);
  if (ok) PushVideoCfg();
  return ok;
}

bool TAxPlay::SerialSend(const void* data, int32_t length) { return config_->SerialSend(data, length); }

bool TAxPlay::SendRaw(const void* packet, int32_t length) { return config_->SendRaw(packet, length); }

bool TAxPlay::RequestRaw(const void* packet, int32_t length, uint32_t timeoutMs, int32_t replyLength,
                         void* reply) {
  return config_->RequestRaw(packet, length, timeoutMs, replyLength, reply);
}
