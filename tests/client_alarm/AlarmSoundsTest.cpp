// The first start's copy of the shipped alarm sounds into the program's folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "AlarmSounds.h"
#include "TestEnv.h"

namespace {

namespace fs = std::filesystem;

// Only Alm_MD.wav is copied, so the count is 1. The existing Alm_DI.wav keeps the operator's
// bytes, notes.txt is not a sound, and the link is skipped.
TEST(AlarmSounds, MissingSoundsAreCopiedNothingIsOverwrittenOtherFilesStay) {
  vztest::TempDir dir;
  const fs::path shipped = dir / "share/vzSurveillance/Sound";
  fs::create_directories(shipped);
  vztest::WriteFileBytes(shipped / "Alm_MD.wav", "motion");
  vztest::WriteFileBytes(shipped / "Alm_DI.wav", "input");
  vztest::WriteFileBytes(shipped / "notes.txt", "not a sound");
  fs::create_symlink("/etc/passwd", shipped / "link.wav");
  const fs::path program = dir / "home/Sound";
  fs::create_directories(program);
  vztest::WriteFileBytes(program / "Alm_DI.wav", "operator's own");

  EXPECT_EQ(vz::CopyMissingSounds(shipped.string(), program.string()), 1);
  EXPECT_EQ(vztest::ReadFileBytes(program / "Alm_MD.wav"), "motion");
  EXPECT_EQ(vztest::ReadFileBytes(program / "Alm_DI.wav"), "operator's own");
  EXPECT_FALSE(fs::exists(program / "notes.txt"));
  EXPECT_FALSE(fs::exists(program / "link.wav"));
  // A shipped folder that does not exist copies nothing and returns 0.
  EXPECT_EQ(vz::CopyMissingSounds((dir / "none").string(), program.string()), 0);
  // The shipped folder is found beside the binary's folder, under share/<name>/Sound.
  EXPECT_EQ(vz::ShippedSoundFolder("/usr/bin/vzSurveillance", "vzSurveillance"), "/usr/share/vzSurveillance/Sound");
}

}  // namespace
