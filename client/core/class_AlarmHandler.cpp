/*
 * Decides, for each alarm copy arriving from the players' reading threads, whether this record
 * handles it. It then drives the log, sound, state message and recording through the injected
 * ports. Track, Forget and SetConfig fill routes_ and config_ under lock_. OnAlarm copies what it
 * needs under that lock and calls the ports after releasing it. SoundRule keeps the shared
 * last-sound state under soundLock_.
 */
#include "class_AlarmHandler.h"

#include <utility>

namespace vz {

namespace {

constexpr int64_t kSoundSpacing_s = 4;  // a new sound after more than this
constexpr uint8_t kLogAlarm = 2;

// Floor division: whole seconds of a monotonic reading.
int64_t WholeSeconds(int64_t ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); }

}  // namespace

// config_ starts with a default configuration, so OnAlarm can dereference it before any SetConfig.
TAlarmHandler::TAlarmHandler(TAlarmPorts ports)
    : ports_(std::move(ports)), config_(std::make_shared<const TAlarmConfig>()) {}

void TAlarmHandler::Track(uint32_t id, void* player, uint8_t chl, std::string devIP, std::string device) {
  std::lock_guard<std::mutex> hold(lock_);
  routes_[id] = TRoute{player, chl, std::move(devIP), std::move(device)};
}

void TAlarmHandler::Forget(void* player) {
  // A null player returns early, so it never removes records whose Player is also null.
  if (player == nullptr) return;
  std::lock_guard<std::mutex> hold(lock_);
  std::erase_if(routes_, [&](const auto& kv) { return kv.second.Player == player; });
}

void TAlarmHandler::SetConfig(TAlarmConfig config) {
  std::lock_guard<std::mutex> hold(lock_);
  config_ = std::make_shared<const TAlarmConfig>(std::move(config));
}

int TAlarmHandler::LastSoundKind() const {
  std::lock_guard<std::mutex> hold(soundLock_);
  return lastKind_;
}

bool TAlarmHandler::HandlesLocked(uint32_t id, const TRoute& route, int32_t chl) const {
  // Example: one device has record 5 on channel 1 and record 7 on channel 0, and an alarm arrives
  // for channel 3. Neither shows channel 3, so record 7, with the lowest channel, returns true and
  // record 5 returns false.
  if (route.Chl == chl) return true;
  // Another record of the device shows that channel: it handles the alarm.
  // None does: the device's record with the lowest channel (then lowest id).
  uint32_t bestId = id;
  uint8_t bestChl = route.Chl;
  for (const auto& [otherId, other] : routes_) {
    if (other.Device != route.Device || otherId == id) continue;
    if (other.Chl == chl) return false;
    if (other.Chl < bestChl || (other.Chl == bestChl && otherId < bestId)) {
      bestChl = other.Chl;
      bestId = otherId;
    }
  }
  return bestId == id;
}

bool TAlarmHandler::SoundRule(int32_t type, const TAlarmConfig& config, std::string& file) {
  // The clock port is read before soundLock_ is taken, so no port runs under that lock.
  const int64_t now_s = WholeSeconds(ports_.Monotonic_ms());
  std::lock_guard<std::mutex> hold(soundLock_);
  const int priority = config.SoundPriority;
  // This seeds the last kind with the priority kind before any sound. It also runs for types that
  // never sound, so a configured priority shows in LastSoundKind at once.
  if ((priority == 1 || priority == 2) && lastKind_ == 0) lastKind_ = priority;
  if (type != 1 && type != 2) return false;
  // Example: last sound at second 10, so 14 is not spaced (4 is not more than 4) and 15 is.
  const bool spaced = !anySound_ || now_s - lastSound_s_ > kSoundSpacing_s;
  // The priority kind cuts into a sound of the other kind.
  const bool interrupts = type == priority && lastKind_ != 0 && lastKind_ != type;
  if (!spaced && !interrupts) return false;
  lastKind_ = type;
  lastSound_s_ = now_s;
  anySound_ = true;
  file = type == 1 ? config.MotionSound : config.InputSound;
  return true;
}

void TAlarmHandler::OnAlarm(int32_t almType, int32_t almChl, uint32_t id) {
  TRoute route;
  std::shared_ptr<const TAlarmConfig> config;
  {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = routes_.find(id);
    // The route and the shared configuration are copied under the lock. A concurrent SetConfig
    // then leaves this alarm working with the configuration it started with.
    if (it == routes_.end() || !HandlesLocked(id, it->second, almChl)) return;
    route = it->second;
    config = config_;
  }
  ports_.Log(kLogAlarm, config->UserName,
             SubstituteText("%s %s", {config->Texts.AlarmTypeName(almType), route.DevIP}));
  std::string file;
  if (config->SoundActive && SoundRule(almType, *config, file)) ports_.PlaySound(file);
  // Any positive type posts 1, and zero or a negative type posts 0.
  ports_.PostAlarmState(id, almType > 0 ? 1 : 0);
  if (config->AutoRec && route.Player != nullptr && ports_.IsConnected(route.Player)) {
    ports_.StartAlmRec(route.Player, almChl);
  }
}

}  // namespace vz
