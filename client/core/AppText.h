#pragma once
// The localized texts the application object keeps for log entries and
// messages, refreshed at every language change from section "LogRes" of the
// language file, and the one way a translation takes values: placeholders
// replaced as text. A translation is never a printf format, so a stray "%s"
// or "%n" in a language file can neither read nor write memory.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TIniFile;

struct TAppLogTexts {
  std::string ProgramRun = "Program started";
  std::string ProgramClose = "Program closed";
  std::string ConnFailure = "connection failed";
  std::string DevSetup = "Device setup";
  std::string PlayRemote = "Remote playback";
  std::string PlayFile = "File playback";
  std::string TalkStart = "Talk started";
  std::string TalkStop = "Talk stopped";
  std::string PTZCtrl = "PTZ control";
  std::string ColorCtrl = "Colour adjustment";
  std::string SystemSetup = "System setup";
  std::string ClearAlarm = "Alarm cleared";
  // The recording disk's state, logged and shown in the console's status line.
  std::string NoRecDisk = "No usable recording disk: recording stopped";
  std::string RecDiskBack = "Recording disk available again";
  // The names of the device alarm types 0..12 from "AlmType0".."AlmType12";
  // AlarmTypeName gives a readable name for any other number.
  std::array<std::string, 13> AlarmTypeNames = {
      "No alarm",      "Motion detection", "Digital input", "Sound alarm",   "Network lost",
      "Network restored", "Disk full",     "Video blind",   "Video lost",    "Other alarm 3",
      "Other alarm 4", "Wireless sensor",  "Other alarm"};
  // "LocalUser": the label shown before the user name.
  std::string LocalUser = "User";

  // The name of alarm type t: its entry for 0..12, else "Alarm type t".
  std::string AlarmTypeName(int64_t type) const;

  // Takes every key present in section "LogRes"; a missing key keeps the
  // built-in text.
  void Load(const TIniFile& languageFile);
};

// text with its placeholders ("%s", "%d", "%u" and the like, in order)
// replaced by values as plain text; "%%" gives "%". Placeholders beyond the
// values are left as they stand, values beyond the placeholders are dropped.
std::string SubstituteText(std::string_view text, const std::vector<std::string>& values);
