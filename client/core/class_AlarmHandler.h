#pragma once
// TAlarmHandler: what the console does when a device reports an alarm, in
// this order: an operation-log entry with the alarm type's name, the alarm
// sound by the priority rule, the alarm-state message for the pane, and,
// when configured, an alarm recording of the alarm's channel.
//
// Channels. Every player of a multi-channel device receives each alarm of
// the device, so one event arrives once per connected channel record. It is
// handled once: by the record of the alarm's channel, or, when no record of
// that device shows that channel, by the device's record with the lowest
// channel, so that an alarm is never lost.
//
// Sound rule. Only types 1 (motion) and 2 (digital input) sound. The last
// sound's kind and start are shared by all devices; a sound starts when more
// than 4 whole seconds passed since the last one started, and the priority
// kind (1 or 2, "AlmSoundPriority") interrupts the other kind at once.
// Seconds are counted on the monotonic clock handed in, so a wall clock set
// back neither silences alarms nor lets them sound back to back.
//
// Threads. OnAlarm runs on the players' reading threads and stays short: a
// table lookup, the log append, a sound request (the sink only takes the
// name), a posted message and the recording start. Track/Forget/SetConfig
// come from the GUI thread. lock_ guards routes_ and config_; soundLock_
// guards the sound state. The ports are set before the first event and never
// changed, and are called outside both locks.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "AppText.h"

namespace vz {

struct TAlarmConfig {
  bool SoundActive = true;
  int SoundPriority = 0;  // 0 none, 1 motion, 2 digital input
  std::string MotionSound;  // the files; empty: the sound-play port gets an empty name
  std::string InputSound;
  bool AutoRec = false;     // IsAlarmAutoRec
  std::string UserName;     // the operator, for the log entry
  TAppLogTexts Texts;       // the type names
};

// Where the handler's effects go. Every member must be set.
struct TAlarmPorts {
  std::function<int64_t()> Monotonic_ms;
  std::function<void(uint8_t kind, const std::string& user, const std::string& text)> Log;
  std::function<void(const std::string& file)> PlaySound;  // asynchronous
  std::function<void(uint32_t id, int32_t value)> PostAlarmState;
  std::function<bool(void* player)> IsConnected;            // vzNet_IsConnect
  std::function<void(void* player, int32_t chl)> StartAlmRec;  // vzNet_StartAlmRec
};

class TAlarmHandler {
 public:
  explicit TAlarmHandler(TAlarmPorts ports);

  // GUI thread: the record's player gets the alarm callback with the
  // record's id. device: what tells two devices apart ("address:port").
  void Track(uint32_t id, void* player, uint8_t chl, std::string devIP, std::string device);
  // The player is being freed: its record no longer takes alarms.
  void Forget(void* player);
  void SetConfig(TAlarmConfig config);

  // Reading thread: an alarm of type almType on channel almChl arrived at
  // the player of record id.
  void OnAlarm(int32_t almType, int32_t almChl, uint32_t id);

  // The sound state (tests): last kind 0 none, 1 motion, 2 input.
  int LastSoundKind() const;

 private:
  struct TRoute {
    void* Player = nullptr;
    uint8_t Chl = 0;
    std::string DevIP;
    std::string Device;
  };
  // Under lock_: whether record id is the one to handle an alarm of chl.
  bool HandlesLocked(uint32_t id, const TRoute& route, int32_t chl) const;
  // The sound rule: the file to play, or false for no sound now.
  bool SoundRule(int32_t type, const TAlarmConfig& config, std::string& file);

  const TAlarmPorts ports_;
  mutable std::mutex lock_;
  std::unordered_map<uint32_t, TRoute> routes_;  // by record id; guarded by lock_
  std::shared_ptr<const TAlarmConfig> config_;   // guarded by lock_; never null
  mutable std::mutex soundLock_;
  int lastKind_ = 0;                // guarded by soundLock_
  bool anySound_ = false;           // guarded by soundLock_: a sound has started
  int64_t lastSound_s_ = 0;         // guarded by soundLock_: whole monotonic seconds
};

}  // namespace vz
