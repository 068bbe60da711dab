/*
 * Decides which of a device's two streams a placed channel shows, whether its connection counts as
 * LAN, and the masks it starts with. Pane widths are read through WidthOf, which treats any
 * position outside PaneWidths as width 0.
 */
#include "ConsoleStream.h"

#include <algorithm>

#include "NetUtils.h"

namespace vz {

namespace {

int WidthOf(const TGridView& grid, int pane) {
  if (pane < 1 || pane > static_cast<int>(grid.PaneWidths.size())) return 0;
  return grid.PaneWidths[static_cast<size_t>(pane - 1)];
}

// Narrower than the widest other pane of the grid's layout.
bool NarrowerThanWidest(const TGridView& grid, int pane) {
  const int own = WidthOf(grid, pane);
  // Only positions present in both the layout and the widths vector are compared. For example,
  // with widths {400, 200, 200}, pane 2 is narrower and gets sub, while pane 1 gets main.
  const int count = std::min(grid.SplitNum, static_cast<int>(grid.PaneWidths.size()));
  for (int p = 1; p <= count; ++p) {
    if (p != pane && WidthOf(grid, p) > own) return true;
  }
  return false;
}

}  // namespace

int StreamRule(const TGridView& grid, uint32_t recordId, int pane, bool forcedSubStream) {
  switch (grid.SplitNum) {
    case 1:
      // In a single-pane layout, main is used when nothing is selected or when the selected record
      // is this one.
      return grid.SelectedRecordId != 0 && grid.SelectedRecordId != recordId ? kSubStream : kMainStream;
    case 4:
      return forcedSubStream ? kSubStream : kMainStream;
    case 6:
    case 8:
    case 10:
      if (forcedSubStream) return kSubStream;
      return NarrowerThanWidest(grid, pane) ? kSubStream : kMainStream;
    default:
      return kSubStream;
  }
}

bool LanFlag(std::string_view resolvedIPv4, bool usedP2P) {
  // P2P, or an address that did not resolve, never counts as LAN, whatever IsLanIP would say.
  return !usedP2P && !resolvedIPv4.empty() && IsLanIP(resolvedIPv4);
}

// The range check avoids a shift by 32 or more, which is undefined for a 32-bit value.
uint32_t ChannelBit(int chl) { return chl >= 0 && chl < 32 ? (uint32_t{1} << chl) : 0; }

TStartMasks StartMasks(bool isLan, uint8_t chl, bool activeAudio, int streamRule, int recStreamType) {
  TStartMasks m;
  const uint32_t bit = ChannelBit(chl);
  m.ExtraMask = bit;
  m.AudioMask = activeAudio ? bit : 0;
  if (isLan) {
    m.VideoMask = bit;
    // Any value other than kMainStream maps to the sub stream.
    m.DspStream = streamRule == kMainStream ? kMainStream : kSubStream;
    m.RecStream = recStreamType == kMainStream ? kMainStream : kSubStream;
  } else {
    m.VideoMask = 0;
    m.DspStream = kSubStream;
    m.RecStream = kSubStream;
  }
  return m;
}

}  // namespace vz
