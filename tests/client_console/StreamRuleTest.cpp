#include <gtest/gtest.h>

#include "ConsoleStream.h"

using namespace vz;

namespace {

// A grid whose panes are all `w` wide except the first, which is `first` wide.
TGridView Grid(int split, uint32_t selected = 0, int first = 100, int w = 100) {
  TGridView g;
  g.SplitNum = split;
  g.SelectedRecordId = selected;
  g.PaneWidths.assign(static_cast<size_t>(split), w);
  g.PaneWidths[0] = first;
  return g;
}

struct RuleCase {
  int split;
  uint32_t selected;  // record on the selected pane
  int pane;           // our record (id 7) sits here
  bool forced;
  int firstWidth;     // width of pane 1; the others are 100
  int expect;
};

}  // namespace

TEST(StreamRule, EveryLayoutForcedAndSelection) {
  const RuleCase cases[] = {
      // 1 pane: main unless the selected pane shows another record; forcing does not apply
      {1, 0, 1, false, 100, kMainStream},
      {1, 7, 1, false, 100, kMainStream},
      {1, 7, 1, true, 100, kMainStream},
      {1, 9, 1, false, 100, kSubStream},
      // 4: main unless forced
      {4, 9, 2, false, 100, kMainStream},
      {4, 0, 2, true, 100, kSubStream},
      // 6, 8, 10: the big pane shows main, the narrower ones sub; forced: all sub
      {6, 0, 1, false, 300, kMainStream},
      {6, 0, 2, false, 300, kSubStream},
      {6, 0, 1, true, 300, kSubStream},
      {8, 0, 1, false, 400, kMainStream},
      {8, 0, 5, false, 400, kSubStream},
      {10, 0, 1, false, 200, kMainStream},
      {10, 0, 3, false, 200, kSubStream},
      {10, 0, 3, true, 200, kSubStream},
      // equal widths: nobody is narrower than the widest other pane
      {8, 0, 3, false, 100, kMainStream},
      // every other layout: sub, whatever else
      {9, 7, 1, false, 100, kSubStream},
      {16, 0, 1, false, 100, kSubStream},
      {25, 0, 1, false, 100, kSubStream},
      {36, 0, 1, false, 100, kSubStream},
      {64, 7, 64, false, 100, kSubStream},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StreamRule(Grid(c.split, c.selected, c.firstWidth), 7, c.pane, c.forced), c.expect)
        << "split " << c.split << " pane " << c.pane << " forced " << c.forced << " selected " << c.selected;
  }
}

TEST(StreamRule, APaneOutsideTheKnownWidthsIsNarrowerNotACrash) {
  TGridView g = Grid(6, 0, 300);
  g.PaneWidths.resize(2);  // a grid that reported fewer panes than its split number
  EXPECT_EQ(StreamRule(g, 7, 6, false), kSubStream);
  g.PaneWidths.clear();
  EXPECT_EQ(StreamRule(g, 7, 1, false), kMainStream);
}

TEST(LanFlag, PrivateAddressesWithoutP2P) {
  struct {
    const char* ip;
    bool p2p;
    bool lan;
  } cases[] = {
      {"192.168.1.10", false, true}, {"10.0.0.1", false, true},     {"172.16.0.1", false, true},
      {"172.31.255.1", false, true}, {"172.32.0.1", false, false},  {"8.8.8.8", false, false},
      {"127.0.0.1", false, false},   {"", false, false},            {"192.168.1.10", true, false},
      {"not.an.ip", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(LanFlag(c.ip, c.p2p), c.lan) << c.ip << " p2p " << c.p2p;
}

TEST(StartMasks, LanAndOutsideRecords) {
  struct {
    bool lan;
    uint8_t chl;
    bool audio;
    int rule;
    int recType;
    TStartMasks expect;
  } cases[] = {
      {true, 0, false, kMainStream, 0, {1, 0, 1, 0, 0}},
      {true, 2, true, kSubStream, 1, {4, 4, 4, 1, 1}},
      {true, 3, false, kMainStream, 7, {8, 0, 8, 0, 1}},  // an odd stored value records the sub stream
      // outside the LAN: no main stream asked for, sub shown and recorded whatever was asked
      {false, 0, false, kMainStream, 0, {0, 0, 1, 1, 1}},
      {false, 1, true, kMainStream, 0, {0, 2, 2, 1, 1}},
      {true, 31, true, kMainStream, 0, {0x80000000u, 0x80000000u, 0x80000000u, 0, 0}},
      {true, 40, true, kMainStream, 0, {0, 0, 0, 0, 0}},  // beyond the masks: nothing asked for
  };
  for (const auto& c : cases) {
    const TStartMasks m = StartMasks(c.lan, c.chl, c.audio, c.rule, c.recType);
    EXPECT_EQ(m.VideoMask, c.expect.VideoMask) << int(c.chl) << " lan " << c.lan;
    EXPECT_EQ(m.AudioMask, c.expect.AudioMask) << int(c.chl);
    EXPECT_EQ(m.ExtraMask, c.expect.ExtraMask) << int(c.chl);
    EXPECT_EQ(m.DspStream, c.expect.DspStream) << int(c.chl) << " lan " << c.lan;
    EXPECT_EQ(m.RecStream, c.expect.RecStream) << int(c.chl) << " lan " << c.lan;
  }
}
