#pragma once
// The console's application messages as posted Qt events. Each carries the
// stable Id of a device record, never its address: a message that arrives
// after its record was removed finds no record and is dropped.
#include <QEvent>
#include <cstdint>
#include <memory>
#include <mutex>

class QObject;

namespace vz {

constexpr uint32_t kConsoleUserBase = 1024;
enum class TConsoleMsg : uint32_t {
  ConnectStarted = kConsoleUserBase + 1,
  ConnectFailed = kConsoleUserBase + 2,
  Connected = kConsoleUserBase + 3,
  AlarmState = kConsoleUserBase + 4,
  TalkState = kConsoleUserBase + 5,
  RecordState = kConsoleUserBase + 6,
  RemoveFromPane = kConsoleUserBase + 7,
  // The engine's own: a worker has ended (its results follow in Result).
  WorkerDone = kConsoleUserBase + 100,
};

// What a connection worker found out; values only.
struct TConnectResult {
  uint64_t Job = 0;       // the worker's serial
  bool Disconnected = false;  // a reconnection worker's first half has ended
  bool Connected = false;
  bool IsLan = false;
  uint32_t VideoMask = 0, AudioMask = 0, ExtraMask = 0;
  int32_t DspStream = 1, RecStream = 1;
  char DevName[41] = {};  // as vzNet_GetDevChlName wrote it (device bytes)
};

class TConsoleMessageEvent : public QEvent {
 public:
  TConsoleMessageEvent(TConsoleMsg msg, uint32_t id, int32_t value, std::shared_ptr<const TConnectResult> result = {});
  static QEvent::Type Type();

  TConsoleMsg Msg() const { return msg_; }
  uint32_t Id() const { return id_; }
  int32_t Value() const { return value_; }
  const std::shared_ptr<const TConnectResult>& Result() const { return result_; }

 private:
  TConsoleMsg msg_;
  uint32_t id_;
  int32_t value_;
  std::shared_ptr<const TConnectResult> result_;
};

// Where messages from other threads go. The receiver detaches itself
// before it is destroyed; a post after that is dropped, never delivered to
// a freed object. Thread-safe.
class TConsoleMailbox {
 public:
  explicit TConsoleMailbox(QObject* receiver) : receiver_(receiver) {}
  // False when the receiver is gone.
  bool Post(TConsoleMsg msg, uint32_t id, int32_t value, std::shared_ptr<const TConnectResult> result = {});
  void Detach();

 private:
  std::mutex lock_;
  QObject* receiver_;  // guarded by lock_; null once detached
};

}  // namespace vz
