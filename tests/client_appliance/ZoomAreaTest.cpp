// The zoom window's geometry: the frame's normalisation and the targets
// that follow it.
#include <gtest/gtest.h>

#include <cmath>

#include "ZoomArea.h"

namespace {

using vz::TZoomRect;

TEST(ZoomArea, FrameIsNormalisedAfterEveryMoveAndResize) {
  const struct {
    const char* what;
    TZoomRect in;
    TZoomRect out;
  } cases[] = {
      {"inside, on the grid", {16, 16, 80, 80}, {16, 16, 80, 80}},
      {"rounded down to the grid", {37, 21, 37 + 70, 21 + 50}, {32, 16, 32 + 64, 16 + 48}},
      {"too small grows to 32", {0, 0, 5, 3}, {0, 0, 32, 32}},
      {"left of and above the panel", {-40, -7, -40 + 48, -7 + 48}, {0, 0, 48, 48}},
      // Bottom-right corner: 176/96 on the grid, then pushed back to end at the edge.
      {"pushed back from the bottom-right corner", {190, 100, 254, 164}, {138, 57, 202, 121}},
      {"larger than the panel fits the panel", {0, 0, 400, 400}, {0, 0, 192, 112}},
  };
  for (const auto& c : cases) {
    const TZoomRect r = vz::NormaliseZoomFrame(c.in, vz::kZoomPanelWidth, vz::kZoomPanelHeight);
    EXPECT_EQ(r, c.out) << c.what << ": " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    EXPECT_GE(r.Left, 0) << c.what;
    EXPECT_LE(r.Right, vz::kZoomPanelWidth) << c.what;
    EXPECT_LE(r.Bottom, vz::kZoomPanelHeight) << c.what;
  }
}

TEST(ZoomArea, FrameTargetShowsThePictureBeneathIt) {
  EXPECT_EQ(vz::ZoomFrameTarget({0, 0, 202, 121}, {32, 16, 96, 80}), (TZoomRect{-34, -18, 168, 103}));
}

// The part under the frame fills the dialog, whatever the dialog's size.
TEST(ZoomArea, ViewTargetMapsTheFrameOntoTheDialog) {
  const TZoomRect panel{0, 0, 202, 121};
  const TZoomRect frame{32, 16, 96, 80};
  const TZoomRect dialog{0, 0, 704, 576};
  const TZoomRect t = vz::ZoomViewTarget(panel, frame, dialog);
  EXPECT_EQ(t, (TZoomRect{-352, -144, 1870, 945}));
  // The frame's corners land on the dialog's corners.
  const auto mapX = [&](int x) { return t.Left + (x - panel.Left) * t.Width() / panel.Width(); };
  const auto mapY = [&](int y) { return t.Top + (y - panel.Top) * t.Height() / panel.Height(); };
  EXPECT_NEAR(mapX(frame.Left), dialog.Left, 1);
  EXPECT_NEAR(mapX(frame.Right), dialog.Right, 1);
  EXPECT_NEAR(mapY(frame.Top), dialog.Top, 1);
  EXPECT_NEAR(mapY(frame.Bottom), dialog.Bottom, 1);
}

// Where the dialog is as large as the panel the mapping is the plain
// scaling by panel size / frame size.
TEST(ZoomArea, ViewTargetOfAPanelSizedDialogScalesByPanelOverFrame) {
  const TZoomRect panel{0, 0, 202, 121};
  const TZoomRect frame{48, 32, 112, 80};
  const double kx = 202.0 / 64, ky = 121.0 / 48;
  const TZoomRect t = vz::ZoomViewTarget(panel, frame, panel);
  EXPECT_EQ(t.Left, static_cast<int>(std::lround(-48 * kx)));
  EXPECT_EQ(t.Top, static_cast<int>(std::lround(-32 * ky)));
  EXPECT_EQ(t.Right, static_cast<int>(std::lround((202 - 112) * kx)) + 202);
  EXPECT_EQ(t.Bottom, static_cast<int>(std::lround((121 - 80) * ky)) + 121);
}

}  // namespace
