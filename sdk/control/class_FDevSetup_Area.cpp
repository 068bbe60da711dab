/*
 * Keeps a rectangle editor inside its panel, with a display record on the player that draws the
 * panel's picture inside the editor so it lines up with the picture around it. Showing registers
 * the record; hiding and destruction remove it.
 */
#include "class_FDevSetup_Area.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <algorithm>

#include "class_IPlay.h"

namespace vzsdk {

TFDevSetup_Area::TFDevSetup_Area(QWidget* panel, vz::IPlay& player) : TFFileZoomDlg_Area(panel), player_(player) {
  setObjectName(QStringLiteral("FDevSetup_Area"));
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
  target_.DspHandle = static_cast<uint64_t>(Video()->winId());
  target_.Channel = 0;
  UpdateTarget();
  // live_ follows the player's answer; the label is raised above the video child so it stays
  // visible.
  live_ = player_.AddDspInfo(&target_);
  label_->raise();
}

void TFDevSetup_Area::UpdateTarget() {
  QWidget* panel = parentWidget();
  if (panel == nullptr) return;
  const QPoint at = pos() + QPoint(kInset, kInset);
  // The panel's origin is given in the inner widget's coordinates: an editor at 40,30 in a 320 x
  // 240 panel has its inner part at 42,32, so the rectangle runs from -42,-32 to 278,208.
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
  // setGeometry below raises move and resize events that call Fit again; fitting_ stops that
  // re-entry.
  if (panel == nullptr || fitting_) return;
  fitting_ = true;
  const int w = std::clamp(width(), kMinSide, std::max(kMinSide, panel->width()));
  const int h = std::clamp(height(), kMinSide, std::max(kMinSide, panel->height()));
  // For example, a 400 x 50 editor at 10,200 in a 320 x 240 panel becomes 320 x 50 at 0,190.
  const int x = std::clamp(pos().x(), 0, std::max(0, panel->width() - w));
  const int y = std::clamp(pos().y(), 0, std::max(0, panel->height() - h));
  setGeometry(x, y, w, h);
  fitting_ = false;
  UpdateTarget();
}

void TFDevSetup_Area::moveEvent(QMoveEvent* e) {
  TFFileZoomDlg_Area::moveEvent(e);
  Fit();
}

void TFDevSetup_Area::resizeEvent(QResizeEvent* e) {
  TFFileZoomDlg_Area::resizeEvent(e);
  Fit();
}

void TFDevSetup_Area::showEvent(QShowEvent* e) {
  TFFileZoomDlg_Area::showEvent(e);
  SetLive(true);
}

void TFDevSetup_Area::hideEvent(QHideEvent* e) {
  SetLive(false);
  TFFileZoomDlg_Area::hideEvent(e);
}

void TFDevSetup_Area::mouseReleaseEvent(QMouseEvent* e) {
  TFFileZoomDlg_Area::mouseReleaseEvent(e);
  // OnChange runs once per mouse release, after the base class has handled the release.
  if (OnChange) OnChange();
}

}  // namespace vzsdk
