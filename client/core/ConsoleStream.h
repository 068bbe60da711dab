#pragma once
// Which of a device's two streams a placed channel receives, shows and
// records, and the masks it starts with. Pure decisions: the connection
// engine feeds them what it read from the pane grid and the record.
#include <cstdint>
#include <string_view>
#include <vector>

namespace vz {

// What the stream rule needs of one pane grid.
struct TGridView {
  int SplitNum = 16;
  uint32_t SelectedRecordId = 0;   // record bound to the selected pane; 0 none
  std::vector<int> PaneWidths;     // [position - 1]: right - left of panes 1..SplitNum
};

constexpr int kMainStream = 0;
constexpr int kSubStream = 1;

// The display stream (kMainStream / kSubStream) of the record `recordId`
// sitting on pane position `pane` of the grid.
// 1 pane: sub when the selected pane holds another record; 4: main unless
// forced to sub; 6, 8, 10: sub when forced or when this pane is narrower
// than the widest other pane; every other layout: sub.
int StreamRule(const TGridView& grid, uint32_t recordId, int pane, bool forcedSubStream);

// The LAN flag: the connect address, resolved to its first IPv4 address
// ("" when it did not resolve), is private and P2P is off.
bool LanFlag(std::string_view resolvedIPv4, bool usedP2P);

// The values a channel is started with.
struct TStartMasks {
  uint32_t VideoMask = 0;  // main-stream video of vzNet_Play
  uint32_t AudioMask = 0;
  uint32_t ExtraMask = 0;  // sub-stream video
  int32_t DspStream = kSubStream;
  int32_t RecStream = kSubStream;
};

// Outside the LAN the main stream is never asked for: video mask 0, the sub
// stream shown and recorded whatever the record's RecStreamType says.
// A channel number beyond the 32-bit masks gives empty masks.
TStartMasks StartMasks(bool isLan, uint8_t chl, bool activeAudio, int streamRule, int recStreamType);

// Bit chl of a 32-bit channel mask; 0 for a channel beyond it.
uint32_t ChannelBit(int chl);

}  // namespace vz
