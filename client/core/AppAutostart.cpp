/*
 * Builds, checks and writes the XDG autostart entry. The folder comes from the environment and the
 * Exec value is escaped from the executable path. SyncAutostart compares the stored Exec with a
 * freshly built one before it writes or deletes anything.
 */
#include "AppAutostart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "FileUtils.h"
#include "IniFile.h"
#include "LogWriter.h"

std::string AutostartFolder() {
  // Only an absolute XDG_CONFIG_HOME counts; an empty or relative one falls through to HOME.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') return vz::WithTrailingSlash(x) + "autostart/";
  if (const char* h = std::getenv("HOME"); h && *h) return vz::WithTrailingSlash(h) + ".config/autostart/";
  return "/tmp/.config/autostart/";
}

std::string AutostartEntryPath(const std::string& instanceName) {
  return AutostartFolder() + instanceName + ".desktop";
}

std::string AutostartExecValue(const std::string& exePath) {
  // A line break would end the Exec line early and start a new key, so such a path gives no value
  // and nothing is written.
  if (exePath.empty() || exePath.find_first_of("\r\n") != std::string::npos) return {};
  // Quoted argument: '"', '`', '$' and '\' take a backslash; a field code's
  // '%' is doubled. Then the string value's own escape doubles every '\'.
  std::string quoted = "\"";
  for (char c : exePath) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  // Example: /opt/a"b is first quoted as "/opt/a\"b", then every backslash is doubled, giving
  // "/opt/a\\"b".
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

std::string AutostartEntryText(const std::string& instanceName, const std::string& exePath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + instanceName + "\n"
         "Exec=" + AutostartExecValue(exePath) + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEnabled(const std::string& instanceName, const std::string& exePath) {
  const std::string exec = AutostartExecValue(exePath);
  if (exec.empty()) return false;
  TIniFile entry;
  if (!entry.Load(AutostartEntryPath(instanceName))) return false;
  // Comparing with the freshly escaped value means that an entry for another executable, or one
  // quoted differently by hand, counts as off.
  return entry.ReadString("Desktop Entry", "Exec", "") == exec;
}

bool SyncAutostart(bool enabled, const std::string& instanceName, const std::string& exePath) {
  const std::string path = AutostartEntryPath(instanceName);
  if (!enabled) {
    // An entry that is already missing means autostart is off, so ENOENT counts as success.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    vz::WriteLogF("Autostart entry %s cannot be deleted", path.c_str());
    return false;
  }
  // An entry that already starts this executable is left untouched, so saving the settings does
  // not rewrite it each time.
  if (AutostartEnabled(instanceName, exePath)) return true;
  if (AutostartExecValue(exePath).empty() || !vz::ForceDir(AutostartFolder()) ||
      !vz::WriteFileAtomic(path, AutostartEntryText(instanceName, exePath), 0644)) {
    vz::WriteLogF("Autostart entry %s cannot be written", path.c_str());
    return false;
  }
  return true;
}
