#pragma once
// TSupervisor: the once-a-second supervision of every placed channel, as a
// function from the records' state to actions.
//
// Clocks. Every time-out (alarm indicator, 30 s offline, cycling) runs on a
// monotonic clock in milliseconds handed in by the caller, so neither a
// changed wall clock nor a time-zone shift moves it. The one wall-clock
// comparison is the data check: vzNet_LastRecvDataTime is Unix seconds and
// is compared with the Unix time handed in (never with local time).
//
// Threads: owned by the GUI thread (the status timer); no lock.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vz {

// One record as the status timer sees it (read by the GUI thread, the SDK
// values fetched outside the registry's lock).
struct TSuperviseRecord {
  uint32_t Id = 0;
  uint16_t PlayGroup = 0;
  uint16_t PlayIndex = 0;
  bool IsAlarm = false;
  bool Connected = false;        // vzNet_IsConnect
  int64_t LastRecvData_s = 0;    // vzNet_LastRecvDataTime, Unix seconds; 0 none yet
  bool ManualDisconn = false;
  bool WorkerBusy = false;       // a connection worker runs for it
};

enum class TSuperviseKind {
  AlarmOff,        // alarm on := 0, post alarm-state 0
  OfflineRetry,    // 30 s offline: vzNet_DisConn, then the connection worker
  NoDataReconnect, // connected but silent for more than 10 s: the reconnection worker
};
struct TSuperviseAction {
  uint32_t Id = 0;
  TSuperviseKind Kind = TSuperviseKind::AlarmOff;
};

struct TSuperviseResult {
  std::vector<TSuperviseAction> Actions;  // records from the last to the first
  // Per supervised record (same order): tree image 4 offline / 5 online and
  // the offline seconds counted so far.
  struct TShown {
    uint32_t Id;
    int TreeImage;
    int OfflineSeconds;
  };
  std::vector<TShown> Shown;
};

class TSupervisor {
 public:
  static constexpr int64_t kAlarmShow_ms = 10000;     // indicator off after more than 9 s
  static constexpr int64_t kOfflineRetry_ms = 30000;
  static constexpr int64_t kNoData_s = 10;            // more than 10 s without data
  static constexpr int64_t kNoDataGrace_ms = 10000;   // after a reconnect before the rule applies again

  // The alarm indicator of id went on at monotonic time now_ms.
  void AlarmRaised(uint32_t id, int64_t now_ms);
  // The operator connected or disconnected by hand, or the record left its
  // pane: its counters start again.
  void Reset(uint32_t id);
  // Forgets records that are gone.
  void Retain(const std::vector<uint32_t>& ids);

  // records in registry order; closing: the program is ending (nothing is done).
  TSuperviseResult Tick(const std::vector<TSuperviseRecord>& records, int64_t now_ms, int64_t unixNow_s,
                        bool closing);

 private:
  struct TState {
    int64_t AlarmSince_ms = -1;
    bool Offline = false;            // counting offline seconds
    int64_t OfflineSince_ms = 0;
    int64_t NoDataHold_ms = -1;      // no no-data reconnect before this
    int64_t LastTriggeredData_s = 0; // the silence that last caused a reconnect
  };
  std::unordered_map<uint32_t, TState> state_;
};

// The cycle through the screens: counts whole seconds on the monotonic
// clock while the cycle button is down; each multiple of the interval
// advances one screen. Up: the count is 0.
class TCycleCounter {
 public:
  // True when the next screen is to be shown now.
  bool Tick(bool down, int interval_s, int64_t now_ms);
  int Count() const { return count_; }

 private:
  int count_ = 0;
  int64_t start_ms_ = -1;
};

// The interval label's value: a number, 10 when it is none.
int ParseCycleInterval(std::string_view text);
// BtnCycleAdd (+1) / BtnCycleDel (-1): the new interval, at least 5.
int StepCycleInterval(std::string_view text, int step);

}  // namespace vz
