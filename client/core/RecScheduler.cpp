/*
 * Decides, one record at a time, whether a channel's normal recording should start or stop, and
 * keeps per-record retry state and the no-disk transition. Step first refreshes the shared no-disk
 * flag; a change bumps a serial, so each record handles that change once on its next step.
 * ScheduleAction then compares the plan with the SDK's recording state, and a failed start waits
 * on the monotonic clock before its next try.
 */
#include "RecScheduler.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "DevRecord.h"
#include "LogWriter.h"
#include "class_DiskMgr.h"
#include "vzSDK.h"

namespace {

constexpr int64_t kMaxBackoff_ms = 60000;


// DevIP may not be terminated, so strnlen bounds the copy to the array.
std::string Who(const TDevRecord& r) {
  return std::string(r.DevIP, strnlen(r.DevIP, sizeof r.DevIP)) + ":" + std::to_string(r.DataPort) + " channel " +
         std::to_string(r.Chl);
}

}  // namespace

int WeekdayOf(const TClockTime& t) {
  struct tm tm {};
  tm.tm_year = t.Year - 1900;
  tm.tm_mon = t.Month - 1;
  tm.tm_mday = t.Day;
  tm.tm_hour = 12;
  const int64_t days = static_cast<int64_t>(timegm(&tm)) / 86400;
  // The day count is days since the epoch, and 1970 day 0 maps to 4. The + 7 keeps negative
  // remainders in range; for example, days = 3 gives (3 + 7 + 4) % 7 = 0, Sunday.
  return static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
}

TRecAction ScheduleAction(uint8_t recStyle, const int32_t plan[7], int weekday, int hour, bool recording) {
  switch (recStyle) {
    case 1:
      return recording ? TRecAction::None : TRecAction::Start;
    case 2: {
      // Out-of-range values give no action, which also keeps plan from being indexed outside its 7
      // entries.
      if (weekday < 0 || weekday > 6 || hour < 0 || hour > 23) return TRecAction::None;
      // Example: hour 9 tests bit 9 (mask 0x200) of that weekday's entry.
      const bool planned = (static_cast<uint32_t>(plan[weekday]) >> hour & 1u) != 0;
      if (planned && !recording) return TRecAction::Start;
      if (!planned && recording) return TRecAction::Stop;
      return TRecAction::None;
    }
    default:
      return TRecAction::None;
  }
}

TRecScheduler::TSdk TRecScheduler::TSdk::Real(std::string snapshotFolder) {
  TSdk s;
  // The recording state is asked for channel 0, whatever the record's channel.
  s.IsNmlRec = [](void* p) { return vzNet_IsNmlRec(static_cast<vzNetHandle>(p), 0) != 0; };
  s.StartNmlRec = [](void* p, int32_t chl) { return vzNet_StartNmlRec(static_cast<vzNetHandle>(p), chl) != 0; };
  s.StopNmlRec = [](void* p, int32_t chl) { return vzNet_StopNmlRec(static_cast<vzNetHandle>(p), chl) != 0; };
  s.ClearFolders = [snapshotFolder](void* p) {
    auto* h = static_cast<vzNetHandle>(p);
    vzNet_SetRecPath(h, "", "", snapshotFolder.c_str());
    vzNet_StopAlmRec(h, -1);
  };
  return s;
}

TRecScheduler::TRecScheduler(TDiskMgr* diskMgr, TSdk sdk, TClock clock, std::function<int64_t()> monotonicMs)
    : diskMgr_(diskMgr), sdk_(std::move(sdk)), clock_(std::move(clock)), monotonicMs_(std::move(monotonicMs)) {}

void TRecScheduler::Write(const std::string& line) {
  if (Log) {
    Log(line);
  } else {
    vz::WriteLog(line);
  }
}

void TRecScheduler::NoteDiskState() {
  const bool none = diskMgr_ == nullptr || diskMgr_->NoDisk();
  // Only a transition acts; with a disk at the first call, none matches the initial false and
  // nothing happens.
  if (none == noDisk_) return;
  noDisk_ = none;
  ++diskSerial_;
  if (!none) {
    // A root is back: every waiting channel tries at its next step.
    for (auto& [id, s] : state_) s.NextTry_ms = 0;
  }
  if (OnDiskState) OnDiskState(none);
}

void TRecScheduler::Step(const TDevRecord& r) {
  if (r.PlayGroup == 0 || r.PlayIndex == 0 || r.Player == nullptr) return;
  NoteDiskState();
  TState& s = state_[r.Id];
  // Each record acts once per disk change; when the disk is back, only the serial is updated here.
  if (s.DiskSerial != diskSerial_) {
    s.DiskSerial = diskSerial_;
    if (noDisk_) {
      sdk_.ClearFolders(r.Player);
      // Recording is stopped only when the SDK still reports it, after the folders were cleared.
      if (sdk_.IsNmlRec(r.Player)) sdk_.StopNmlRec(r.Player, -1);
    }
  }
  const bool recording = sdk_.IsNmlRec(r.Player);
  const TClockTime now = clock_();
  switch (ScheduleAction(r.RecStyle, r.Plan, WeekdayOf(now), now.Hour, recording)) {
    case TRecAction::Start: {
      const int64_t ms = monotonicMs_();
      // The wait applies only after a failure; a channel that has never failed starts at once.
      if (s.Failures > 0 && ms < s.NextTry_ms) break;
      if (sdk_.StartNmlRec(r.Player, r.Chl)) {
        if (s.Failures > 0) Write("Recording of " + Who(r) + " started again");
        s.Failures = 0;
      } else {
        if (s.Failures == 0) Write("Recording of " + Who(r) + " cannot start; retrying");
        ++s.Failures;
        // The shift is 1000 << (Failures - 1), capped at a shift of 6. Failures 1 gives 1,000 ms
        // and 3 gives 4,000 ms; from 7 on, 64,000 is clamped to 60,000 ms.
        s.NextTry_ms = ms + std::min<int64_t>(kMaxBackoff_ms, int64_t{1000} << std::min(s.Failures - 1, 6));
      }
      break;
    }
    case TRecAction::Stop:
      // A failed stop is neither retried nor logged; the next step decides again.
      sdk_.StopNmlRec(r.Player, r.Chl);
      break;
    case TRecAction::None:
      break;
  }
}
