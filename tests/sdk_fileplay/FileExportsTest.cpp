// The vzFile_ exports: guards, open checks and the export cut.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "RecFileBytes.h"
#include "RecFileCheck.h"
#include "TestEnv.h"
#include "vzSDK.h"

namespace {

// Each test gets a fresh record file written to a temporary folder and opened through vzFile_Open.
// It is then paused, so the player stands still while the test works.
class FileExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec_ = fptest::BuildRecFile(fptest::Gops(12, 4, true));
    src_ = (dir_ / "src.av").string();
    vztest::WriteFileBytes(src_, rec_.bytes);
    // A failure here ends SetUp with h_ still null, and TearDown then skips Close.
    ASSERT_EQ(vzFile_Open(src_.c_str(), &h_), 1);
    vzFile_PlayCtrl(h_, PS_Pause, 0, 0);
  }
  void TearDown() override {
    if (h_ != nullptr) {
      EXPECT_EQ(vzFile_Close(h_), 1);
    }
  }
  // The source's whole frames from frame `first` up to and including the
  // frame that crosses `to`, moved to offset 256 with their back-links.
  std::string FramesFrom(size_t first, uint64_t to) const {
    size_t last = first;
    while (last + 1 < rec_.offsets.size() && rec_.offsets[last + 1] < to) ++last;
    // The range ends at the start of the frame after it, or at the end of the file.
    const uint64_t end = last + 1 < rec_.offsets.size() ? rec_.offsets[last + 1] : rec_.bytes.size();
    const uint64_t start = rec_.offsets[first];
    std::string out = rec_.bytes.substr(start, end - start);
    for (size_t i = first; i <= last; ++i) {
      // Position of the frame's back-link inside the copy.
      const size_t at = rec_.offsets[i] - start + vz::kStreamTypeOffset;
      int32_t link;
      std::memcpy(&link, &out[at], 4);
      // Links at or after `start` are shifted by the bytes cut away, minus the 256-byte header. A
      // link pointing before the copied range is set to 256, where the first copied frame lands.
      link = static_cast<uint64_t>(link) >= start ? static_cast<int32_t>(link - start + 256) : 256;
      std::memcpy(&out[at], &link, 4);
    }
    return out;
  }

  vztest::TempDir dir_;
  fptest::TRecBytes rec_;
  std::string src_;
  vzFileHandle h_ = nullptr;
};

TEST(FileExportsGuards, NullHandlesAndNamesAnswerFalse) {
  // Seeded non-null, so the check below sees that Open cleared it.
  vzFileHandle h = reinterpret_cast<vzFileHandle>(1);
  EXPECT_EQ(vzFile_Open(nullptr, &h), 0);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(vzFile_Open("/nonexistent/x.av", nullptr), 0);
  EXPECT_EQ(vzFile_SetCallBack(nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(vzFile_PlayCtrl(nullptr, PS_Play, 0, 0), 0);
  EXPECT_EQ(vzFile_GetPlayState(nullptr), 0);
  EXPECT_EQ(vzFile_AddDspInfo(nullptr, &h), 0);
  EXPECT_EQ(vzFile_DelDspInfo(nullptr, &h), 0);
  EXPECT_EQ(vzFile_ImgEqualScaling(nullptr, 1), 0);
  EXPECT_EQ(vzFile_AudioMute(nullptr, 1), 0);
  EXPECT_EQ(vzFile_SaveToJpg(nullptr, 0, "x.jpg"), 0);
  EXPECT_EQ(vzFile_SaveToBmp(nullptr, 0, "x.bmp"), 0);
  EXPECT_EQ(vzFile_SaveAs(nullptr, 0, 1000, "x.av"), 0);
  EXPECT_EQ(vzFile_Close(nullptr), 0);
}

TEST_F(FileExportsTest, PlayControlIsStoredAndReadBack) {
  EXPECT_EQ(vzFile_PlayCtrl(h_, PS_FastForward, 4, 0), 1);
  EXPECT_EQ(vzFile_GetPlayState(h_), PS_FastForward);
}

TEST_F(FileExportsTest, SaveAsCopiesWholeFramesFromAKeyFrame) {
  // Three bytes into frame 9, so frame 9 crosses `to` and is copied whole.
  const uint64_t mid = rec_.offsets[9] + 3;
  struct Case {
    const char* what;
    uint32_t from;
    uint32_t to;
    size_t firstFrame;  // expected first copied frame; npos: header only
  } cases[] = {
      {"from 0 starts at 256", 0, static_cast<uint32_t>(mid), 0},
      {"from inside a group starts at its next key frame", static_cast<uint32_t>(rec_.offsets[1] + 5),
       static_cast<uint32_t>(mid), 8},
      {"to past the end copies to the end", static_cast<uint32_t>(rec_.offsets[8]), 0xFFFFFFFFu, 8},
      {"no key frame after from leaves the header only", static_cast<uint32_t>(rec_.offsets[17] + 1), 0xFFFFFFFFu,
       std::string::npos},
  };
  for (const Case& c : cases) {
    const auto dest = dir_ / (std::string(c.what) + ".av");
    ASSERT_EQ(vzFile_SaveAs(h_, c.from, c.to, dest.c_str()), 1) << c.what;
    const std::string got = vztest::ReadFileBytes(dest);
    std::string want = rec_.bytes.substr(0, 256);
    if (c.firstFrame != std::string::npos) want += FramesFrom(c.firstFrame, c.to);
    // The expected header carries the piece's own size at offset 4.
    fptest::PutI32(want, 4, static_cast<int32_t>(want.size()));  // the piece's own length
    EXPECT_EQ(got.size(), want.size()) << c.what;
    EXPECT_TRUE(got == want) << c.what;
    if (c.firstFrame == std::string::npos) continue;
    // The piece is a sound record file: the checker walks its chain.
    const vz::TRecCheckReport report = vz::CheckRecFilePath(dest.string(), vz::TRecFirstFrame::KeyOnly);
    // The first error, if any, is streamed so the failure says what the checker found.
    EXPECT_TRUE(report.Ok()) << c.what << ": " << (report.Errors.empty() ? "" : report.Errors.front());
  }
}

// When from is at or after to, nothing is created. A null name or a name in a missing folder also
// answers 0.
TEST_F(FileExportsTest, SaveAsWithFromAtOrAfterToCreatesNothing) {
  for (uint32_t from : {1000u, 1001u}) {
    const auto dest = dir_ / "none.av";
    EXPECT_EQ(vzFile_SaveAs(h_, from, 1000, dest.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dest));
  }
  EXPECT_EQ(vzFile_SaveAs(h_, 0, 1000, nullptr), 0);
  EXPECT_EQ(vzFile_SaveAs(h_, 0, 1000, (dir_ / "no-such-dir" / "x.av").c_str()), 0);
}

// Paused just after opening, no picture has been decoded, so the snapshot fails and leaves no
// file.
TEST_F(FileExportsTest, SnapshotWithoutAPictureWritesNothing) {
  const auto jpg = dir_ / "s.jpg";
  EXPECT_EQ(vzFile_SaveToJpg(h_, 0, jpg.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(jpg));
}

}  // namespace
