#include "class_FDevSetup_Area.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <algorithm>

#include "class_IPlay.h"

namespace vzsdk {

namespace {
constexpr int kGrip = 10;
}

TFDevSetup_Area::TFDevSetup_Area(QWidget* panel, vz::IPlay& player) : QWidget(panel), player_(player) {
  setObjectName(QStringLiteral("FDevSetup_Area"));
  // The frame is drawn in the label's yellow: on a live picture a black
  // frame cannot be told from the scene.
  QPalette frame = palette();
  frame.setColor(QPalette::Window, QColor(0xff, 0xd4, 0x00));
  setPalette(frame);
  setAutoFillBackground(true);
  setCursor(Qt::SizeAllCursor);
  video_ = new QWidget(this);
  video_->setObjectName(QStringLiteral("AreaVideo"));
  video_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_ = new QLabel(QStringLiteral("1"), this);
  label_->setObjectName(QStringLiteral("AreaLabel"));
  label_->setStyleSheet(QStringLiteral("color: #ffd400; background: transparent; font-weight: bold;"));
  label_->move(3, 1);
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(96, 72);
}

TFDevSetup_Area::~TFDevSetup_Area() { SetLive(false); }

void TFDevSetup_Area::SetLive(bool on) {
  if (on == live_) return;
  if (!on) {
    player_.DelDspInfo(&target_);
    live_ = false;
    return;
  }
  target_.DspHandle = static_cast<uint64_t>(video_->winId());
  target_.Channel = 0;
  UpdateTarget();
  live_ = player_.AddDspInfo(&target_);
  label_->raise();
}

void TFDevSetup_Area::UpdateTarget() {
  QWidget* panel = parentWidget();
  if (panel == nullptr) return;
  const QPoint at = pos() + QPoint(kInset, kInset);
  const vz::TDspRect r{-at.x(), -at.y(), panel->width() - at.x(), panel->height() - at.y()};
  if (live_) {
    // The renderer reads the record under the player's list lock: take it
    // off, change it, put it back.
    player_.DelDspInfo(&target_);
    target_.DspRect = r;
    player_.AddDspInfo(&target_);
  } else {
    target_.DspRect = r;
  }
}

void TFDevSetup_Area::Place(const QRect& r) {
  setGeometry(r);
  Fit();
}

void TFDevSetup_Area::Fit() {
  QWidget* panel = parentWidget();
  if (panel == nullptr || fitting_) return;
  fitting_ = true;
  const int w = std::clamp(width(), kMinSide, std::max(kMinSide, panel->width()));
  const int h = std::clamp(height(), kMinSide, std::max(kMinSide, panel->height()));
  const int x = std::clamp(pos().x(), 0, std::max(0, panel->width() - w));
  const int y = std::clamp(pos().y(), 0, std::max(0, panel->height() - h));
  setGeometry(x, y, w, h);
  fitting_ = false;
  video_->setGeometry(kInset, kInset, std::max(0, w - 2 * kInset), std::max(0, h - 2 * kInset));
  UpdateTarget();
}

void TFDevSetup_Area::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  Fit();
}

void TFDevSetup_Area::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Fit();
}

void TFDevSetup_Area::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  SetLive(true);
}

void TFDevSetup_Area::hideEvent(QHideEvent* e) {
  SetLive(false);
  QWidget::hideEvent(e);
}

void TFDevSetup_Area::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressAt_ = mapToParent(e->position().toPoint());
  startGeom_ = geometry();
  const QPoint p = e->position().toPoint();
  sizing_ = p.x() >= width() - kGrip && p.y() >= height() - kGrip;
  moving_ = !sizing_;
}

void TFDevSetup_Area::mouseMoveEvent(QMouseEvent* e) {
  if (!moving_ && !sizing_) return;
  const QPoint d = mapToParent(e->position().toPoint()) - pressAt_;
  if (moving_) {
    move(startGeom_.topLeft() + d);
  } else {
    resize(startGeom_.width() + d.x(), startGeom_.height() + d.y());
  }
}

void TFDevSetup_Area::mouseReleaseEvent(QMouseEvent*) {
  if ((moving_ || sizing_) && OnChange) OnChange();
  moving_ = sizing_ = false;
}

}  // namespace vzsdk
