#include "AboutVersions.h"

#include <dlfcn.h>

#include "VersionInfo.h"
#include "vzSDK.h"

namespace vz {

std::string LoadedSdkPath() {
  Dl_info info{};
  // Any export of the library will do: its address lies in the loaded copy.
  if (dladdr(reinterpret_cast<void*>(&vzNet_AddDspInfo), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

TAboutVersions ReadAboutVersions(const std::string& programPath) {
  TAboutVersions v;
  v.SoftVersion = ProductVersionOf(programPath);
  v.FileVersion = FileVersionOf(programPath);
  if (v.SoftVersion.empty()) v.SoftVersion = ProjectVersion();
  v.SDKPath = LoadedSdkPath();
  v.SDKSoftVersion = ProductVersionOf(v.SDKPath);
  v.SDKFileVersion = FileVersionOf(v.SDKPath);
  return v;
}

}  // namespace vz
