#pragma once
// TFDevSetup_Area: the rectangle editor of the motion and privacy pages. A
// borderless child of the page's preview panel, framed in yellow, with a
// label "1" in its corner; it drags and resizes as the file zoom window's
// selection does (pressing inside drags, near the bottom-right corner
// resizes). Its inner part (inset by 2 pixels) is a display target of its
// own showing the panel's picture shifted by the editor's position, so the
// live picture goes on inside it. After every move or resize it is made at
// least 32 x 32, moved back inside the panel, its target updated, and
// OnChange runs. GUI thread only.
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

#include "DspInfo.h"
#include "class_FFileZoomDlg_Area.h"

class QLabel;

namespace vz {
class IPlay;
}

namespace vzsdk {

class TFDevSetup_Area : public TFFileZoomDlg_Area {
  Q_OBJECT

 public:
  static constexpr int kInset = kFrame;
  static constexpr int kMinSide = 32;

  TFDevSetup_Area(QWidget* panel, vz::IPlay& player);
  ~TFDevSetup_Area() override;

  std::function<void()> OnChange;
  // Places the editor (panel coordinates), then keeps it in the panel.
  void Place(const QRect& r);
  // Starts or stops drawing the live picture inside.
  void SetLive(bool on);
  bool Live() const { return live_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // The live picture runs while the editor is visible.
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void Fit();
  void UpdateTarget();

  vz::IPlay& player_;
  QLabel* label_;
  vz::TDspInfo target_{};  // GUI thread; re-registered when it moves
  bool live_ = false;
  bool fitting_ = false;
};

}  // namespace vzsdk
