// Target names of exports: flat names inside the chosen folder, distinct
// for sources that flatten to the same name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExportTargetName.h"

namespace {

// One source path and the file name ExportFileName must make from it with ".avi".
struct NameCase {
  const char* source;
  const char* name;
};

TEST(ExportTargetName, SourcePathsBecomeFlatNamesInTheFolder) {
  // Either separator becomes an underscore and a drive colon disappears. A leading separator or
  // dot is dropped. The last extension is replaced, control bytes become underscores, and an empty
  // or bare-root source gives "export".
  const NameCase cases[] = {
      {"/mnt/rec/192.168.1.10_7000/20240102_130405_0.av", "mnt_rec_192.168.1.10_7000_20240102_130405_0.avi"},
      {"C:/Rec/192.168.1.10_7000/20240102_130405_0.av", "C_Rec_192.168.1.10_7000_20240102_130405_0.avi"},
      {"D:\\Rec\\a.av", "D_Rec_a.avi"},
      {"/rec/no_extension", "rec_no_extension.avi"},
      {"/rec.d/file", "rec.d_file.avi"},  // a dot in a folder is no extension
      {"/a/../../etc/passwd.av", "a_.._.._etc_passwd.avi"},  // never a path outside the folder
      {"/rec/line\nbreak\x7f.av", "rec_line_break_.avi"},
      {"/.hidden.av", "hidden.avi"},
      {"/", "export.avi"},
      {"", "export.avi"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(vz::ExportFileName(c.source, ".avi"), c.name) << c.source;
}

TEST(ExportTargetName, CollidingSourcesGetDistinctTargets) {
  // Three of these paths, the duplicate included, flatten to a_b_c. They are numbered (2), (3),
  // (4) in input order after the first, and x_y between them leaves the count alone.
  const std::vector<std::string> sources = {"/a/b_c.av", "/a_b/c.av", "/a/b/c.av", "/x/y.av", "/a/b_c.av"};
  const std::vector<std::string> targets = vz::ExportTargets(sources, "/out", ".avi");
  const std::vector<std::string> expected = {"/out/a_b_c.avi", "/out/a_b_c (2).avi", "/out/a_b_c (3).avi",
                                             "/out/x_y.avi", "/out/a_b_c (4).avi"};
  EXPECT_EQ(targets, expected);
  // A trailing slash on the folder does not double the separator.
  EXPECT_EQ(vz::ExportTargets({"/a.av"}, "/out/", ".mkv"), std::vector<std::string>{"/out/a.mkv"});
}

TEST(ExportTargetName, LongNamesKeepTheirEndAndWholeCharacters) {
  std::string source = "/";
  for (int i = 0; i < 120; ++i) source += "\xE4\xB8\xAD";  // 3-byte characters
  source += "/20240102_130405_0.av";
  const std::string name = vz::ExportFileName(source, ".avi");
  // The + 4 leaves room for ".avi". The name is cut from the front, so its time-stamped end
  // survives.
  EXPECT_LE(name.size(), vz::kExportNameMaxBytes + 4);
  EXPECT_NE(name.find("20240102_130405_0.avi"), std::string::npos);
  // A byte matching 10xxxxxx (mask 0xC0 gives 0x80) is a UTF-8 continuation byte.
  EXPECT_NE(static_cast<unsigned char>(name[0]) & 0xC0, 0x80) << "cut inside a character";
}

}  // namespace
