// The about box's versions come from the files actually in use.
#include <gtest/gtest.h>

#include <algorithm>

#include "AboutVersions.h"
#include "VersionInfo.h"

namespace {

// The SDK path is read from the library actually mapped into this process, so the test binary must
// be linked against libvzSDK.so; its file version must have four dot-separated parts.
TEST(AboutVersions, SdkVersionIsTheLoadedLibrarys) {
  const std::string path = vz::LoadedSdkPath();
  ASSERT_NE(path.find("libvzSDK.so"), std::string::npos) << path;
  const vz::TAboutVersions v = vz::ReadAboutVersions("/proc/self/exe");
  EXPECT_EQ(v.SDKPath, path);
  EXPECT_EQ(v.SDKSoftVersion, vz::ProductVersionOf(path));
  EXPECT_FALSE(v.SDKSoftVersion.empty());
  EXPECT_EQ(std::count(v.SDKFileVersion.begin(), v.SDKFileVersion.end(), '.'), 3) << v.SDKFileVersion;
  EXPECT_EQ(v.SoftVersion, vz::ProjectVersion());
}

// A program path that does not exist leaves FileVersion empty, while SoftVersion still comes from
// the build.
TEST(AboutVersions, MissingProgramFileStillShowsTheBuiltVersion) {
  const vz::TAboutVersions v = vz::ReadAboutVersions("/nonexistent/vzSurveillance");
  EXPECT_EQ(v.SoftVersion, vz::ProjectVersion());
  EXPECT_EQ(v.FileVersion, "");
}

}  // namespace
