#pragma once
// The client_app tests' environment: program folder (VZ_HOME), per-user
// store and autostart folder (XDG_CONFIG_HOME) and runtime folder
// (XDG_RUNTIME_DIR) of their own, and small helpers.
#include <filesystem>
#include <string>

namespace apptest {

// ASCII text as the settings file holds it: BOM, then UTF-16LE.
std::string Utf16File(const std::string& ascii);
// The environment's folders.
std::filesystem::path ConfigHome();
// The permission bits of a file.
unsigned ModeOf(const std::filesystem::path& file);

}  // namespace apptest
