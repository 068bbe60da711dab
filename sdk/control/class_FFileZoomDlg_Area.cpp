/*
 * Builds the zoom selection as a yellow-filled window with a black inner widget inset by kFrame on
 * every side, and turns left-button drags into moves or corner resizes of it. A press records the
 * pointer in panel coordinates and the starting geometry. Each move applies the offset from that
 * press to the starting geometry, so small steps do not add up, and then calls OnMoved. Release
 * calls OnMoved once more and ends the drag.
 */
#include "class_FFileZoomDlg_Area.h"

#include <QMouseEvent>
#include <QPalette>

namespace vzsdk {

namespace {
// Side of the bottom-right square where a press resizes instead of moving. On a 64 x 48 selection,
// a press at x >= 54 and y >= 38 resizes.
constexpr int kGrip = 10;
}

TFFileZoomDlg_Area::TFFileZoomDlg_Area(QWidget* panel) : QWidget(panel) {
  setObjectName(QStringLiteral("FFileZoomDlg_Area"));
  QPalette frame = palette();
  frame.setColor(QPalette::Window, QColor(0xff, 0xd4, 0x00));
  setPalette(frame);
  setAutoFillBackground(true);
  setCursor(Qt::SizeAllCursor);
  video_ = new QWidget(this);
  video_->setObjectName(QStringLiteral("AreaVideo"));
  // Presses over the inner widget reach this window, so the whole selection can be grabbed.
  video_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette black = video_->palette();
  black.setColor(QPalette::Window, Qt::black);
  video_->setPalette(black);
  video_->setAutoFillBackground(true);
}

void TFFileZoomDlg_Area::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The inner widget stays kFrame pixels inside each edge. On a 3-pixel-wide selection the width
  // would be -1 and is clamped to 0.
  video_->setGeometry(kFrame, kFrame, std::max(0, width() - 2 * kFrame), std::max(0, height() - 2 * kFrame));
}

void TFFileZoomDlg_Area::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The press point is kept in parent coordinates because this window moves under the pointer
  // during the drag.
  pressAt_ = mapToParent(e->position().toPoint());
  startGeom_ = geometry();
  const QPoint p = e->position().toPoint();
  sizing_ = p.x() >= width() - kGrip && p.y() >= height() - kGrip;
  moving_ = !sizing_;
}

void TFFileZoomDlg_Area::mouseMoveEvent(QMouseEvent* e) {
  if (!moving_ && !sizing_) return;
  const QPoint d = mapToParent(e->position().toPoint()) - pressAt_;
  if (moving_) {
    move(startGeom_.topLeft() + d);
  } else {
    resize(startGeom_.width() + d.x(), startGeom_.height() + d.y());
  }
  if (OnMoved) OnMoved();
}

void TFFileZoomDlg_Area::mouseReleaseEvent(QMouseEvent* e) {
  (void)e;
  if ((moving_ || sizing_) && OnMoved) OnMoved();
  moving_ = sizing_ = false;
}

}  // namespace vzsdk
