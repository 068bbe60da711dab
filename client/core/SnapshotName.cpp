/*
 * Builds a snapshot path from a folder, the device name and a time stamp; SnapshotFileName passes
 * the name through SnapshotSafeName, so the name adds exactly one path component.
 */
#include "SnapshotName.h"

#include <cstdio>

namespace vz {

std::string SnapshotSafeName(std::string_view devName) {
  std::string out;
  out.reserve(devName.size());
  for (const char c : devName) {
    const auto u = static_cast<unsigned char>(c);
    out.push_back(c == '/' || u < 0x20 || u == 0x7F ? '_' : c);
  }
  if (out.empty() || out == "." || out == "..") return "_";
  return out;
}

std::string SnapshotFileName(std::string_view folder, std::string_view devName, const TSnapTime& t) {
  char stamp[40];
  // Each field is cut to its width, so 2024-01-02 13:04:05.007 gives "20240102_130405_007".
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d_%03d", t.Year % 10000, t.Month % 100, t.Day % 100,
                t.Hour % 100, t.Minute % 100, t.Second % 100, t.Milli % 1000);
  std::string file(folder);
  // The separator is added only when missing, so "snaps" and "snaps/" give the same path.
  if (file.empty() || file.back() != '/') file.push_back('/');
  file += SnapshotSafeName(devName);
  file += '_';
  file += stamp;
  file += ".jpg";
  return file;
}

}  // namespace vz
