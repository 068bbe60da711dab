#include "ConsoleAlarms.h"

#include <memory>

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
