#pragma once
// The snapshot file of a channel: "<folder><DevName>_<yyyyMMdd_hhmmss_zzz>.jpg".
// DevName comes from the device, so it is made a plain file name first: it
// can never name a path outside the snapshot folder.
#include <string>
#include <string_view>

namespace vz {

// Local time of the snapshot, broken down.
struct TSnapTime {
  int Year = 1970, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0, Milli = 0;
};

// "/" and control characters (below 0x20 and 0x7F) become "_"; a name that
// is empty, "." or ".." becomes "_" as well, so the result is always one
// file name inside the folder.
std::string SnapshotSafeName(std::string_view devName);

// folder gets a "/" appended when it lacks one.
std::string SnapshotFileName(std::string_view folder, std::string_view devName, const TSnapTime& t);

}  // namespace vz
