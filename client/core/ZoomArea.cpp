/*
 * Widget-free geometry for the zoom window. NormaliseZoomFrame snaps the selection frame to the
 * 16-pixel grid and keeps it inside the panel. The frame's target and the zoomed view's target are
 * then derived from that frame and the panel's client rectangle.
 */
#include "ZoomArea.h"

#include <algorithm>
#include <cmath>

namespace vz {
namespace {

// Rounds toward minus infinity, not toward zero, so negative values also land on the grid: 37
// gives 32, -5 gives -16.
int32_t FloorStep(int32_t v) {
  return v >= 0 ? v / kZoomFrameStep * kZoomFrameStep : -((-v + kZoomFrameStep - 1) / kZoomFrameStep) * kZoomFrameStep;
}

// Clamps first and then floors, so the result is a multiple of 16 between 32 and the limit: 45
// gives 32, and 400 against a limit of 352 gives 352.
int32_t FitSize(int32_t size, int32_t maxSize, int32_t panelSize) {
  size = std::clamp(size, kZoomFrameMinSize, maxSize);
  size = FloorStep(size);
  // Never larger than the panel (when the panel can hold the minimum).
  const int32_t fit = FloorStep(panelSize);
  // With a panel narrower than 32, fit stays below the minimum and the size is not cut to the
  // panel.
  if (fit >= kZoomFrameMinSize && size > fit) size = fit;
  return size;
}

int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

int32_t MapEdge(int32_t x, int32_t frameStart, int32_t frameSize, int32_t clientStart, int32_t clientSize) {
  return clientStart + Round(static_cast<double>(x - frameStart) * clientSize / frameSize);
}

}  // namespace

TZoomRect NormaliseZoomFrame(TZoomRect frame, int32_t panelWidth, int32_t panelHeight) {
  const int32_t width = FitSize(frame.Width(), kZoomFrameMaxWidth, panelWidth);
  const int32_t height = FitSize(frame.Height(), kZoomFrameMaxHeight, panelHeight);
  int32_t left = FloorStep(std::max(frame.Left, 0));
  int32_t top = FloorStep(std::max(frame.Top, 0));
  // This shift is applied after the grid snap, so left may leave the grid. For a panel 202 wide,
  // frame width 200 fits to 192, and left 40 becomes 202 - 192 = 10.
  if (left + width > panelWidth) left = std::max(panelWidth - width, 0);
  if (top + height > panelHeight) top = std::max(panelHeight - height, 0);
  return {left, top, left + width, top + height};
}

TZoomRect ZoomFrameTarget(const TZoomRect& panelClient, const TZoomRect& frame) {
  const int32_t dx = frame.Left + 2;
  const int32_t dy = frame.Top + 2;
  return {panelClient.Left - dx, panelClient.Top - dy, panelClient.Right - dx, panelClient.Bottom - dy};
}

TZoomRect ZoomViewTarget(const TZoomRect& panelClient, const TZoomRect& frame, const TZoomRect& dialogClient) {
  // An empty frame would divide by zero in MapEdge, so the view simply fills the dialog.
  if (frame.Width() <= 0 || frame.Height() <= 0) return dialogClient;
  const int32_t cw = dialogClient.Width();
  const int32_t ch = dialogClient.Height();
  return {MapEdge(panelClient.Left, frame.Left, frame.Width(), dialogClient.Left, cw),
          MapEdge(panelClient.Top, frame.Top, frame.Height(), dialogClient.Top, ch),
          MapEdge(panelClient.Right, frame.Left, frame.Width(), dialogClient.Left, cw),
          MapEdge(panelClient.Bottom, frame.Top, frame.Height(), dialogClient.Top, ch)};
}

}  // namespace vz
