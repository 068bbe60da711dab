#include "ConsoleAlarms.h"

#include <filesystem>
#include <memory>

#include "AlarmSounds.h"
#include "AppPaths.h"
#include "WavPlayer.h"
#include "class_App.h"
#include "class_ConnectEngine.h"

void AttachConsoleAlarms(vz::TConsoleSettings& settings, TApp& app) {
  settings.AlarmPorts.Log = [&app](uint8_t kind, const std::string& user, const std::string& text) {
    app.WriteLog(kind, user, text);
  };
  // One player for the program: a new alarm sound replaces the playing one.
  auto player = std::make_shared<vz::TWavPlayer>();
  settings.AlarmPorts.PlaySound = [player](const std::string& file) { player->Play(file); };
}

vz::TAlarmConfig ConsoleAlarmConfig(const TApp& app) {
  vz::TAlarmConfig c;
  const TAppSettings& s = app.Settings;
  c.SoundActive = s.AlmSoundActive != 0;
  c.SoundPriority = s.AlmSoundPriority;
  c.MotionSound = s.AlmSoundFileName_MD;
  c.InputSound = s.AlmSoundFileName_DI;
  c.AutoRec = s.IsAlarmAutoRec != 0;
  c.UserName = app.UserName;
  c.Texts = app.LogTexts;
  return c;
}

void CopyAlarmSoundsBesideProgram() {
  const std::string target = vz::AppFolder() + "Sound/";
  vz::CopyMissingSounds(vz::ShippedSoundFolder(vz::ExePath(), vz::ExeBaseName()), target);
  // A build tree keeps them beside the program (a folder of its own given by VZ_HOME lacks them).
  const std::string beside = std::filesystem::path(vz::ExePath()).parent_path().string() + "/Sound/";
  if (beside != target) vz::CopyMissingSounds(beside, target);
}
