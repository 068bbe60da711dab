/*
 * Loads and saves the client's INI settings. Loading starts from the defaults and overlays each
 * key, refusing out-of-range numbers with a log line. Each save reloads the file first and
 * rewrites only its own keys, so other keys survive. It also packs the reboot schedule and
 * normalises the disk list.
 */
#include "AppSettings.h"

#include <cinttypes>
#include <string_view>

#include "FileUtils.h"
#include "IniFile.h"
#include "LogWriter.h"

namespace {

constexpr std::string_view kSys = "SysParam";
constexpr std::string_view kPlay = "PlayParam";

// An integer key within [low, high]; a value outside is refused with a log
// line and def is used. A missing or non-numeric value gives def quietly.
int64_t ReadRanged(const TIniFile& ini, std::string_view section, std::string_view key, int64_t def, int64_t low,
                   int64_t high) {
  const int64_t value = ini.ReadInteger(section, key, def);
  // Example: AlmSoundPriority=5 against the range 0..2 logs a line and returns the default.
  if (value >= low && value <= high) return value;
  vz::WriteLogF("Settings: %.*s=%" PRId64 " is outside %" PRId64 "..%" PRId64 "; the default %" PRId64 " is used",
                static_cast<int>(key.size()), key.data(), value, low, high, def);
  return def;
}

uint8_t ReadFlag(const TIniFile& ini, std::string_view key, uint8_t def) {
  // Any stored truth value becomes exactly 0 or 1 in the flag fields.
  return ini.ReadBool(kSys, key, def != 0) ? 1 : 0;
}

// A sound file: the stored name or the default, empty when no such file.
std::string ReadSoundFile(const TIniFile& ini, std::string_view key, const std::string& def) {
  std::string name = ini.ReadString(kSys, key, def);
  if (name.empty()) name = def;  // saved empty while the file was missing
  return vz::FileExists(name) ? name : std::string();
}

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Loads the file for a change; false when it exists but cannot be read, so
// a write never replaces content it could not see.
bool LoadForChange(const std::string& iniPath, TIniFile& ini) {
  if (ini.Load(iniPath)) return true;
  // Only a path with neither a file nor a folder counts as a fresh start, with an empty ini. A
  // folder at the path is refused like an unreadable file.
  if (!vz::FileExists(iniPath) && !vz::DirExists(iniPath)) return true;
  vz::WriteLogF("Settings: %s cannot be read; it is left unchanged", iniPath.c_str());
  return false;
}

}  // namespace

uint32_t TRebootSchedule::Pack() const {
  // W takes bits 0-7, the hour 8-15, the minute 16-23 and days 24-31. Example: W=11 at 02:30 with
  // days=0 gives 0x001E020B.
  return static_cast<uint32_t>(W) | (static_cast<uint32_t>(start_h) << 8) | (static_cast<uint32_t>(start_m) << 16) |
         (static_cast<uint32_t>(days) << 24);
}

TRebootSchedule TRebootSchedule::Unpack(uint32_t value) {
  TRebootSchedule s;
  // The exact inverse of Pack, with no range check; LoadAppSettings enforces the ranges when it
  // reads.
  s.W = static_cast<uint8_t>(value & 0xFF);
  s.start_h = static_cast<uint8_t>((value >> 8) & 0xFF);
  s.start_m = static_cast<uint8_t>((value >> 16) & 0xFF);
  s.days = static_cast<uint8_t>((value >> 24) & 0xFF);
  return s;
}

std::string NormalizeRecDisk(std::string_view value) {
  // One flag per letter from C to Z. Lower case is folded, duplicates collapse and anything else
  // is dropped. Example: "dcXd1" gives "CDX".
  bool selected['Z' - 'C' + 1] = {};
  for (char c : value) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'C' && c <= 'Z') selected[c - 'C'] = true;
  }
  std::string slots;
  for (char c = 'C'; c <= 'Z'; ++c) {
    if (selected[c - 'C']) slots += c;
  }
  return slots;
}

TAppSettings DefaultAppSettings(const TAppSettingsDefaults& defaults) {
  TAppSettings s;
  s.SnapshotPath = defaults.SnapshotFolder;
  const std::string md = defaults.ProgramFolder + "Sound/Alm_MD.wav";
  const std::string di = defaults.ProgramFolder + "Sound/Alm_DI.wav";
  // An absent default sound gives an empty name rather than a path to nothing.
  s.AlmSoundFileName_MD = vz::FileExists(md) ? md : std::string();
  s.AlmSoundFileName_DI = vz::FileExists(di) ? di : std::string();
  return s;
}

