#pragma once
// Start with the desktop session: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<instance>.desktop ($HOME/.config when unset),
// whose Exec line starts the executable by its full path. The flag is on
// when that entry exists and starts exactly this executable; Save settings
// writes the entry when the flag is on and it differs, and deletes it when the
// flag is off.
#include <string>

// The autostart folder, "/"-ended.
std::string AutostartFolder();
// The entry's path for an instance name ("vzSurveillance").
std::string AutostartEntryPath(const std::string& instanceName);
// The Exec value that starts exePath: the path quoted and escaped as the
// desktop entry format asks; "" for a path with a line break.
std::string AutostartExecValue(const std::string& exePath);
// The whole entry's text.
std::string AutostartEntryText(const std::string& instanceName, const std::string& exePath);
// True when the entry exists and its Exec starts exePath.
bool AutostartEnabled(const std::string& instanceName, const std::string& exePath);
// Brings the entry in line with enabled; false (with a log line) when it
// cannot be written or deleted.
bool SyncAutostart(bool enabled, const std::string& instanceName, const std::string& exePath);
