#pragma once
// The versions the about box shows: the running program's and those of the
// SDK library actually loaded into this process (found through the address
// of one of its exports, so a copy picked up from another folder shows its
// own version, not the one the program was built with).
#include <string>

namespace vz {

struct TAboutVersions {
  std::string SoftVersion;      // product version of the program, "1.0.0"
  std::string FileVersion;      // "a.b.c.d"
  std::string SDKSoftVersion;   // "" when the library's file cannot be found
  std::string SDKFileVersion;
  std::string SDKPath;          // the loaded library's file
};

// programPath: the running executable's file.
TAboutVersions ReadAboutVersions(const std::string& programPath);

// The file the SDK was loaded from; "" when unknown.
std::string LoadedSdkPath();

}  // namespace vz
