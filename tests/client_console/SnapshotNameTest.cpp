/*
 * Checks that SnapshotFileName joins the folder, the device name, and the time as
 * date_time_milliseconds (42 becomes 042) into a .jpg path. The device name is cleaned so the file
 * never leaves the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "SnapshotName.h"

using namespace vz;

TEST(SnapshotName, DeviceNamesStayInsideTheFolder) {
  const TSnapTime t{2026, 12, 13, 9, 5, 7, 42};
  struct {
    std::string name;
    std::string file;
  } cases[] = {
      {"Gate", "/snap/Gate_20261213_090507_042.jpg"},
      {"../../etc/passwd", "/snap/.._.._etc_passwd_20261213_090507_042.jpg"},
      {"..", "/snap/__20261213_090507_042.jpg"},
      {"", "/snap/__20261213_090507_042.jpg"},
      {std::string("a\nb\x7f\x01", 5), "/snap/a_b___20261213_090507_042.jpg"},
      {"/", "/snap/__20261213_090507_042.jpg"},
      {"前门", "/snap/前门_20261213_090507_042.jpg"},
  };
  // Separators, dot-only names, empty names and each control or DEL byte all become underscores.
  // Non-ASCII names pass unchanged.
  for (const auto& c : cases) {
    const std::string f = SnapshotFileName("/snap", c.name, t);
    EXPECT_EQ(f, c.file);
    EXPECT_EQ(std::filesystem::path(f).parent_path(), "/snap") << c.name;
  }
  // A trailing slash on the folder is not doubled.
  EXPECT_EQ(SnapshotFileName("/snap/", "x", t), "/snap/x_20261213_090507_042.jpg");
}
