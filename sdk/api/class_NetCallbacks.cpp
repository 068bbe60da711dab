/*
 * Keeps one callback object per player address in a process-wide map, and runs each application
 * callback under a per-object lock that setters also take. A thread-local marker records which
 * player's callback the thread is inside, which lets nested callbacks and setters called from a
 * callback skip that lock instead of waiting for themselves. Callbacks receive a copy of the live
 * set taken under a second, short-held lock.
 */
#include "class_NetCallbacks.h"

#include <cstring>
#include <unordered_map>

#include "AVFrameHead.h"
#include "LogWriter.h"
#include "SdkTime.h"

namespace vz {

namespace {

// The player whose callback this thread is running, if any.
thread_local const void* t_in_callback_of = nullptr;

class TCallbackScope {
 public:
  // The previous owner is saved and put back on exit, so callbacks of different players that nest
  // on one thread restore each other's marker.
  explicit TCallbackScope(const void* owner) : saved_(t_in_callback_of) { t_in_callback_of = owner; }
  ~TCallbackScope() { t_in_callback_of = saved_; }
  TCallbackScope(const TCallbackScope&) = delete;
  TCallbackScope& operator=(const TCallbackScope&) = delete;

 private:
  const void* saved_;
};

std::mutex g_players_lock;
// Guarded by g_players_lock.
std::unordered_map<const void*, std::shared_ptr<TNetCallbacks>>& Players() {
  // Allocated and never freed, so the map stays valid for calls made while statics are being
  // destroyed.
  static auto* players = new std::unordered_map<const void*, std::shared_ptr<TNetCallbacks>>();
  return *players;
}

}  // namespace

std::shared_ptr<TNetCallbacks> TNetCallbacks::Attach(const void* owner) {
  auto cb = std::make_shared<TNetCallbacks>(owner);
  std::lock_guard<std::mutex> g(g_players_lock);
  // An existing entry for the same owner is replaced.
  Players()[owner] = cb;
  return cb;
}

std::shared_ptr<TNetCallbacks> TNetCallbacks::Of(const void* owner) {
  std::lock_guard<std::mutex> g(g_players_lock);
  const auto it = Players().find(owner);
  return it == Players().end() ? nullptr : it->second;
}

void TNetCallbacks::Detach(const void* owner) {
  // Declared before the guard, so it is destroyed after the unlock and the object's destructor
  // runs outside g_players_lock.
  std::shared_ptr<TNetCallbacks> gone;  // released outside the lock
  std::lock_guard<std::mutex> g(g_players_lock);
  const auto it = Players().find(owner);
  if (it == Players().end()) return;
  gone = std::move(it->second);
  Players().erase(it);
}

bool TNetCallbacks::InCallbackOf(const void* owner) { return owner != nullptr && t_in_callback_of == owner; }

void TNetCallbacks::SetLive(const TLive& live) {
  std::unique_lock<std::mutex> quiet(call_lock_, std::defer_lock);
  // Waiting for call_lock_ means no callback using the old set is still running when this returns.
  // Lock order is call_lock_ then data_lock_, the same as in Call.
  if (!InCallbackOf(owner_)) quiet.lock();
  std::lock_guard<std::mutex> g(data_lock_);
  live_ = live;
}

TNetCallbacks::TLive TNetCallbacks::Live() const {
  std::lock_guard<std::mutex> g(data_lock_);
  return live_;
}

void TNetCallbacks::SetRecord(const TRecord& record) {
  std::lock_guard<std::mutex> g(data_lock_);
  record_ = record;
}

TNetCallbacks::TRecord TNetCallbacks::Record() const {
  std::lock_guard<std::mutex> g(data_lock_);
  return record_;
}

template <typename F>
void TNetCallbacks::Call(const char* kind, F&& f) {
  // A callback of this player already running on this thread (one callback
  // leading to another) holds the lock itself.
  std::unique_lock<std::mutex> g(call_lock_, std::defer_lock);
  if (!InCallbackOf(owner_)) g.lock();
  TCallbackScope scope(owner_);
  try {
    // Live() copies the set under data_lock_ and releases it before f runs, so a setter called
    // from inside the callback can still take data_lock_.
    f(Live());
  } catch (...) {
    Failed(kind);
  }
}

void TNetCallbacks::Failed(const char* kind) {
  // Logs on the 1st, 1000th, 2000th and later thousandth failures.
  const uint64_t n = failures_.fetch_add(1) + 1;
  if (n == 1 || n % 1000 == 0) WriteLogF("vzNet callback except:%s (%llu)", kind, static_cast<unsigned long long>(n));
}

void TNetCallbacks::AVData(const uint8_t* frame, uint32_t total_bytes) {
  // Checked before the memcpy, so the head is never read past total_bytes.
  if (frame == nullptr || total_bytes < kFrameHeadSize) return;
  TAVFrameHead head;
  std::memcpy(&head, frame, sizeof head);
  const bool video = head.Magic == kMarkerVideo;
  if (!video && head.Magic != kMarkerAudio) return;
  const auto* payload = frame + kFrameHeadSize;
  // For example, 1024 total bytes pass 1000 payload bytes.
  const auto len = static_cast<int32_t>(total_bytes - kFrameHeadSize);
  Call(video ? "Video" : "Audio", [&](const TLive& cb) {
    vzNetDataCallback fn = video ? cb.Video : cb.Audio;
    if (fn != nullptr) fn(payload, len, head.Chl, head.IsIFrame, head.StreamType, cb.UserData);
  });
}

void TNetCallbacks::Alarm(int32_t type, int32_t chl, double time) {
  const int64_t seconds = DateTimeToSeconds(time);
  Call("Alarm", [&](const TLive& cb) {
    if (cb.Alarm != nullptr) cb.Alarm(type, seconds, chl, cb.UserData);
  });
}

void TNetCallbacks::Draw(void* dc, int32_t chl) {
  Call("Draw", [&](const TLive& cb) {
    if (cb.Draw != nullptr) cb.Draw(dc, chl, cb.UserData);
  });
}

bool TNetCallbacks::RecStart(const char* addr, int32_t port, int32_t chl, int32_t kind, double start,
                             const char* file, int32_t* slot) {
  // Takes a snapshot under data_lock_ only; call_lock_ is not taken, so this can run from inside a
  // live callback.
  const TRecord cb = Record();
  if (cb.Start == nullptr) return false;
  try {
    cb.Start(addr, port, chl, kind, start, file, slot);
  } catch (...) {
    Failed("RecStart");
  }
  // True even when the callback threw: the event was set.
  return true;
}

bool TNetCallbacks::RecStop(const char* addr, int32_t port, int32_t chl, int32_t kind, int64_t bytes, double start,
                            double stop, const char* file, int32_t slot) {
  const TRecord cb = Record();
  if (cb.Stop == nullptr) return false;
  try {
    cb.Stop(addr, port, chl, kind, bytes, start, stop, file, slot);
  } catch (...) {
    Failed("RecStop");
  }
  return true;
}

bool TNetCallbacks::RecPath(char* folder40) {
  const TRecord cb = Record();
  if (cb.Path == nullptr) return false;
  try {
    cb.Path(folder40);
  } catch (...) {
    Failed("RecPath");
  }
  return true;
}

bool TNetCallbacks::RecPathEx(char* folder, int32_t size) {
  const TRecord cb = Record();
  if (cb.PathEx == nullptr) return false;
  try {
    cb.PathEx(folder, size);
  } catch (...) {
    Failed("RecPathEx");
  }
  return true;
}

}  // namespace vz