TSettingsFile LoadAppSettings(const std::string& iniPath, const TAppSettingsDefaults& defaults,
                              TAppSettings& settings) {
  settings = DefaultAppSettings(defaults);
  TIniFile ini;
  TSettingsFile state = TSettingsFile::Read;
  if (!ini.Load(iniPath)) {
    // In either case the empty ini makes every read below return its default.
    state = (vz::FileExists(iniPath) || vz::DirExists(iniPath)) ? TSettingsFile::Unreadable : TSettingsFile::Missing;
    if (state == TSettingsFile::Unreadable) {
      vz::WriteLogF("Settings: %s cannot be read; the defaults are used", iniPath.c_str());
    }
  }
  // d keeps the defaults, so each key below falls back to them and not to a value already
  // overlaid.
  const TAppSettings d = settings;

  int64_t delay = ini.ReadInteger(kSys, "NVRActiveDelay", 0);
  // A zero delay counts as unset. A missing, zero or out-of-int32 value takes the default and is
  // written back to the file.
  if (delay == 0 || delay < INT32_MIN || delay > INT32_MAX) {
    delay = d.NVRActiveDelay;
    // Writing back to an unreadable file would replace content that was never seen.
    if (state != TSettingsFile::Unreadable) {
      TIniFile update;
      if (LoadForChange(iniPath, update)) {
        update.WriteInteger(kSys, "NVRActiveDelay", delay);
        if (!update.Save(iniPath)) vz::WriteLogF("Settings: %s cannot be written", iniPath.c_str());
      }
    }
  }
  settings.NVRActiveDelay = static_cast<int32_t>(delay);

  settings.MinFreeSize = static_cast<int32_t>(ReadRanged(ini, kSys, "MinFreeSize", d.MinFreeSize, 0, INT32_MAX));
  settings.MinDelSizeM = static_cast<int32_t>(ReadRanged(ini, kSys, "MinDelSizeM", d.MinDelSizeM, 0, INT32_MAX));
  // An absent key keeps the default list; a key present but empty gives no disks.
  if (ini.ValueExists(kSys, "RecDisk")) settings.RecDisk = NormalizeRecDisk(ini.ReadString(kSys, "RecDisk", ""));
  settings.SnapshotPath = ini.ReadString(kSys, "SnapshotPath", d.SnapshotPath);
  // An empty stored path falls back to the default snapshot folder.
  if (settings.SnapshotPath.empty()) settings.SnapshotPath = d.SnapshotPath;
  settings.IsRunAutoPlay = ReadFlag(ini, "IsRunAutoPlay", d.IsRunAutoPlay);
  settings.IsRunAutoLogin = ReadFlag(ini, "IsRunAutoLogin", d.IsRunAutoLogin);
  settings.IsAlarmAutoRec = ReadFlag(ini, "IsAlarmAutoRec", d.IsAlarmAutoRec);
  settings.IsImgEqualScaling = ReadFlag(ini, "IsImgEqualScaling", d.IsImgEqualScaling);
  settings.IsAutoAdjustTime = ReadFlag(ini, "IsAutoAdjustTime", d.IsAutoAdjustTime);
  // Record lengths must be at least one, and the upper bound keeps them within uint16_t.
  settings.RecTimeLenAlm = static_cast<uint16_t>(ReadRanged(ini, kSys, "RecTimeLenAlm", d.RecTimeLenAlm, 1, UINT16_MAX));
  settings.RecTimeLenNml = static_cast<uint16_t>(ReadRanged(ini, kSys, "RecTimeLenNml", d.RecTimeLenNml, 1, UINT16_MAX));
  settings.IsFullScreen = ReadFlag(ini, "IsFullScreen", d.IsFullScreen);
  settings.IsFullScreenToDeskTop = ReadFlag(ini, "IsFullScreenToDeskTop", d.IsFullScreenToDeskTop);
  settings.AlmSoundActive = ReadFlag(ini, "AlmSoundActive", d.AlmSoundActive);
  settings.AlmSoundPriority = static_cast<int32_t>(ReadRanged(ini, kSys, "AlmSoundPriority", d.AlmSoundPriority, 0, 2));
  settings.AlmSoundFileName_MD =
      ReadSoundFile(ini, "AlmSoundFileName_MD", defaults.ProgramFolder + "Sound/Alm_MD.wav");
  settings.AlmSoundFileName_DI =
      ReadSoundFile(ini, "AlmSoundFileName_DI", defaults.ProgramFolder + "Sound/Alm_DI.wav");
  settings.DDrawMode = static_cast<int32_t>(ReadRanged(ini, kSys, "DDrawMode", d.DDrawMode, 0, 1));
  settings.IsForcedSubStream = ReadFlag(ini, "IsForcedSubStream", d.IsForcedSubStream);
  settings.SerialLookupHost = ini.ReadString(kSys, "SerialLookupHost", d.SerialLookupHost);
  // The ranges match the reboot check: W above 12 would never reboot, so it is refused here.
  settings.Reboot.W = static_cast<uint8_t>(ReadRanged(ini, kSys, "Reboot.W", d.Reboot.W, 0, 12));
  settings.Reboot.start_h = static_cast<uint8_t>(ReadRanged(ini, kSys, "Reboot.start_h", d.Reboot.start_h, 0, 23));
  settings.Reboot.start_m = static_cast<uint8_t>(ReadRanged(ini, kSys, "Reboot.start_m", d.Reboot.start_m, 0, 59));
  settings.Reboot.days = static_cast<uint8_t>(ReadRanged(ini, kSys, "Reboot.days", d.Reboot.days, 0, 255));

  const std::string cycle = ini.ReadString(kPlay, "CycleInterval", d.CycleInterval);
  // Only digits are accepted, at most nine of them, so the largest is 999999999 seconds.
  if (IsDigits(cycle) && cycle.size() <= 9) {
    settings.CycleInterval = cycle;
  } else {
    vz::WriteLogF("Settings: CycleInterval=%s is no number of seconds; the default %s is used", cycle.c_str(),
                  d.CycleInterval.c_str());
  }
  settings.CycleActive = ini.ReadBool(kPlay, "CycleActive", d.CycleActive != 0) ? 1 : 0;
  return state;
}

