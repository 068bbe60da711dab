/*
 * Keeps one root folder per slot, maps slots to letters through TDiskTable, stores them in the
 * settings file and translates between full paths and stored "X:/..." paths. SetRoot is the one
 * normaliser and Load passes every key through it, so roots in memory are absolute, lexically
 * normal and carry no trailing '/' except "/" itself. Present, Mark and Space are static and touch
 * the filesystem; ToStored and Resolve work on text alone.
 */
#include "StorageRoots.h"

#include <sys/statvfs.h>

#include <filesystem>

#include "DiskTable.h"
#include "IniFile.h"

namespace fs = std::filesystem;

const std::string& TStorageRoots::Root(int slot) const {
  static const std::string empty;
  // A slot outside 0..kSlots-1 gets a reference to a static empty string that lives as long as the
  // program.
  return slot >= 0 && slot < kSlots ? roots_[static_cast<size_t>(slot)] : empty;
}

bool TStorageRoots::SetRoot(int slot, const std::string& folder) {
  if (slot < 0 || slot >= kSlots) return false;
  if (folder.empty()) {
    roots_[static_cast<size_t>(slot)].clear();
    return true;
  }
  fs::path p(folder);
  if (!p.is_absolute()) return false;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  roots_[static_cast<size_t>(slot)] = s;
  return true;
}

void TStorageRoots::Load(const TIniFile& ini) {
  for (int i = 0; i < kSlots; ++i) {
    // The key is the slot's letter as a one-character string.
    const char key[2] = {TDiskTable::Letter(i), 0};
    // A relative folder in the file clears the slot, so no earlier value survives a reload.
    if (!SetRoot(i, ini.ReadString(kSection, key, ""))) roots_[static_cast<size_t>(i)].clear();
  }
}

void TStorageRoots::Save(TIniFile& ini) const {
  for (int i = 0; i < kSlots; ++i) {
    const char key[2] = {TDiskTable::Letter(i), 0};
    if (roots_[static_cast<size_t>(i)].empty()) {
      // Empty slots have their keys deleted, so a cleared root does not linger in the file.
      ini.DeleteKey(kSection, key);
    } else {
      ini.WriteString(kSection, key, roots_[static_cast<size_t>(i)]);
    }
  }
}

bool TStorageRoots::LoadFile(const std::string& iniPath) {
  TIniFile ini;
  const bool read = ini.Load(iniPath);
  Load(ini);
  std::error_code ec;
  // The section is applied even when nothing was read, leaving every slot empty; the result is
  // true when the file was read or does not exist.
  return read || !fs::exists(iniPath, ec);
}

bool TStorageRoots::SaveFile(const std::string& iniPath) const {
  TIniFile ini;
  std::error_code ec;
  // Loading first keeps the file's other sections; a file that exists but cannot be read is not
  // overwritten, so those sections are not lost.
  if (!ini.Load(iniPath) && fs::exists(iniPath, ec)) return false;
  Save(ini);
  return ini.Save(iniPath);
}

bool TStorageRoots::Present(const std::string& root) {
  if (root.empty()) return false;
  std::error_code ec;
  // Both the folder and a regular marker file inside it must exist; an error from either check
  // counts as absent.
  return fs::is_directory(root, ec) && fs::is_regular_file(fs::path(root) / kMarker, ec);
}

bool TStorageRoots::Mark(const std::string& root) {
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return false;
  const fs::path marker = fs::path(root) / kMarker;
  // An existing marker is left untouched.
  if (fs::is_regular_file(marker, ec)) return true;
  FILE* f = std::fopen(marker.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fputs("vzSurveillance storage root\n", f) >= 0;
  // fclose runs whatever fputs did; success needs both the write and the close.
  return std::fclose(f) == 0 && ok;
}

bool TStorageRoots::SlotPresent(int slot) const { return Present(Root(slot)); }

std::string TStorageRoots::ToStored(const std::string& fullPath) const {
  // A path that climbs ("..") could leave its root after the prefix matched.
  for (const auto& part : fs::path(fullPath))
    if (part == "..") return {};
  for (int i = 0; i < kSlots; ++i) {
    const std::string& root = roots_[static_cast<size_t>(i)];
    if (root.empty()) continue;
    // Slots are tried in order and the first matching root wins; "/" already ends in '/', and the
    // strict size test means the root itself maps to nothing. Root "/mnt/a": "/mnt/a/Rec/x.av"
    // becomes "<letter>:/Rec/x.av".
    const std::string prefix = root == "/" ? root : root + "/";
    if (fullPath.size() > prefix.size() && fullPath.compare(0, prefix.size(), prefix) == 0)
      return std::string{TDiskTable::Letter(i), ':', '/'} + fullPath.substr(prefix.size());
  }
  return {};
}

std::string TStorageRoots::Resolve(const std::string& stored) const {
  // At least one character must follow "X:/".
  if (stored.size() < 4 || stored[1] != ':' || stored[2] != '/') return {};
  const int slot = TDiskTable::SlotOf(stored[0]);
  if (slot < 0 || roots_[static_cast<size_t>(slot)].empty()) return {};
  const fs::path rest = fs::path(stored.substr(3)).lexically_normal();
  // A path that normalises to a leading "..", such as "C:/a/../../x" to "../x", would leave the
  // root and is refused.
  if (rest.empty() || rest.is_absolute() || *rest.begin() == "..") return {};
  const std::string& root = roots_[static_cast<size_t>(slot)];
  return (root == "/" ? root : root + "/") + rest.string();
}

bool TStorageRoots::Space(const std::string& root, uint64_t& total, uint64_t& avail) {
  struct statvfs st {};
  if (::statvfs(root.c_str(), &st) != 0) return false;
  // Both counts are in f_frsize units; f_bavail leaves out the blocks reserved for the superuser.
  total = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
  avail = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  return true;
}
