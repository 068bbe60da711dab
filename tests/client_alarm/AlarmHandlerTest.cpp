// TAlarmHandler with a hand-driven monotonic clock and ports that write
// down what happened, in order.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "class_AlarmHandler.h"

namespace {

// Stands in for the handler's ports. Each port call appends one line to events, and the tests set
// the clock and the connection flag between calls.
struct TRecorder {
  std::mutex lock;
  std::vector<std::string> events;  // in order
  // Atomic because Monotonic_ms and IsConnected can be called from several threads at once, as in
  // the threaded sound test.
  std::atomic<int64_t> now_ms{0};
  std::atomic<bool> connected{true};

  void Add(std::string e) {
    std::lock_guard<std::mutex> hold(lock);
    events.push_back(std::move(e));
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> hold(lock);
    // Hands back everything recorded since the last Take and leaves the list empty, so each check
    // sees only the events of the calls just made.
    return std::exchange(events, {});
  }
  vz::TAlarmPorts Ports() {
    vz::TAlarmPorts p;
    p.Monotonic_ms = [this] { return now_ms.load(); };
    p.Log = [this](uint8_t kind, const std::string& user, const std::string& text) {
      Add("log" + std::to_string(kind) + " " + user + ": " + text);
    };
    p.PlaySound = [this](const std::string& file) { Add("sound " + file); };
    p.PostAlarmState = [this](uint32_t id, int32_t v) { Add("state " + std::to_string(id) + "=" + std::to_string(v)); };
    // The player argument is ignored, so one flag answers for every player.
    p.IsConnected = [this](void*) { return connected.load(); };
    p.StartAlmRec = [this](void* player, int32_t chl) {
      // The player handle is printed as its number, so Player(55) shows up as "rec 55".
      Add("rec " + std::to_string(reinterpret_cast<uintptr_t>(player)) + " chl " + std::to_string(chl));
    };
    return p;
  }
};

// The handle is just the number n, which the recorder prints back in its rec lines.
void* Player(uintptr_t n) { return reinterpret_cast<void*>(n); }

// Motion and input get different file names, so a recorded sound line tells which alarm sounded.
vz::TAlarmConfig Config(int priority, bool autoRec = false) {
  vz::TAlarmConfig c;
  c.SoundPriority = priority;
  c.MotionSound = "md.wav";
  c.InputSound = "di.wav";
  c.AutoRec = autoRec;
  c.UserName = "op";
  return c;
}

// ---- the sound rule -------------------------------------------------------

struct TSoundCase {
  const char* name;
  int priority;
  std::vector<std::pair<int64_t, int>> alarms;  // (second, type)
  std::vector<std::string> sounds;              // "second:file"
};

TEST(AlarmSound, PriorityAndSpacing) {
  // In the first case motion sounds at second 0. Seconds 1 to 4 fall inside the five-second
  // spacing and stay silent, 5 sounds, 6 and 9 are silent, and 10 sounds again.
  const std::vector<TSoundCase> cases = {
      {"no priority: motion every second sounds every fifth second",
       0,
       {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {9, 1}, {10, 1}, {11, 1}},
       {"0:md.wav", "5:md.wav", "10:md.wav"}},
      {"no priority: input does not interrupt motion", 0, {{100, 1}, {101, 2}, {104, 2}, {105, 2}},
       {"100:md.wav", "105:di.wav"}},
      {"motion priority interrupts input at once", 1, {{100, 2}, {101, 1}, {102, 2}, {106, 2}},
       {"100:di.wav", "101:md.wav", "106:di.wav"}},
      {"motion priority: motion does not interrupt itself", 1, {{100, 1}, {101, 1}, {104, 1}, {105, 1}},
       {"100:md.wav", "105:md.wav"}},
      {"input priority interrupts motion at once", 2, {{100, 1}, {101, 2}, {102, 1}, {106, 1}},
       {"100:md.wav", "101:di.wav", "106:md.wav"}},
      {"input priority: motion waits for the spacing", 2, {{100, 2}, {101, 1}, {105, 1}}, {"100:di.wav", "105:md.wav"}},
      {"other types never sound and do not count as a sound", 0, {{100, 4}, {100, 3}, {101, 8}, {101, 0}, {102, 1}},
       {"102:md.wav"}},
  };
  for (const TSoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRecorder rec;
    vz::TAlarmHandler h(rec.Ports());
    h.SetConfig(Config(c.priority));
    // Record 1, which the third argument of OnAlarm names below, watches channel 0 of player 11.
    h.Track(1, Player(11), 0, "10.0.0.1", "10.0.0.1:2000");
    std::vector<std::string> sounds;
    for (const auto& [second, type] : c.alarms) {
      // Milliseconds inside the second do not matter: whole seconds count.
      rec.now_ms = second * 1000 + 999;
      h.OnAlarm(type, 0, 1);
      // Keeps only the sound lines and cuts the six-character "sound " prefix, so only the file
      // name is compared.
      for (const std::string& e : rec.Take())
        if (e.rfind("sound ", 0) == 0) sounds.push_back(std::to_string(second) + ":" + e.substr(6));
    }
    EXPECT_EQ(sounds, c.sounds);
  }
}

TEST(AlarmSound, SilentWhenInactiveAndEmptyNameWhenTheFileIsMissing) {
  TRecorder rec;
  vz::TAlarmHandler h(rec.Ports());
  h.Track(1, Player(11), 0, "10.0.0.1", "d");
  vz::TAlarmConfig c = Config(0);
  c.SoundActive = false;
  h.SetConfig(c);
  h.OnAlarm(1, 0, 1);
  for (const std::string& e : rec.Take()) EXPECT_EQ(e.rfind("sound", 0), std::string::npos) << e;
  c.SoundActive = true;
  c.MotionSound.clear();
  h.SetConfig(c);
  h.OnAlarm(1, 0, 1);
  // Index 1 is used because the log line comes first. The sound port is still called, with an
  // empty name.
  EXPECT_EQ(rec.Take()[1], "sound ");
}

TEST(AlarmSound, ThreadsRaisingAtOnceStartOneSound) {
  TRecorder rec;
  vz::TAlarmHandler h(rec.Ports());
  h.SetConfig(Config(0));
  constexpr int kDevices = 16;
  for (uint32_t id = 1; id <= kDevices; ++id) h.Track(id, Player(id), 0, "10.0.0." + std::to_string(id), std::to_string(id));
  // All threads share one clock value. After the first sound, every later motion alarm falls
  // inside the spacing, yet each of the 800 is still logged.
  rec.now_ms = 50000;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (uint32_t id = 1; id <= kDevices; ++id) {
    threads.emplace_back([&, id] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < 50; ++i) h.OnAlarm(1, 0, id);
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  int sounds = 0, logs = 0;
  for (const std::string& e : rec.Take()) {
    sounds += e.rfind("sound", 0) == 0;
    logs += e.rfind("log", 0) == 0;
  }
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(logs, kDevices * 50);
}

// ---- one event, in order ------------------------------------------------------

struct TOrderCase {
  const char* name;
  int32_t type;
  bool autoRec, connected;
  std::vector<std::string> events;
};

// Type 1 is motion with md.wav and type 2 is digital input with di.wav. A rec line appears only
// when AutoRec is on and the player is connected. Type 0 sets the state to 0 but still records.
TEST(AlarmEvent, LogSoundStateRecordingInThisOrder) {
  const std::vector<TOrderCase> cases = {
      {"motion with automatic recording", 1, true, true,
       {"log2 op: Motion detection 10.0.0.7", "sound md.wav", "state 5=1", "rec 55 chl 0"}},
      {"not connected: no recording, the rest happens", 2, true, false,
       {"log2 op: Digital input 10.0.0.7", "sound di.wav", "state 5=1"}},
      {"network lost lights the pane without a sound", 4, false, true, {"log2 op: Network lost 10.0.0.7", "state 5=1"}},
      {"type 0 turns the pane off", 0, true, true, {"log2 op: No alarm 10.0.0.7", "state 5=0", "rec 55 chl 0"}},
      {"type 8 has its own name, not the user label", 8, false, true, {"log2 op: Video lost 10.0.0.7", "state 5=1"}},
      {"type 12", 12, false, true, {"log2 op: Other alarm 10.0.0.7", "state 5=1"}},
      {"a type past the table", 40, false, true, {"log2 op: Alarm type 40 10.0.0.7", "state 5=1"}},
  };
  for (const TOrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRecorder rec;
    rec.connected = c.connected;
    vz::TAlarmHandler h(rec.Ports());
    h.SetConfig(Config(0, c.autoRec));
    h.Track(5, Player(55), 0, "10.0.0.7", "10.0.0.7:2000");
    h.OnAlarm(c.type, 0, 5);
    EXPECT_EQ(rec.Take(), c.events);
  }
}

TEST(AlarmEvent, UnknownRecordIsIgnored) {
  TRecorder rec;
  vz::TAlarmHandler h(rec.Ports());
  // No Track call ran, so record 99 is unknown and not even a log line is written.
  h.OnAlarm(1, 0, 99);
  EXPECT_TRUE(rec.Take().empty());
}

// ---- multi-channel devices --------------------------------------------------------

TEST(AlarmChannels, EachAlarmIsHandledOnceByTheRecordOfItsChannel) {
  TRecorder rec;
  vz::TAlarmHandler h(rec.Ports());
  h.SetConfig(Config(0, true));
  // A four-channel recorder with records for channels 0, 1 and 2, and a camera.
  h.Track(1, Player(101), 0, "10.0.0.9", "10.0.0.9:2000");
  h.Track(2, Player(102), 1, "10.0.0.9", "10.0.0.9:2000");
  h.Track(3, Player(103), 2, "10.0.0.9", "10.0.0.9:2000");
  h.Track(4, Player(104), 0, "10.0.0.5", "10.0.0.5:2000");
  // Every player of the recorder receives the device's alarm.
  const auto deliver = [&](int32_t chl) {
    // The same alarm arrives from records 1, 2 and 3, yet each case expects just one set of
    // events.
    for (uint32_t id : {1u, 2u, 3u}) h.OnAlarm(4, chl, id);
    return rec.Take();
  };
  const struct {
    int32_t chl;
    std::vector<std::string> events;
  } cases[] = {
      {2, {"log2 op: Network lost 10.0.0.9", "state 3=1", "rec 103 chl 2"}},
      {1, {"log2 op: Network lost 10.0.0.9", "state 2=1", "rec 102 chl 1"}},
      // No record shows channel 3: the lowest channel's record takes it.
      {3, {"log2 op: Network lost 10.0.0.9", "state 1=1", "rec 101 chl 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chl);
    EXPECT_EQ(deliver(c.chl), c.events);
  }
  // The camera's own alarm is its own.
  h.OnAlarm(4, 0, 4);
  // Log, state and recording lines, with no sound because type 4 plays none.
  EXPECT_EQ(rec.Take().size(), 3u);
  // Channel 2's player is freed: channel 2's alarms go to channel 0's record.
  h.Forget(Player(103));
  h.OnAlarm(4, 2, 3);  // a late event from the freed player
  // Take runs only inside deliver, so this late event and deliver's three calls together must
  // yield one set of events, now handled by record 1.
  EXPECT_EQ(deliver(2), (std::vector<std::string>{"log2 op: Network lost 10.0.0.9", "state 1=1", "rec 101 chl 2"}));
}

}  // namespace
