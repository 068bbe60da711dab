/*
 * Keeps one factory per unit kind in function-local statics, all guarded by one shared mutex.
 * Registering replaces a factory under that lock. Each Make function copies its factory under the
 * lock and then calls the copy outside it, so a factory that itself registers does not deadlock,
 * and other registrations need not wait for it.
 */
#include "PlayParts.h"

#include <mutex>
#include <utility>

namespace vz {

namespace {

std::mutex& FactoryLock() {
  static std::mutex lock;
  return lock;
}
// All guarded by FactoryLock().
TPlayVideoFactory& VideoFactory() {
  static TPlayVideoFactory f;
  return f;
}
TPlayRecordingFactory& RecordingFactory() {
  static TPlayRecordingFactory f;
  return f;
}
TPlayTunnelFactory& TunnelFactory() {
  static TPlayTunnelFactory f;
  return f;
}

// The copy lets the factory run without FactoryLock held. An empty copy, or a factory that throws,
// yields null, so the player goes on without that unit.
template <typename Factory, typename... Args>
auto Make(Factory& slot, Args&... args) -> decltype(slot(args...)) {
  Factory copy;
  {
    std::lock_guard<std::mutex> g(FactoryLock());
    copy = slot;
  }
  if (!copy) return nullptr;
  try {
    return copy(args...);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

void RegisterPlayVideo(TPlayVideoFactory factory) {
  std::lock_guard<std::mutex> g(FactoryLock());
  VideoFactory() = std::move(factory);
}
void RegisterPlayRecording(TPlayRecordingFactory factory) {
  std::lock_guard<std::mutex> g(FactoryLock());
  RecordingFactory() = std::move(factory);
}
void RegisterPlayTunnel(TPlayTunnelFactory factory) {
  std::lock_guard<std::mutex> g(FactoryLock());
  TunnelFactory() = std::move(factory);
}

std::unique_ptr<IPlayVideo> MakePlayVideo(IVideoHost& host, const TDspInfoLst& list) {
  return Make(VideoFactory(), host, list);
}
std::unique_ptr<IPlayRecording> MakePlayRecording(TAxPlay& player) {
  return Make(RecordingFactory(), player);
}
std::unique_ptr<IPlayTunnel> MakePlayTunnel(TAxPlay& player) { return Make(TunnelFactory(), player); }

}  // namespace vz
