#pragma once
// The geometry of the digital zoom window, without widgets: the selection
// frame inside the overview panel and the three display targets of the
// zoomed player (the dialog's client area, the panel, the frame).
//
// Rectangles are left/top/right/bottom with right and bottom exclusive, in
// the coordinates of the widget named beside each function.
#include <cstdint>

namespace vz {

struct TZoomRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool operator==(const TZoomRect&) const = default;
};

// The frame's size limits while it is being resized.
inline constexpr int32_t kZoomFrameMinSize = 32;
inline constexpr int32_t kZoomFrameMaxWidth = 352;
inline constexpr int32_t kZoomFrameMaxHeight = 288;
inline constexpr int32_t kZoomFrameStep = 16;
inline constexpr int32_t kZoomPanelWidth = 202;
inline constexpr int32_t kZoomPanelHeight = 121;

// The frame (panel coordinates) after a move or resize: at least 32 x 32,
// not left of or above the panel, left, top, width and height rounded down
// to multiples of 16, then pushed back inside the panel (panelWidth x
// panelHeight) when it sticks out. A frame wider than the panel is cut to
// the widest multiple of 16 that fits, so the zoom factor never drops
// below one.
TZoomRect NormaliseZoomFrame(TZoomRect frame, int32_t panelWidth, int32_t panelHeight);

// The frame's own target (frame coordinates): the panel's client rectangle
// shifted by -(frame left + 2, frame top + 2), so that the frame shows the
// part of the picture that lies beneath it.
TZoomRect ZoomFrameTarget(const TZoomRect& panelClient, const TZoomRect& frame);

// The zoomed view (dialog coordinates): the picture laid out so that the
// part under the frame fills the dialog's client rectangle. Each panel edge
// is mapped through x -> C.left + (x - F.left) * C.width / F.width (and the
// same vertically), rounded to the nearest integer.
TZoomRect ZoomViewTarget(const TZoomRect& panelClient, const TZoomRect& frame, const TZoomRect& dialogClient);

}  // namespace vz
