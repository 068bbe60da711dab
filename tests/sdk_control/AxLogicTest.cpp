// The control's rules that need no window.
#include <gtest/gtest.h>

#include "AxPlayLogic.h"

namespace {

using namespace vzsdk;

// Each channel count maps to the smallest listed grid that holds it (1, 2, 4, 6, 8, 9, 13, 16, 25,
// 36 or 64). Zero channels still get one pane, and 65 channels are capped at 64.
TEST(AxLogic, ChannelCountsTakeTheNextGridTheyFitIn) {
  const struct {
    int channels, panes;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 9}, {11, 13}, {14, 16}, {17, 25}, {32, 36}, {65, 64}};
  for (const auto& c : cases) EXPECT_EQ(PaneCountForChannels(c.channels), c.panes) << c.channels;
}

TEST(AxLogic, MasksAndAudioChannelsBeyond31) {
  EXPECT_EQ(ChannelsOfMask(0x5), (std::vector<int>{0, 2}));
  // Bit 31 maps to channel 31, so a 32-bit mask covers channels 0 to 31.
  EXPECT_EQ(ChannelsOfMask(0x80000001u), (std::vector<int>{0, 31}));
  EXPECT_EQ(ChannelsOfMask(0xFFFFFFFFu).size(), 32u);
  EXPECT_EQ(ChannelAudioMask(0), 1u);
  // The audio mask is 64 bits wide, so channels 32 to 63 each get their own bit. Channels 64 and
  // -1 give an empty mask, not a wrapped or undefined shift.
  EXPECT_EQ(ChannelAudioMask(32), uint64_t{1} << 32);
  EXPECT_EQ(ChannelAudioMask(63), uint64_t{1} << 63);
  EXPECT_EQ(ChannelAudioMask(64), 0u);
  EXPECT_EQ(ChannelAudioMask(-1), 0u);
}

TEST(AxLogic, ColourStepsClamp) {
  EXPECT_EQ(ColourStep(253, +1), 255);
  EXPECT_EQ(ColourStep(3, -1), 0);
  // From 128 one step moves by five. Near the ends the result is clamped to 0..255.
  EXPECT_EQ(ColourStep(128, +1), 133);
  EXPECT_EQ(ClampColour(300), 255);
  EXPECT_EQ(ClampColour(-4), 0);
}

TEST(AxLogic, SnapshotFoldersStayInsideTheRoot) {
  EXPECT_EQ(SnapshotFolderOf("/snap", "10.0.0.5", 3001), "/snap/10.0.0.5_3001/");
  EXPECT_EQ(SnapshotFolderOf("/snap/", "cam.example", 80), "/snap/cam.example_80/");
  // Host names that are empty, a dot, two dots, or that hold a separator or a newline give an
  // empty path instead of one outside the root.
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "x\n"}) {
    EXPECT_EQ(SnapshotFolderOf("/snap/", bad, 1), "") << bad;
  }
  // ".." followed by the port is a plain name, not the parent.
  EXPECT_EQ(SnapshotFolderOf("/snap/", "..x", 1), "/snap/..x_1/");
  const QDateTime t(QDate(2024, 1, 2), QTime(13, 4, 5, 7));
  // The file name is date, time and milliseconds, with the milliseconds padded to three digits (7
  // becomes 007).
  EXPECT_EQ(SnapshotFileOf("/s/", t), "/s/20240102_130405_007.jpg");
}

TEST(AxLogic, AutoScanByFirmwareVersion) {
  const struct {
    const char* version;
    bool takesMode;
  } versions[] = {{"V2.171.1849.02", true}, {"V2.172.02", true}, {"V2.171.1848", false},
                  {"V2.171.1847.02", false}, {"V2.118", false},  {"V3.0.01", false}, {"", false}};
  // Of these cases only V2.171.1849.02 and V2.172.02 take a mode. Earlier builds, V2.118, V3.0.01
  // and an empty version do not.
  for (const auto& v : versions) EXPECT_EQ(ScanTakesMode(v.version), v.takesMode) << v.version;

  int mode = 0;
  // On firmware without mode support the start is command 33 at address 1 with speed 10, and mode
  // is left untouched.
  TPtzSend s = AutoScanSend(true, "V2.118", mode);
  EXPECT_EQ(s.Cmd, 33);
  EXPECT_EQ(s.Addr, 1);
  EXPECT_EQ(s.Speed, 10);
  EXPECT_EQ(mode, 0);

  // On firmware with mode support the mode travels in Speed at address 0. A start sends 2, a stop
  // sends command 34 with speed 0, and the next start sends 3, so the mode held in mode moves on
  // between starts.
  mode = ScanModeOfTag(1);  // "up" pressed before
  s = AutoScanSend(true, "V2.180.02", mode);
  EXPECT_EQ(s.Cmd, 33);
  EXPECT_EQ(s.Addr, 0);
  EXPECT_EQ(s.Speed, 2);
  s = AutoScanSend(false, "V2.180.02", mode);
  EXPECT_EQ(s.Cmd, 34);
  EXPECT_EQ(s.Speed, 0);
  s = AutoScanSend(true, "V2.180.02", mode);
  EXPECT_EQ(s.Speed, 3);
  EXPECT_EQ(ScanModeOfTag(5), 1);
  EXPECT_EQ(ScanModeOfTag(21), 0);
}

TEST(AxLogic, PresetNumbers) {
  const struct {
    const char* text;
    bool ok;
    int point;
  } cases[] = {{"256", true, 256}, {" 12 ", true, 12}, {"0", true, 0}, {"257", false, 0},
               {"", false, 0},     {"1a", false, 0},   {"-1", false, 0}, {"99999999999", false, 0}};
  for (const auto& c : cases) {
    int p = -1;
    // Points 0 to 256 are accepted once surrounding spaces are trimmed. Signs, trailing letters,
    // empty text and numbers too large for an int are rejected, and p is only checked on success.
    EXPECT_EQ(ParsePresetPoint(QString::fromLatin1(c.text), &p), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(p, c.point);
    }
  }
}

}  // namespace
