/*
 * Fills the log texts from the language file's "LogRes" section and puts values into translated
 * texts. It scans for printf-style placeholders and replaces each with the next value as plain
 * text, so the translation never reaches a formatter.
 */
#include "AppText.h"

#include <string>

#include "IniFile.h"

namespace {

// Only a key the file actually has replaces the text, and the current text is also ReadString's
// fallback.
void Take(const TIniFile& ini, std::string_view key, std::string& text) {
  if (ini.ValueExists("LogRes", key)) text = ini.ReadString("LogRes", key, text);
}

}  // namespace

void TAppLogTexts::Load(const TIniFile& ini) {
  Take(ini, "ProgramRun", ProgramRun);
  Take(ini, "ProgramClose", ProgramClose);
  Take(ini, "ConnFailure", ConnFailure);
  Take(ini, "DevSetup", DevSetup);
  Take(ini, "PlayRemote", PlayRemote);
  Take(ini, "PlayFile", PlayFile);
  Take(ini, "TalkStart", TalkStart);
  Take(ini, "TalkStop", TalkStop);
  Take(ini, "PTZCtrl", PTZCtrl);
  Take(ini, "ColorCtrl", ColorCtrl);
  Take(ini, "SystemSetup", SystemSetup);
  Take(ini, "ClearAlarm", ClearAlarm);
  Take(ini, "NoRecDisk", NoRecDisk);
  Take(ini, "RecDiskBack", RecDiskBack);
  // Reads keys "AlmType0" to "AlmType12", one for each of the 13 entries.
  for (size_t i = 0; i < AlarmTypeNames.size(); ++i) Take(ini, "AlmType" + std::to_string(i), AlarmTypeNames[i]);
  Take(ini, "LocalUser", LocalUser);
}

std::string TAppLogTexts::AlarmTypeName(int64_t type) const {
  if (type >= 0 && type < static_cast<int64_t>(AlarmTypeNames.size())) return AlarmTypeNames[static_cast<size_t>(type)];
  return "Alarm type " + std::to_string(type);
}

std::string SubstituteText(std::string_view text, const std::vector<std::string>& values) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' that is the last character cannot start a placeholder, so it is copied as it stands.
    if (text[i] != '%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    if (text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // A conversion: flags, width, precision and length letters, then one of
    // the conversion letters; anything else is ordinary text.
    size_t j = i + 1;
    while (j < text.size() && std::string_view("-+ #0123456789.lhzjt").find(text[j]) != std::string_view::npos) ++j;
    // Example: with values {"cam1"}, "%-8s and %d" gives "cam1 and %d". The flags and width are
    // skipped and dropped, and the second placeholder has no value left, so it stays.
    if (j < text.size() && std::string_view("sdiuxXcfgeEGp").find(text[j]) != std::string_view::npos &&
        next < values.size()) {
      out += values[next++];
      i = j;
      continue;
    }
    // An unknown letter after '%', such as "%n", is copied back as ordinary text: the '%' now, and
    // the letters on the following turns.
    out += text[i];
  }
  return out;
}
