#pragma once
// The console's alarm handling joined to the program: the operation log, a
// WAV player for the alarm sounds, and the configuration taken from the
// settings and the language (refreshed by the status timer, so a change of
// the system parameters or of the language applies within a second).
#include "class_AlarmHandler.h"

class TApp;

namespace vz {
struct TConsoleSettings;
}

// Sets the log and sound ports of the engine's alarm handling. app outlives
// the engine.
void AttachConsoleAlarms(vz::TConsoleSettings& settings, TApp& app);
// An installed program's first start: the shipped alarm sounds go into the
// program's folder, where the settings look for them. Before the settings load.
void CopyAlarmSoundsBesideProgram();
// The alarm configuration of the current settings, login and language.
vz::TAlarmConfig ConsoleAlarmConfig(const TApp& app);
