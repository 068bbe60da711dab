#pragma once
// TFFileZoomDlg_Area: the zoom window's selection, a small borderless window
// inside the overview panel that the user drags (press inside) and resizes
// (press near the bottom-right corner). Its inner part shows the panel's
// picture again, so the selection looks like a frame laid on the panel.
// After every move or resize it calls OnMoved; the zoom window snaps it and
// recomputes the targets. GUI thread only.
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

namespace vzsdk {

class TFFileZoomDlg_Area : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFrame = 2;

  explicit TFFileZoomDlg_Area(QWidget* panel);

  // The inner widget the picture is drawn into.
  QWidget* Video() const { return video_; }
  std::function<void()> OnMoved;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* video_;
  QPoint pressAt_;   // in the panel's coordinates
  QRect startGeom_;  // geometry when the button went down
  bool moving_ = false;
  bool sizing_ = false;
};

}  // namespace vzsdk
