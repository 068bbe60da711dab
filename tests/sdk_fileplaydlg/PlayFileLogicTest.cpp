// The file player window's rules that need no window.
#include <gtest/gtest.h>

#include <QStringList>

#include "PlayFileLogic.h"
#include "TestEnv.h"

namespace {

using namespace vzsdk;

// The pane count is the smallest square grid of 1, 4, 9 or 16 that holds the files, with zero
// files still getting one pane and anything past 16 capped at 16; for example 5 files need 9
// panes.
TEST(PlayFileLogic, PanesFollowTheFileCount) {
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 9}, {9, 9}, {10, 16}, {16, 16}, {40, 16}};
  for (const auto& [files, panes] : cases) EXPECT_EQ(PanesForFiles(files), panes) << files;
}

// Each call doubles the speed; 32 wraps back to 2, and any value outside the cycle, such as -5 or
// 1000, also restarts at 2.
TEST(PlayFileLogic, FastSpeedsCycleFromTwoToThirtyTwo) {
  int speed = 0;
  std::vector<int> seen;
  for (int i = 0; i < 6; ++i) seen.push_back(speed = NextFastSpeed(speed));
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 8, 16, 32, 2}));
  EXPECT_EQ(NextFastSpeed(-5), 2);
  EXPECT_EQ(NextFastSpeed(1000), 2);
}

// The extension must be exactly ".av" in any letter case, so ".avi" and ".av.txt" are dropped.
// Splitting accepts "\r\n", "\n" and "\r" as separators and drops empty lines.
TEST(PlayFileLogic, OnlyAvNamesAreRecordFiles) {
  EXPECT_EQ(RecFileNames({"/r/a.av", "/r/b.AV", "/r/c.txt", "/r/d.av.txt", "/r/e.avi", "/r/f.Av"}),
            QStringList({"/r/a.av", "/r/b.AV", "/r/f.Av"}));
  EXPECT_EQ(SplitFileNames("a.av\r\nb.av\n\nc.av\rd.av\n"), QStringList({"a.av", "b.av", "c.av", "d.av"}));
  EXPECT_TRUE(SplitFileNames("").isEmpty());
}

// A drive letter becomes the first folder ("D:" to "/D") and backslashes become slashes; a path
// without a drive stays relative.
TEST(PlayFileLogic, RestrictedPathsUseSlashesAndTheDriveAsFirstFolder) {
  EXPECT_EQ(RestrictedPath("D:\\rec\\a.av"), "/D/rec/a.av");
  EXPECT_EQ(RestrictedPath("/home/u/a.av"), "/home/u/a.av");
  EXPECT_EQ(RestrictedPath("rec\\a.av"), "rec/a.av");
}

// Only the first argument after the program is checked, and it must name an existing file with the
// .av extension. Its content of 300 'x' bytes is still accepted, so only the name and the file's
// existence are checked.
TEST(PlayFileLogic, CommandLineOpensOnlyAnExistingAvFile) {
  vztest::TempDir dir;
  vztest::WriteFileBytes(dir / "x.av", std::string(300, 'x'));
  vztest::WriteFileBytes(dir / "x.txt", "text");
  const QString prog = "host";
  const QString av = QString::fromStdString((dir / "x.av").string());
  EXPECT_EQ(CommandLineRecFile({prog, av}), av);
  EXPECT_FALSE(CommandLineRecFile({prog}));
  EXPECT_FALSE(CommandLineRecFile({prog, QString::fromStdString((dir / "x.txt").string())}));
  EXPECT_FALSE(CommandLineRecFile({prog, QString::fromStdString((dir / "missing.av").string())}));
  EXPECT_FALSE(CommandLineRecFile({prog, QString::fromStdString(dir.str())})) << "a folder";
  EXPECT_FALSE(CommandLineRecFile({prog, "--register"}));
}

// The dead zone is 1% of the length (1000 of 100000) on either side of the last reported position,
// bounds included: 4000 through 6000. The marker sits at 10 + 500/1000 of 200 = 110, and a zero
// length leaves it at 10.
TEST(PlayFileLogic, SeekDeadZoneIsOnePercentAroundTheLastReport) {
  EXPECT_TRUE(InSeekDeadZone(5000, 5000, 100000));
  EXPECT_TRUE(InSeekDeadZone(6000, 5000, 100000));
  EXPECT_TRUE(InSeekDeadZone(4000, 5000, 100000));
  EXPECT_FALSE(InSeekDeadZone(6001, 5000, 100000));
  EXPECT_FALSE(InSeekDeadZone(3999, 5000, 100000));
  EXPECT_EQ(MarkerLeft(10, 500, 1000, 200), 110);
  EXPECT_EQ(MarkerLeft(10, 500, 0, 200), 10);
}

// In the panel of 198 x 117, the selection's size is rounded down to a multiple of 16, kept
// between 32 and the panel's own rounded size (192 x 112), and then moved back inside. For example
// x = 198 - 64 = 134 and y = 117 - 64 = 53, which are not multiples of 16.
TEST(PlayFileLogic, ZoomSelectionIsSnappedAndKeptInsideThePanel) {
  const QSize panel(198, 117);
  struct {
    QRect in, out;
  } cases[] = {
      {{0, 0, 64, 64}, {0, 0, 64, 64}},
      {{17, 33, 70, 50}, {16, 32, 64, 48}},      // rounded down to 16
      {{5, 5, 10, 10}, {0, 0, 32, 32}},          // at least 32 x 32
      {{180, 100, 64, 64}, {134, 53, 64, 64}},   // moved back inside
      {{-40, -40, 64, 64}, {0, 0, 64, 64}},
      {{0, 0, 400, 400}, {0, 0, 192, 112}},      // never larger than the panel
  };
  for (const auto& c : cases) EXPECT_EQ(SnapZoomSelection(c.in, panel), c.out) << c.in.x() << "," << c.in.y();
}

// The scale is client size over selection size. In the middle case that is 400/100 = 4 wide, so
// the picture is 800 wide, starting at -50·4 = -200 and -25·4 = -100.
TEST(PlayFileLogic, ZoomTargetEnlargesTheSelectionOntoTheClientArea) {
  const QSize panel(200, 100);
  // The right half of the panel fills an 800 x 400 client area: the whole
  // picture is 1600 wide and starts 800 to the left.
  EXPECT_EQ(ZoomClientTarget(panel, QRect(100, 0, 100, 100), QRect(0, 0, 800, 400)), QRect(-800, 0, 1600, 400));
  // The whole panel selected: the picture is the client area.
  EXPECT_EQ(ZoomClientTarget(panel, QRect(0, 0, 200, 100), QRect(0, 0, 640, 480)), QRect(0, 0, 640, 480));
  // A quarter in the middle.
  EXPECT_EQ(ZoomClientTarget(panel, QRect(50, 25, 100, 50), QRect(0, 0, 400, 200)), QRect(-200, -100, 800, 400));
}

}  // namespace
