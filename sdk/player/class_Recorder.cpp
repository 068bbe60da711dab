/*
 * Runs the normal and the alarm recording of one live player. Each kind has its own TState: its
 * lock, an armed flag, the open TRecFile and the header. Every public call works on a kind through
 * Start/Stop or WriteFrame, with that kind's lock taken through THeld. Start arms a kind in
 * ArmLocked, which picks the folder (FolderFor), the name and the header. CreateLocked then makes
 * the file once a key frame is in hand, on the receiving thread, or from the pre-alarm cache.
 * WriteFrame appends frames and applies the alarm-end and roll-over rules, and StopLocked
 * completes the header, drops files that hold only a header and raises the stop event. TPlayerHost
 * adapts a TAxPlay to IRecorderHost, and a static registration gives each live player a TRecorder.
 */
#include "class_Recorder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "AppPaths.h"
#include "LogWriter.h"
#include "PlayParts.h"
#include "class_AxPlay.h"
#include "class_avCache.h"

namespace vz {

namespace {

// Date-times count days, so the difference is scaled by kMsPerDay and rounded to the nearest
// millisecond instead of truncated, so floating-point error does not shorten a span by one.
int64_t SpanMs(TDateTime from, TDateTime to) { return std::llround((to - from) * kMsPerDay); }

// A time before the seconds epoch is clamped to 0 rather than wrapping to a large unsigned value.
uint32_t HeaderSeconds(TDateTime t) {
  const int64_t s = DateTimeToSeconds(t);
  return s < 0 ? 0u : static_cast<uint32_t>(s);
}

DateTimeParts PartsOf(TDateTime t) {
  DateTimeParts p;
  // An undecodable time still yields digits: the day folder becomes "19700101".
  if (!DecodeDateTime(t, p)) p = DateTimeParts{1970, 1, 1};
  return p;
}

// "yyyymmdd", the day folder.
std::string DayText(TDateTime t) {
  const DateTimeParts p = PartsOf(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d", p.year, p.month, p.day);
  return text;
}

// "yyyymmdd_hhnnss", the file name's time.
std::string StampText(TDateTime t) {
  const DateTimeParts p = PartsOf(t);
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
  return text;
}

std::string WithSlash(std::string folder) {
  // An empty folder stays empty, so callers can still test it for "no folder".
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

// Events are the application's code: nothing they throw gets back into the
// recorder.
template <typename F>
void CallEvent(const char* what, F&& f) {
  // Everything thrown by application code is swallowed and logged under `what`, so nothing unwinds
  // through a held kind lock.
  try {
    f();
  } catch (...) {
    WriteLogF("Recorder except:%s", what);
  }
}

}  // namespace

// Holds a kind's lock and notes the holding thread, so an event running
// under it can be told from another thread.
class TRecorder::THeld {
 public:
  // holder is set only after the lock is taken and cleared before it is released, so a thread that
  // finds its own id there is running under the lock, e.g. inside an event. Start and Stop check
  // for this because the mutex is not recursive.
  explicit THeld(TState& s) : s_(s), owns_(true) {
    s_.lock.lock();
    s_.holder.store(std::this_thread::get_id());
  }
  // When try_lock fails, holder is left untouched and the destructor does nothing.
  THeld(TState& s, std::try_to_lock_t) : s_(s), owns_(s.lock.try_lock()) {
    if (owns_) s_.holder.store(std::this_thread::get_id());
  }
  ~THeld() {
    if (!owns_) return;
    s_.holder.store(std::thread::id());
    s_.lock.unlock();
  }
  THeld(const THeld&) = delete;
  THeld& operator=(const THeld&) = delete;
  bool Owns() const { return owns_; }

 private:
  TState& s_;
  const bool owns_;
};

TRecorder::TRecorder(std::unique_ptr<IRecorderHost> host) : host_(std::move(host)) {}

TRecorder::~TRecorder() {
  // Each kind is stopped under its own lock, so a WriteFrame already running on the receiving
  // thread finishes first.
  for (TState* s : {&alarm_, &normal_}) {
    THeld held(*s);
    StopLocked(*s, /*with_event=*/false);
  }
}

std::string TRecorder::FolderFor(TState& s, TDateTime now) {
  // settings is a copy, and `own` refers to this kind's field in it, so a folder from the path
  // event ends up in what SetFolders writes back.
  TRecordSettings settings = host_->Settings();
  std::string& own = s.kind == TRecKind::Normal ? settings.NmlRecPath : settings.AlmRecPath;
  const TRecEvents events = host_->Events();
  if (events.Path) {
    // The sized event gets PATH_MAX bytes; the 40-byte one gets room beyond
    // its 40 bytes, so a callback that writes past them hits our spare
    // bytes, not the stack.
    const std::size_t size = std::clamp<std::size_t>(events.PathBytes, 1, kRecPathExBytes);
    // The event is told `size` bytes, but the buffer has at least 256. With the default 40 bytes,
    // writes past the 40th land in the spare bytes. A PathBytes of 0 becomes 1, and values above
    // kRecPathExBytes are clamped to it.
    std::vector<char> buffer(std::max<std::size_t>(size, 256), '\0');
    CallEvent("RecPath", [&] { events.Path(buffer.data(), size); });
    // n == size means there is no NUL within the given bytes: the text is rejected and the
    // configured folder is kept. n == 0 means the callback left it empty, which also keeps the
    // configured folder.
    const std::size_t n = strnlen(buffer.data(), size);
    if (n == size) {
      WriteLogF("Recorder: record folder from the path event does not fit %zu bytes", size);
    } else if (n > 0) {
      own.assign(buffer.data(), n);
    }
  }
  // Without a folder of its own kind the arm fails. The other kind's default is not filled in.
  if (own.empty()) {
    host_->SetFolders(settings.NmlRecPath, settings.AlmRecPath);
    return std::string();
  }
  // Only the other kind can still be empty here.
  std::string root = host_->StorageRoot();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const std::string day = DayText(now);
  // With the player host these defaults are stored through SetFolders, so later arms find them
  // non-empty and keep this day's folder.
  if (settings.NmlRecPath.empty()) settings.NmlRecPath = root + "/Rec/" + day + "/";
  if (settings.AlmRecPath.empty()) settings.AlmRecPath = root + "/Alm/" + day + "/";
  host_->SetFolders(settings.NmlRecPath, settings.AlmRecPath);
  return WithSlash(s.kind == TRecKind::Normal ? settings.NmlRecPath : settings.AlmRecPath);
}

int32_t TRecorder::ChannelOf(const TRecStartInfo& info) {
  // With RecordStreamType 1 and sub mask 0b1000 the channel is 3. With sub mask 0 and video mask
  // 0b0110 it falls back to 1. With both masks 0 it is 0.
  const uint32_t own = info.RecordStreamType == 1 ? info.PlayedSubMask : info.PlayedVideoMask;
  const uint32_t other = info.RecordStreamType == 1 ? info.PlayedVideoMask : info.PlayedSubMask;
  const uint32_t mask = own != 0 ? own : other;
  return mask == 0 ? 0 : std::countr_zero(mask);
}

bool TRecorder::ArmLocked(TState& s, TDateTime now) {
  const TRecStartInfo info = host_->StartInfo();
  if (!info.Connected) return false;
  const std::string folder = FolderFor(s, now);
  if (folder.empty()) return false;
  // FolderFor, with its path event and SetFolders, runs before this check, so it also runs when
  // the kind is already armed.
  if (s.armed) return false;

  TRecFileHeader header = MakeRecHeader();
  if (!SetRecSvrAddr(header, info.SvrAddr)) {
    WriteLogF("Recorder: device address of %zu bytes does not fit the record header", info.SvrAddr.size());
    return false;
  }
  const int32_t chl = ChannelOf(info);
  // The folder gets a sub-folder per device, e.g. folder F, address A and port 8000 give "F" +
  // "A_8000/".
  const std::string dir = folder + info.SvrAddr + "_" + std::to_string(info.DataPort) + "/";
  const std::string stem = StampText(now) + "_" + std::to_string(chl);
  // Room for a suffix ("-9999") that a taken name may need.
  const std::size_t longest = dir.size() + stem.size() + 5 + 1 + std::strlen(kRecFileExt);
  // A name too long is refused and logged, never shortened.
  if (longest > kRecFileNameMax) {
    WriteLogF("Recorder: file name of %zu characters exceeds %zu: %s%s", longest, kRecFileNameMax, dir.c_str(),
              stem.c_str());
    return false;
  }
  std::error_code ec;
  // The creation error is ignored. is_directory decides, so a folder that already exists passes.
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) return false;

  header.DevType = info.DevType;
  SetRecVideoPart(header, info.Video);
  SetRecAudioPart(header, info.Audio);
  // Before the first decoded picture the configured size is the best guess.
  if (info.PictureWidth > 0 && info.PictureHeight > 0) {
    header.Video.Width = info.PictureWidth;
    header.Video.Height = info.PictureHeight;
  }
  if (info.Tunnel) header.Video.Codec = kRecCodecH264;
  if (info.LastStreamType == 1) {
    // The change works on the header's raw bytes after the video part is set: the byte at
    // kRecSubStreamByte takes the value of the byte after it.
    auto* raw = reinterpret_cast<uint8_t*>(&header);
    raw[kRecSubStreamByte] = raw[kRecSubStreamByte + 1];
  }
  s.start = now;
  header.StartTime = HeaderSeconds(now);
  if (s.kind == TRecKind::Normal) {
    // A normal recording has no planned end. An alarm's end was set by Start before arming.
    s.end = 0;
  } else {
    header.EndTime = HeaderSeconds(s.end);
  }
  s.header = header;
  s.addr = info.SvrAddr;
  s.port = info.DataPort;
  s.chl = chl;
  s.dir = dir;
  s.stem = stem;
  // Per-arm state is reset, and lead frames left from an earlier arm are dropped.
  s.user_slot = 0;
  s.lead.clear();
  s.lead_bytes = 0;
  s.armed = true;
  // `on` is set only after `armed`, so WriteFrame's unlocked check sees the kind only once it is
  // armed.
  SetOn(s, true);

  if (s.kind == TRecKind::Alarm) {
    TavCache* cache = host_->PreAlarmCache();
    // The header goes in first, so the cached frames follow it. AdoptAppended then takes the
    // file's end as the next frame's position, and last_key when the cache wrote any frames.
    if (cache != nullptr && cache->PreAlarmTime() > 0 && cache->PendingCount() > 0 && s.file.Prepare(s.dir, s.stem)) {
      s.file.WriteHeader(s.header);
      int64_t last_key = kRecFirstFrameOffset;
      cache->WriteTo(s.file.Fd(), last_key);
      s.file.AdoptAppended(last_key);
      // Frames from a key frame on: the file has its start. Otherwise it
      // stays unnamed until a key frame comes.
      if (s.file.KeyWritten()) return CreateLocked(s, nullptr);
    }
  }
  // Armed without a file: WriteFrame makes the file on the first video key frame.
  return true;
}

void TRecorder::SetOn(TState& s, bool on) {
  s.on.store(on);
  if (s.kind == TRecKind::Normal) host_->NormalRecordingChanged(on);
}

bool TRecorder::CreateLocked(TState& s, const TFrameView* first) {
  // The file may already be open and unnamed, holding pre-alarm frames. If those included a key
  // frame, the writing below is skipped and the file is only named.
  bool ok = s.file.IsOpen() || s.file.Prepare(s.dir, s.stem);
  if (ok && !s.file.KeyWritten()) {
    ok = s.file.WriteHeader(s.header);
    for (const auto& bytes : s.lead) {
      TFrameView v;
      // A lead frame that does not parse or fails to write is skipped. Only the header and the
      // first frame decide success.
      if (ok && ParseFrameHead(bytes.data(), bytes.size(), v)) s.file.WriteFrame(v);
    }
    if (ok && first != nullptr) ok = s.file.WriteFrame(*first);
  }
  // The lead is cleared in every case, so it can never be written twice.
  s.lead.clear();
  s.lead_bytes = 0;
  if (ok) ok = s.file.Publish();
  if (!ok) {
    WriteLogF("Recorder: cannot create a record file in %s", s.dir.c_str());
    const bool named = s.file.Published();  // only where files cannot be unnamed
    TRecFileHeader scrap = s.header;
    s.file.Close(scrap);  // unnamed: nothing stays
    if (named) s.file.RemoveClosed();
    // Disarming also clears `on`, so WriteFrame stops trying until the next start.
    s.armed = false;
    SetOn(s, false);
    return false;
  }
  // The start event comes after Publish, so it carries the final name. user_slot is passed by
  // address, kept, and handed back in the stop event.
  const TRecEvents events = host_->Events();
  if (events.Start) {
    CallEvent("RecStart", [&] {
      events.Start(s.addr.c_str(), s.port, s.chl, static_cast<int32_t>(s.kind), s.start, s.file.Path().c_str(),
                   &s.user_slot);
    });
  }
  return true;
}

void TRecorder::StopLocked(TState& s, bool with_event) {
  // Stopping is idempotent: an unarmed kind returns without an event.
  if (!s.armed) return;
  s.armed = false;
  SetOn(s, false);
  s.lead.clear();
  s.lead_bytes = 0;
  // Armed but without a file (no key frame yet): nothing was written and no event is raised.
  if (!s.file.IsOpen()) return;
  const bool named = s.file.Published();
  // Without an event (destructor, failed start) the time comes from SdkNow instead of the host.
  const TDateTime now = with_event ? host_->Now() : SdkNow();
  s.end = now;
  s.header.EndTime = HeaderSeconds(now);
  const uint64_t bytes = s.file.Close(s.header);
  if (!named) return;
  // A file of header only is deleted without a stop event. An unpublished file has already
  // returned above.
  if (bytes <= kRecHeaderSize) {
    s.file.RemoveClosed();
    return;
  }
  if (!with_event) return;
  const TRecEvents events = host_->Events();
  if (events.Stop) {
    CallEvent("RecStop", [&] {
      events.Stop(s.addr.c_str(), s.port, s.chl, static_cast<int32_t>(s.kind), static_cast<int64_t>(bytes), s.start,
                  s.end, s.file.Path().c_str(), s.user_slot);
    });
  }
}

bool TRecorder::Start(TState& s, int32_t channel) {
  // A start from inside an event of the same kind gets false instead of deadlocking on the lock.
  if (s.holder.load() == std::this_thread::get_id()) return false;  // from inside an event
  THeld held(s);
  try {
    const TDateTime now = host_->Now();
    if (s.kind == TRecKind::Alarm) {
      const TRecStartInfo info = host_->StartInfo();
      // A channel from 0 to 31 fits the 32-bit played masks.
      if (!info.Connected || channel < 0 || channel > 31) return false;
      // A player outside the LAN shows the sub stream only: its channels
      // record alarms as well.
      if (((info.PlayedVideoMask | info.PlayedSubMask) & (1u << channel)) == 0) return false;
      // AlmTimeLen is in seconds. With 30, the end moves to now + 30/kSecondsPerDay days, counted
      // from this latest alarm.
      s.end = now + static_cast<double>(host_->Settings().AlmTimeLen) / kSecondsPerDay;
      s.header.EndTime = HeaderSeconds(s.end);
      // Only a published file has its header rewritten. An unnamed file gets the new EndTime when
      // CreateLocked writes the header.
      if (s.armed) {  // extended; the file's header tells the new planned end
        if (s.file.Published()) s.file.WriteHeader(s.header);
        return false;
      }
    }
    return ArmLocked(s, now);
  } catch (...) {
    WriteLog("Recorder except:Start");
    const bool named = s.file.Published();
    StopLocked(s, /*with_event=*/false);
    if (named) s.file.RemoveClosed();
    return false;
  }
}

bool TRecorder::Stop(TState& s, int32_t channel) {
  if (s.holder.load() == std::this_thread::get_id()) return false;
  THeld held(s);
  // A channel equal to ChannelCount is still accepted.
  if (channel != -1 && channel > host_->StartInfo().ChannelCount) return false;
  const bool was_on = s.armed;
  StopLocked(s, /*with_event=*/true);
  // Channel -1 answers true. Any other channel answers whether the kind was armed.
  return channel == -1 || was_on;
}

bool TRecorder::StartNmlRec(int32_t channel) {
  const bool ok = Start(normal_, channel);
  // For -1 the answer is whether the recording is on now, whether armed before or by this call.
  // For a single channel it is ArmLocked's result, which is false when the kind was already armed.
  return channel == -1 ? normal_.on.load() : ok;
}

bool TRecorder::StopNmlRec(int32_t channel) { return Stop(normal_, channel); }
bool TRecorder::StartAlmRec(int32_t channel) { return Start(alarm_, channel); }
bool TRecorder::StopAlmRec(int32_t channel) { return Stop(alarm_, channel); }
// The channel is ignored: each kind has one recording.
bool TRecorder::IsNmlRec(int32_t) const { return normal_.on.load(); }
bool TRecorder::IsAlmRec(int32_t) const { return alarm_.on.load(); }

void TRecorder::WriteFrame(TState& s, const TFrameView& frame) {
  // A kind that is off costs one atomic load per frame. armed is checked again under the lock
  // because a stop may come in between.
  if (!s.on.load()) return;
  THeld held(s, std::try_to_lock);
  if (!held.Owns() || !s.armed) return;  // busy, or stopped meanwhile
  try {
    const bool key = frame.Kind == TFrameKind::Video && frame.Head.IsIFrame != 0;
    if (!s.file.Published()) {
      if (!key) {
        TavCache* cache = host_->PreAlarmCache();
        const bool every_frame = s.kind == TRecKind::Alarm && cache != nullptr && cache->PreAlarmTime() > 0;
        // An alarm file with pre-alarm time keeps what leads up to its
        // first key frame, within the cache's own bound of a second's bytes.
        if (every_frame && s.lead_bytes + frame.FrameBytes <= kCacheBytesPerSecond) {
          s.lead.emplace_back(frame.Frame, frame.Frame + frame.FrameBytes);
          s.lead_bytes += frame.FrameBytes;
        }
        // An alarm whose time ran out before any key frame leaves nothing.
        if (s.kind == TRecKind::Alarm && host_->Now() >= s.end) StopLocked(s, /*with_event=*/false);
        return;
      }
      // On failure CreateLocked has already disarmed the kind.
      if (!CreateLocked(s, &frame)) return;
    } else {
      s.file.WriteFrame(frame);  // a failed write loses this frame only
    }
    const TDateTime now = host_->Now();
    if (s.kind == TRecKind::Alarm) {
      // The cap is measured from start to the planned end, so repeated alarms that push the end to
      // 3601 s after the start give 3601000 > 3600000, and the recording stops on the next frame.
      if (now >= s.end || SpanMs(s.start, s.end) > kRecAlarmCapMs) StopLocked(s, /*with_event=*/true);
      return;
    }
    const int64_t length_s = host_->Settings().NmlTimeLen;
    // With NmlTimeLen 600 the file closes once 600000 ms have passed since its start, and the kind
    // is re-armed at now. The next file begins at the next key frame. A length of 0 never rolls
    // over, and a failed re-arm leaves the kind off.
    if (length_s > 0 && SpanMs(s.start, now) >= length_s * 1000) {
      StopLocked(s, /*with_event=*/true);
      ArmLocked(s, now);
    }
  } catch (...) {
    WriteLog("Recorder except:WriteFrame");
  }
}

// ---- the live player as host ---------------------------------------------

namespace {

// These are function-local statics, so they exist on first use even when kRegistered's
// initialisation reaches them first.
std::mutex& EventSourceLock() {
  static std::mutex lock;
  return lock;
}
TRecorder::TEventSource& EventSource() {
  static TRecorder::TEventSource source;  // guarded by EventSourceLock()
  return source;
}

class TPlayerHost : public IRecorderHost {
 public:
  explicit TPlayerHost(TAxPlay& player) : player_(player) {}

