/*
 * Fills an operator's sound folder from the shipped one. CopyMissingSounds walks a source folder
 * and copies each acceptable WAV file that the target lacks. ShippedSoundFolder derives that
 * source folder from the executable's path.
 */
#include "AlarmSounds.h"

#include <filesystem>

#include "WavFile.h"

namespace vz {

int CopyMissingSounds(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (from.empty() || to.empty() || !fs::is_directory(from, ec)) return 0;
  int copied = 0;
  bool madeTarget = false;
  // Walk errors land in ec and end the loop, so a walk that fails part way still returns the count
  // copied so far.
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    const fs::path name = it->path().filename();
    if (name.extension() != ".wav" || it->is_symlink(fileEc) || !it->is_regular_file(fileEc)) continue;
    if (it->file_size(fileEc) > kMaxWavFileBytes || fileEc) continue;
    // The target is created only once a file qualifies, so a source with no sounds leaves no empty
    // folder behind.
    if (!madeTarget) {
      fs::create_directories(to, fileEc);
      madeTarget = true;
    }
    const fs::path target = fs::path(to) / name;
    // A file already in the target is never overwritten, and a failed copy is not counted.
    if (fs::exists(target, fileEc)) continue;
    if (fs::copy_file(it->path(), target, fileEc)) ++copied;
  }
  return copied;
}

std::string ShippedSoundFolder(const std::string& exePath, const std::string& exeBaseName) {
  const std::filesystem::path exeFolder = std::filesystem::path(exePath).parent_path();
  if (exeFolder.empty() || exeBaseName.empty()) return std::string();
  // Example: "/opt/vz/bin/x" with name "vzSurveillance" gives
  // "/opt/vz/share/vzSurveillance/Sound".
  return (exeFolder.parent_path() / "share" / exeBaseName / "Sound").string();
}

}  // namespace vz
