#pragma once
// TRecScheduler: the recording schedule, one step per connected record each
// second from the console's status timer.
//
// Step: recording := vzNet_IsNmlRec(player, 0); style 1 (always): start when
// not recording; style 2 (plan): bit h of Plan[d] (d = weekday of now,
// Sunday 0; h = hour of now) set and not recording: start; clear and
// recording: stop; style 0: nothing. So a manual start outside the plan is
// stopped within a tick and a manual stop inside it (or under style 1) is
// restarted. Only records on a pane (PlayGroup and PlayIndex nonzero) are
// scheduled.
//
// A start that fails (no usable storage root) is retried with back-off
// (1, 2, 4 ... 60 s) and logged once when a channel begins to fail and once
// when it records again, not every second on every channel.
//
// No disk: when the storage manager's state changes to "no usable root",
// every record's next step clears its player's record folders and stops its
// recordings (the recorder would otherwise keep writing where the last path
// event sent it); OnDiskState tells the console once per change. When a root
// is back the back-off is reset, so recording resumes at the next tick.
//
// GUI thread only; the SDK calls go through TSdk so tests can count them.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "AppRebootCheck.h"

class TDiskMgr;
struct TDevRecord;

enum class TRecAction { None, Start, Stop };

// The decision of one step.
TRecAction ScheduleAction(uint8_t recStyle, const int32_t plan[7], int weekday, int hour, bool recording);
// 0 = Sunday ... 6 = Saturday.
int WeekdayOf(const TClockTime& t);

class TRecScheduler {
 public:
  struct TSdk {
    std::function<bool(void* player)> IsNmlRec;
    std::function<bool(void* player, int32_t chl)> StartNmlRec;
    std::function<bool(void* player, int32_t chl)> StopNmlRec;
    // Empties the player's record folders and stops its alarm recording.
    std::function<void(void* player)> ClearFolders;
    static TSdk Real(std::string snapshotFolder);
  };

  TRecScheduler(TDiskMgr* diskMgr, TSdk sdk, TClock clock, std::function<int64_t()> monotonicMs);

  // The step for a connected record (its player is connected).
  void Step(const TDevRecord& r);
  void Forget(uint32_t id) { state_.erase(id); }
  // Called once per change of the no-disk state (true: no usable root).
  std::function<void(bool noDisk)> OnDiskState;
  // Log lines (the failure log when null).
  std::function<void(const std::string& line)> Log;

 private:
  struct TState {
    int Failures = 0;
    int64_t NextTry_ms = 0;
    uint64_t DiskSerial = 0;  // the disk change this record has seen
  };
  void NoteDiskState();
  void Write(const std::string& line);

  TDiskMgr* diskMgr_;
  TSdk sdk_;
  TClock clock_;
  std::function<int64_t()> monotonicMs_;
  bool noDisk_ = false;
  uint64_t diskSerial_ = 0;
  std::unordered_map<uint32_t, TState> state_;
};
