#pragma once
// The search window's rules, without a window: the rows of a listing as
// they are shown, which buttons a selection enables, and the seconds a
// date and time of the pickers stand for. Times are the device's local
// wall-clock seconds: formatted and read back without any time-zone shift.
#include <cstdint>
#include <string>
#include <vector>

#include "vz_remoterec.h"

namespace vzsdk {

struct TRemoteRow {
  std::string Number;  // "%3d": the first row the highest number, the last 1
  std::string FileName;
  std::string Size;  // MiB, two decimals, thousands separated: "1,234.57 M"
  std::string Start;  // "yyyy-MM-dd hh:nn:ss", empty for 0
  std::string End;  // the same, or `recording` while still recording
  std::string Duration;  // end - start in seconds, empty while recording
};

std::vector<TRemoteRow> RemoteRows(const std::vector<vz::TRemoteRecEntry>& entries, const std::string& recording);
std::string FormatRemoteTime(uint32_t seconds);
std::string FormatRemoteSize(uint32_t bytes);

// Download needs a selected row; play a selected row whose name ends in ".av".
bool RemoteCanDownload(const vz::TRemoteRecEntry* selected);
bool RemoteCanPlay(const vz::TRemoteRecEntry* selected);

// Seconds since 1970 of a date and time on the device's clock; 0 before
// 1970, and 0xFFFFFFFF past what 32 bits hold.
uint32_t RemoteSeconds(int year, int month, int day, int hour, int minute, int second);

}  // namespace vzsdk
