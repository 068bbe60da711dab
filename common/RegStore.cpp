/*
 * Maps each key to an INI file under the user's config folder and each sub-key to a slash-joined
 * section name, both built by PathParts and JoinParts. Every read and write takes the in-process
 * StoreMutex first and then an flock on the key's folder, always in that order, and loads a fresh
 * TIniFile under both locks. Writes also create the folder, apply their change and save the file
 * as 0600 before the locks drop, so a reload-change-save cycle is never interleaved with another
 * writer's.
 */
#include "RegStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <vector>

#include "AppPaths.h"
#include "IniFile.h"

namespace vz {
namespace {

// Serialises the reload-change-save cycles of this process; flock(2) alone
// does not order threads that share one open file table.
std::mutex& StoreMutex() {
  static std::mutex m;
  return m;
}

std::string ConfigHome() {
  // Falls back in order: an absolute XDG_CONFIG_HOME, then $HOME/.config, then the passwd home
  // directory plus "/.config", and finally "/tmp/.config"; a relative XDG_CONFIG_HOME such as
  // "cfg" is skipped.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') return x;
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config";
  passwd entry{};
  passwd* found = nullptr;
  // When the passwd entry does not fit these 16384 bytes, getpwuid_r returns nonzero and the path
  // falls through to "/tmp/.config".
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
    return std::string(found->pw_dir) + "/.config";
  }
  return "/tmp/.config";
}

// The parts of a key or sub-key path, without empty, "." and ".." parts.
std::vector<std::string> PathParts(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  // Dropping "." and ".." instead of resolving them keeps every result inside the store:
  // "a\..\..\b" gives {"a", "b"}, never a parent folder.
  auto flush = [&] {
    if (!part.empty() && part != "." && part != "..") parts.push_back(part);
    part.clear();
  };
  for (char c : path) {
    if (c == '\\' || c == '/') {
      flush();
    } else if (c != '\0') {
      part += c;
    }
  }
  flush();
  return parts;
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& p : parts) {
    // The separator goes only between parts, so no parts give "" and {"Dev", "Cam1"} gives
    // "Dev/Cam1".
    if (!joined.empty()) joined += '/';
    joined += p;
  }
  return joined;
}

// Holds an exclusive flock on a folder while alive (nothing when the folder
// cannot be opened: the in-process lock still holds).
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) {
      // Only EINTR is retried; any other flock failure goes on unlocked across processes, leaving
      // the in-process mutex as the only guard.
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    // Closing the descriptor releases the flock taken in the constructor.
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

template <typename Result>
Result ReadLocked(std::string_view key, const std::function<Result(const TIniFile&)>& read) {
  const std::string path = RegFilePath(key);
  std::lock_guard<std::mutex> guard(StoreMutex());
  // A read never creates the folder, so for a key that was never written the open fails and no
  // flock is taken.
  FolderLock folderLock(std::filesystem::path(path).parent_path().string());
  TIniFile ini(path);
  return read(ini);
}

// change answers whether the store took the value (TIniFile refuses names a
// file could not give back).
bool WriteLocked(std::string_view key, const std::function<bool(TIniFile&)>& change) {
  const std::string path = RegFilePath(key);
  const std::string folder = std::filesystem::path(path).parent_path().string();
  std::lock_guard<std::mutex> guard(StoreMutex());
  std::error_code ec;
  // A folder that cannot be created is not reported here; the failure surfaces as a false result
  // from Save.
  std::filesystem::create_directories(folder, ec);
  FolderLock folderLock(folder);
  TIniFile ini(path);
  // The store holds credentials (the client's stored login): only its user
  // may read it.
  return change(ini) && ini.Save(0600);
}

}  // namespace

std::string RegFilePath(std::string_view key) {
  std::vector<std::string> parts = PathParts(key);
  // An empty or all-dropped key such as "\.\" becomes SoftWare/<program base name>, or
  // SoftWare/vzSDK when that name is empty.
  if (parts.empty()) parts = {"SoftWare", ExeBaseName().empty() ? std::string("vzSDK") : ExeBaseName()};
  // With HOME=/home/u and no XDG_CONFIG_HOME, "SoftWare\vzSurveillance" gives
  // /home/u/.config/vzSoft/SoftWare/vzSurveillance.ini.
  return ConfigHome() + "/vzSoft/" + JoinParts(parts) + ".ini";
}

std::string RegSectionName(std::string_view section) { return JoinParts(PathParts(section)); }

std::string RegReadString(std::string_view section, std::string_view name, std::string_view def,
                          std::string_view key) {
  const std::string s = RegSectionName(section);
  return ReadLocked<std::string>(key, [&](const TIniFile& ini) { return ini.ReadString(s, name, def); });
}

bool RegWriteString(std::string_view section, std::string_view name, std::string_view value,
                    std::string_view key) {
  const std::string s = RegSectionName(section);
  return WriteLocked(key, [&](TIniFile& ini) {
    ini.WriteString(s, name, value);
    // Reading the name back confirms the write; when it is missing, the && in WriteLocked skips
    // Save and the call answers false without touching the file.
    return ini.ValueExists(s, name);
  });
}

int64_t RegReadInteger(std::string_view section, std::string_view name, int64_t def, std::string_view key) {
  const std::string s = RegSectionName(section);
  return ReadLocked<int64_t>(key, [&](const TIniFile& ini) { return ini.ReadInteger(s, name, def); });
}

bool RegWriteInteger(std::string_view section, std::string_view name, int64_t value, std::string_view key) {
  // Integers are stored as decimal text, so -5 is written as "-5" through the same string path and
  // its locks.
  return RegWriteString(section, name, std::to_string(value), key);
}

bool RegReadBool(std::string_view section, std::string_view name, bool def, std::string_view key) {
  const std::string s = RegSectionName(section);
  return ReadLocked<bool>(key, [&](const TIniFile& ini) { return ini.ReadBool(s, name, def); });
}

bool RegWriteBool(std::string_view section, std::string_view name, bool value, std::string_view key) {
  // Booleans are stored as "1" or "0".
  return RegWriteString(section, name, value ? "1" : "0", key);
}

int64_t IniReadInteger(const std::string& file, std::string_view section, std::string_view name, int64_t def) {
  // Reads the given file directly, without the store's locks or key-to-path mapping.
  return TIniFile(file).ReadInteger(section, name, def);
}

}  // namespace vz
