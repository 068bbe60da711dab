// The time-range export: two cameras, a range across a file split, MP4 and
// MKV; the files' first and last pictures lie within one frame of the
// range, and the sum files check.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ExportSupport.h"
#include "FileSha256.h"
#include "TestEnv.h"
#include "class_RangeExport.h"

namespace {

using namespace exporttest;
namespace fs = std::filesystem;

constexpr uint32_t kFirst = 1700000000;
constexpr double kFrame = 0.04;  // 25 frames a second

// Presentation times of the video packets, in file order.
std::vector<double> VideoTimes(const std::string& file) {
  const TRun r = Run("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 " + Quote(file));
  std::vector<double> out;
  std::istringstream is(r.Out);
  std::string line;
  while (std::getline(is, line)) {
    if (!line.empty() && line != "N/A") out.push_back(std::stod(line));
  }
  return out;
}

struct FormatCase {
  vz::TRangeFormat format;
  const char* ext;
  const char* audio;  // codec of the audio stream; "" for none
  // MP4 hides the lead-in from the key frame before `from` (an edit list),
  // so its time 0 is `from`; Matroska has no such list and its time 0 is
  // that key frame.
  bool leadInShown;
};

class RangeExport : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RangeExport, TwoCamerasAcrossAFileSplitWithinOneFrameAndSummed) {
  vztest::TempDir dir;
  // Two files of 4 s back to back per camera; key frames every 12 frames,
  // so the range starts inside a group of pictures.
  const TSimRecordings a = MakeSimRecordings((dir / "a").string(), "h264:cif:25:256:12", 2, 4, kFirst, 4);
  const TSimRecordings b = MakeSimRecordings((dir / "b").string(), "mpeg4:cif:25:256:12", 2, 4, kFirst, 4);
  ASSERT_EQ(a.Files.size(), 2u);
  ASSERT_EQ(b.Files.size(), 2u);
  // The files are handed over newest first, as a search lists them.
  const std::vector<vz::TRangeCamera> cams = {{"192.168.1.10_7000", {a.Files[1], a.Files[0]}},
                                              {"192.168.1.10_7000", {b.Files[1], b.Files[0]}}};
  const int64_t from = kFirst + 2;
  const int64_t to = kFirst + 6;
  const fs::path out = dir / "out";
  fs::create_directories(out);
  const std::vector<std::string> targets = vz::TRangeExport::Targets(cams, from, to, GetParam().format, out.string());
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_NE(targets[0], targets[1]);
  EXPECT_EQ(fs::path(targets[0]).extension(), GetParam().ext);

  for (std::size_t i = 0; i < cams.size(); ++i) {
    SCOPED_TRACE(targets[i]);
    vz::TRangeExport ex;
    std::atomic<bool> cancel{false};
    const vz::TRangeResult r = ex.Export(cams[i], from, to, GetParam().format, targets[i], cancel);
    ASSERT_EQ(r.Result, vz::TConvertResult::Ok) << r.Error;
    const std::vector<double> shown = VideoTimes(targets[i]);
    ASSERT_FALSE(shown.empty());
    const uint64_t key = KeyAtOrBefore(cams[i].Files[1], static_cast<uint64_t>(from) * 1000000u);
    ASSERT_GT(key, 0u);
    const double lead = static_cast<double>(static_cast<uint64_t>(from) * 1000000u - key) / 1e6;
    EXPECT_GT(lead, 0.0) << "the range should start inside a group of pictures";
    std::vector<double> t;  // times on the range's clock: 0 is `from`
    for (double v : shown) t.push_back(GetParam().leadInShown ? v - lead : v);
    // The presented pictures start at `from` and end one frame before `to`.
    double first = 1e9, last = -1e9;
    for (double v : t) {
      if (v >= -1e-6 && v < first) first = v;
      if (v > last) last = v;
    }
    EXPECT_LE(first, kFrame + 1e-3);
    EXPECT_GE(last, (to - from) - 2 * kFrame - 1e-3);
    EXPECT_LT(last, (to - from) + 1e-6);
    EXPECT_EQ(ProbeStream(targets[i], "a", "codec_name"), GetParam().audio);
    std::string said;
    EXPECT_TRUE(DecodesClean(targets[i], &said)) << said;
    // The sum file checks with the standard tool, and its digest is the file's.
    ASSERT_EQ(r.SumFile, targets[i] + ".sha256");
    const TRun check = exporttest::Run("cd " + Quote(out.string()) + " && sha256sum -c " + Quote(fs::path(r.SumFile).filename().string()));
    EXPECT_EQ(check.Status, 0) << check.Out;
    const TRun sum = exporttest::Run("sha256sum " + Quote(targets[i]));
    EXPECT_EQ(sum.Out.substr(0, 64), vz::FileSha256(targets[i]));
    EXPECT_EQ(vztest::ReadFileBytes(r.SumFile).substr(0, 64), vz::FileSha256(targets[i]));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RangeExport,
                         ::testing::Values(FormatCase{vz::TRangeFormat::Mp4, ".mp4", "", false},
                                           FormatCase{vz::TRangeFormat::Mkv, ".mkv", "pcm_s16le", true}));

TEST(RangeExportEdges, EmptyRangesAndRangesWithoutPicturesLeaveNothing) {
  vztest::TempDir dir;
  const TSimRecordings a = MakeSimRecordings(dir.str(), "h264:cif:25:256:12", 1, 2, kFirst, 600);
  const vz::TRangeCamera cam{"cam", a.Files};
  const std::string target = (dir / "x.mkv").string();
  const int64_t ranges[][2] = {{kFirst + 5, kFirst + 5}, {kFirst + 10, kFirst + 20}, {kFirst - 20, kFirst - 10}};
  for (const auto& rg : ranges) {
    vz::TRangeExport ex;
    std::atomic<bool> cancel{false};
    const vz::TRangeResult r = ex.Export(cam, rg[0], rg[1], vz::TRangeFormat::Mkv, target, cancel);
    EXPECT_EQ(r.Result, vz::TConvertResult::Failed);
    EXPECT_FALSE(r.Error.empty());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target + ".sha256"));
  }
}

}  // namespace
