// Save As never damages the file being played nor leaves a broken target:
// the source itself (under any name) is refused, and the piece replaces the
// destination only when it is whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "RecFileBytes.h"
#include "RecFileCheck.h"
#include "RecFileCut.h"
#include "TestEnv.h"

namespace {

namespace fs = std::filesystem;

std::vector<fptest::TFrameSpec> TwoGops() {
  std::vector<fptest::TFrameSpec> f;
  for (int i = 0; i < 10; ++i) f.push_back({true, i % 5 == 0, 1700000000000000ull + static_cast<uint64_t>(i) * 40000, 500});
  return f;
}

struct SaveAsSafety : ::testing::Test {
  vztest::TempDir dir;
  fptest::TRecBytes rec = fptest::BuildRecFile(TwoGops());
  fs::path source = dir / "src.av";
  void SetUp() override { vztest::WriteFileBytes(source, rec.bytes); }
  bool Cut(const fs::path& dest) {
    return vz::CutRecFile(source.string(), reinterpret_cast<const uint8_t*>(rec.bytes.data()), 0,
                          static_cast<uint32_t>(rec.bytes.size()), dest.string(), {});
  }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string n = e.path().filename().string();
      if (n.rfind('.', 0) == 0) out.push_back(n);
    }
    return out;
  }
};

TEST_F(SaveAsSafety, TheSourceItselfIsRefusedUnderEveryName) {
  const fs::path link = dir / "hard.av";
  ASSERT_EQ(::link(source.c_str(), link.c_str()), 0);
  const fs::path sym = dir / "sym.av";
  fs::create_symlink(source, sym);
  const fs::path dotted = dir / "." / "src.av";
  for (const fs::path& dest : {source, link, sym, dotted}) {
    EXPECT_FALSE(Cut(dest)) << dest;
    EXPECT_EQ(vztest::ReadFileBytes(source), rec.bytes) << dest;
  }
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SaveAsSafety, APieceReplacesAnExistingFileOnlyWhenWhole) {
  const fs::path dest = dir / "out.av";
  vztest::WriteFileBytes(dest, "old");
  ASSERT_TRUE(Cut(dest));
  const vz::TRecCheckReport r = vz::CheckRecFilePath(dest.string(), vz::TRecFirstFrame::KeyOnly);
  EXPECT_TRUE(r.Ok()) << (r.Errors.empty() ? "" : r.Errors[0]);
  EXPECT_EQ(r.KeyFrames, 2u);
  EXPECT_TRUE(Leftovers().empty()) << "the temporary file is gone";

  // A destination that cannot be replaced (a folder) stays as it was, and
  // nothing half-written is left beside it.
  const fs::path folder = dir / "folder.av";
  fs::create_directory(folder);
  vztest::WriteFileBytes(folder / "keep", "k");
  EXPECT_FALSE(Cut(folder));
  EXPECT_EQ(vztest::ReadFileBytes(folder / "keep"), "k");
  EXPECT_TRUE(Leftovers().empty());
  // A folder that does not exist: false, nothing created.
  EXPECT_FALSE(Cut(dir / "none" / "x.av"));
  EXPECT_FALSE(fs::exists(dir / "none"));
}

}  // namespace