  // A fresh snapshot of the player on each call.
  TRecStartInfo StartInfo() override {
    TRecStartInfo info;
    info.Connected = player_.IsConnect();
    const TConnectArgs args = player_.ConnectArgs();
    info.SvrAddr = args.SvrAddr;
    info.DataPort = args.DataPort;
    info.DevType = player_.DevType();
    const TDevCfg cfg = player_.Cfg();
    info.Video = cfg.Video;
    info.Audio = cfg.Audio;
    info.ChannelCount = cfg.DevInfo.VideoChannels;
    if (IPlayVideo* video = player_.Video()) {
      info.PictureWidth = video->PictureWidth();
      info.PictureHeight = video->PictureHeight();
    }
    info.Tunnel = player_.P2PMode();
    info.LastStreamType = player_.LastStreamType();
    info.PlayedVideoMask = player_.MainMask();
    info.PlayedSubMask = player_.SubMask();
    info.RecordStreamType = player_.RecordStreamType();
    return info;
  }
  TRecordSettings Settings() override { return player_.RecordSettings(); }
  void SetFolders(const std::string& normal, const std::string& alarm) override {
    TRecordSettings s = player_.RecordSettings();
    s.NmlRecPath = normal;
    s.AlmRecPath = alarm;
    player_.SetRecordSettings(s);
  }
  TRecEvents Events() override {
    // The source is copied under the lock and called outside it, so SetEventSource can replace it
    // meanwhile without a race and the callback never runs under this lock.
    TRecorder::TEventSource source;
    {
      std::lock_guard<std::mutex> g(EventSourceLock());
      source = EventSource();
    }
    // Events are looked up by the player's address. Without a source there are no events.
    return source ? source(&player_) : TRecEvents{};
  }
  TavCache* PreAlarmCache() override { return &player_.PreAlarmCache(); }
  TDateTime Now() override { return SdkNow(); }
  std::string StorageRoot() override { return AppFolder(); }
  void NormalRecordingChanged(bool on) override {
    if (IPlayVideo* video = player_.Video()) video->SetNormalRecording(on);
  }

 private:
  TAxPlay& player_;
};

}  // namespace

void TRecorder::SetEventSource(TEventSource source) {
  std::lock_guard<std::mutex> g(EventSourceLock());
  EventSource() = std::move(source);
}

void TRecorder::RegisterForPlayers() {
  RegisterPlayRecording([](TAxPlay& player) -> std::unique_ptr<IPlayRecording> {
    return std::make_unique<TRecorder>(std::make_unique<TPlayerHost>(player));
  });
}

namespace {
// Every live player records through TRecorder unless a test installs another.
const bool kRegistered = (TRecorder::RegisterForPlayers(), true);
}  // namespace

}  // namespace vz
