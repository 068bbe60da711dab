#pragma once
// The client's settings file: one typed record with the defaults in one
// place, and the rules for reading and writing it.
//
// The file is AppIniName() (named after the executable, in the program's
// folder), UTF-16LE with the byte-order mark, section "SysParam" plus the two
// keys of section "PlayParam" that the main window owns. Reading never
// fails: a missing or unreadable file, or a missing key, gives the default; a
// value outside its range is refused with a line in the failure log and the
// default is used. Every write reloads the file, changes only the keys it owns
// (other sections, such as the storage roots, stay as they are) and replaces
// the file through a temporary file renamed over it.
//
// Not thread-safe: the main thread reads and writes the settings.
#include <cstdint>
#include <string>

// The reboot schedule, kept together as one 32-bit value: byte 0 = W (rule
// 0..12), byte 1 = hour, byte 2 = minute, byte 3 = interval in days (rule 12).
struct TRebootSchedule {
  uint8_t W = 0;
  uint8_t start_h = 0;
  uint8_t start_m = 0;
  uint8_t days = 0;

  uint32_t Pack() const;
  static TRebootSchedule Unpack(uint32_t value);
};

struct TAppSettings {
  // Read, defaulted and written back when absent or 0; no further use.
  int32_t NVRActiveDelay = 30;
  // Storage thresholds in MB and the recording slots ("C".."Z", one letter
  // per selected slot, in slot order); the storage manager takes them over.
  int32_t MinFreeSize = 3000;
  int32_t MinDelSizeM = 3000;
  std::string RecDisk = "C";
  std::string SnapshotPath;  // default: vz::DefaultSnapshotFolder()
  uint8_t IsRunAutoPlay = 1;
  uint8_t IsRunAutoLogin = 0;
  uint8_t IsAlarmAutoRec = 0;
  uint8_t IsImgEqualScaling = 0;
  uint8_t IsAutoAdjustTime = 1;
  uint16_t RecTimeLenAlm = 10;   // seconds
  uint16_t RecTimeLenNml = 600;  // seconds
  uint8_t IsFullScreen = 0;
  uint8_t IsFullScreenToDeskTop = 0;
  uint8_t AlmSoundActive = 1;
  int32_t AlmSoundPriority = 0;  // 0 none, 1 motion, 2 digital input
  // Empty when the file does not exist (no sound for that alarm kind).
  std::string AlmSoundFileName_MD;
  std::string AlmSoundFileName_DI;
  int32_t DDrawMode = 0;  // 0..1
  uint8_t IsForcedSubStream = 0;
  TRebootSchedule Reboot;
  // The device dialog's serial-number lookup service, "host[:port]"; empty:
  // serials are never looked up (no traffic to a host nobody chose). Set by
  // hand in the file: read, never written.
  std::string SerialLookupHost;
  // Section "PlayParam", read here, written only by SavePlayParam.
  std::string CycleInterval = "10";  // digits, seconds between screens
  uint8_t CycleActive = 0;
};

// Where the defaults that depend on the machine come from.
struct TAppSettingsDefaults {
  std::string ProgramFolder;   // "/"-ended; the alarm sounds live in its "Sound/"
  std::string SnapshotFolder;  // "/"-ended
};

// The defaults of every key (sound files empty when missing).
TAppSettings DefaultAppSettings(const TAppSettingsDefaults& defaults);

// How a load went.
enum class TSettingsFile {
  Read,        // the file was read
  Missing,     // no file: defaults
  Unreadable,  // a file that cannot be read: defaults, and it is never overwritten
};

// Reads every key into settings. When NVRActiveDelay is absent or 0 the value
// 30 is written back at once (creating the file when it is missing); an
// unreadable file is left alone.
TSettingsFile LoadAppSettings(const std::string& iniPath, const TAppSettingsDefaults& defaults,
                              TAppSettings& settings);
// Writes every key of "SysParam" except NVRActiveDelay. False when the file
// exists but cannot be read (it is not replaced) or cannot be written.
bool SaveAppSettings(const std::string& iniPath, const TAppSettings& settings);
// Writes the two "PlayParam" keys (the main window's cycle playback).
bool SavePlayParam(const std::string& iniPath, const TAppSettings& settings);

// The recording slots of a RecDisk value: letters C..Z (either case) in slot
// order, each once; everything else is ignored.
std::string NormalizeRecDisk(std::string_view value);