// Leaves NVRActiveDelay and SerialLookupHost as they stand in the file; only the keys below are
// rewritten.
bool SaveAppSettings(const std::string& iniPath, const TAppSettings& s) {
  TIniFile ini;
  if (!LoadForChange(iniPath, ini)) return false;
  ini.WriteInteger(kSys, "MinFreeSize", s.MinFreeSize);
  ini.WriteInteger(kSys, "MinDelSizeM", s.MinDelSizeM);
  // Normalised again, so a list set in code is stored in the same form it is read back in.
  ini.WriteString(kSys, "RecDisk", NormalizeRecDisk(s.RecDisk));
  ini.WriteString(kSys, "SnapshotPath", s.SnapshotPath);
  ini.WriteBool(kSys, "IsRunAutoPlay", s.IsRunAutoPlay != 0);
  ini.WriteBool(kSys, "IsRunAutoLogin", s.IsRunAutoLogin != 0);
  ini.WriteBool(kSys, "IsAlarmAutoRec", s.IsAlarmAutoRec != 0);
  ini.WriteBool(kSys, "IsImgEqualScaling", s.IsImgEqualScaling != 0);
  ini.WriteBool(kSys, "IsAutoAdjustTime", s.IsAutoAdjustTime != 0);
  ini.WriteInteger(kSys, "RecTimeLenAlm", s.RecTimeLenAlm);
  ini.WriteInteger(kSys, "RecTimeLenNml", s.RecTimeLenNml);
  ini.WriteBool(kSys, "IsFullScreen", s.IsFullScreen != 0);
  ini.WriteBool(kSys, "IsFullScreenToDeskTop", s.IsFullScreenToDeskTop != 0);
  ini.WriteBool(kSys, "AlmSoundActive", s.AlmSoundActive != 0);
  ini.WriteInteger(kSys, "AlmSoundPriority", s.AlmSoundPriority);
  ini.WriteString(kSys, "AlmSoundFileName_MD", s.AlmSoundFileName_MD);
  ini.WriteString(kSys, "AlmSoundFileName_DI", s.AlmSoundFileName_DI);
  ini.WriteInteger(kSys, "DDrawMode", s.DDrawMode);
  ini.WriteBool(kSys, "IsForcedSubStream", s.IsForcedSubStream != 0);
  ini.WriteInteger(kSys, "Reboot.W", s.Reboot.W);
  ini.WriteInteger(kSys, "Reboot.start_h", s.Reboot.start_h);
  ini.WriteInteger(kSys, "Reboot.start_m", s.Reboot.start_m);
  ini.WriteInteger(kSys, "Reboot.days", s.Reboot.days);
  if (ini.Save(iniPath)) return true;
  vz::WriteLogF("Settings: %s cannot be written", iniPath.c_str());
  return false;
}

// Saves only the two PlayParam keys, reloading first so that the SysParam keys stay as they are.
bool SavePlayParam(const std::string& iniPath, const TAppSettings& s) {
  TIniFile ini;
  if (!LoadForChange(iniPath, ini)) return false;
  ini.WriteString(kPlay, "CycleInterval", s.CycleInterval);
  ini.WriteBool(kPlay, "CycleActive", s.CycleActive != 0);
  return ini.Save(iniPath);
}
