/*
 * Shows a video player's picture in three native windows: the dialog, the fixed-size panel
 * PnlZoom, and the frame Area inside it. Each window is registered with vzNet as a display target
 * in FormShow and removed in RemoveTargets. Dragging or resizing Area goes through SetFrame, which
 * normalises the rectangle and then has UpdateTargets recompute all three display rectangles. The
 * panel stays anchored to the bottom-right corner by panelOffset_ and can be dragged through the
 * event filter. A 500 ms timer closes the dialog when PlayerOf no longer returns handle_.
 */
#include "ZoomDlg.h"

#include <QCloseEvent>
#include <algorithm>
#include <QFrame>
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>

namespace {

vzRect ToVz(const vz::TZoomRect& r) { return vzRect{r.Left, r.Top, r.Right, r.Bottom}; }
// The right and bottom edges here are exclusive, unlike QRect::right(). QRect(10,10,5,5) becomes
// Left 10, Right 15, and ToQ turns it back into width 5.
vz::TZoomRect FromQ(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect ToQ(const vz::TZoomRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

constexpr int kResizeGrip = 10;  // pixels from the frame's bottom-right corner that resize it

}  // namespace

TFZoomDlg_Area::TFZoomDlg_Area(TFZoomDlg* dlg, QWidget* panel) : QWidget(panel), dlg_(dlg) {
  setObjectName(QStringLiteral("Area"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  setCursor(Qt::SizeAllCursor);
  setMouseTracking(true);
}

void TFZoomDlg_Area::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  // The choice of move or resize is made once, at the press. For a 100x80 frame, a press at
  // (92,75) resizes and a press at (85,75) moves.
  drag_ = pos.x() >= width() - kResizeGrip && pos.y() >= height() - kResizeGrip ? TDrag::Resize : TDrag::Move;
  pressGlobal_ = event->globalPosition().toPoint();
  // Moves are measured from the press position and geometry, so small errors do not pile up during
  // the drag.
  pressGeometry_ = geometry();
  event->accept();
}

void TFZoomDlg_Area::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (drag_ == TDrag::None) {
    // While no drag is active, only the cursor shape follows the grip.
    const bool grip = pos.x() >= width() - kResizeGrip && pos.y() >= height() - kResizeGrip;
    setCursor(grip ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    return;
  }
  const QPoint delta = event->globalPosition().toPoint() - pressGlobal_;
  QRect r = pressGeometry_;
  if (drag_ == TDrag::Move)
    r.translate(delta);
  else
    r.setSize(r.size() + QSize(delta.x(), delta.y()));
  // SetFrame normalises the rectangle, so Area may end up different from r.
  dlg_->SetFrame(r);
  event->accept();
}

void TFZoomDlg_Area::mouseReleaseEvent(QMouseEvent* event) {
  // A release of any button ends the drag.
  drag_ = TDrag::None;
  event->accept();
}

TFZoomDlg::TFZoomDlg(vzNetHandle handle, const QString& caption, QWidget* parent)
    : QDialog(parent), handle_(handle) {
  setWindowTitle(caption);
  resize(704, 576);
  setMinimumSize(320, 240);
  // The player paints the whole client area: Qt must not.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);

  PnlZoom = new QFrame(this);
  PnlZoom->setObjectName(QStringLiteral("PnlZoom"));
  PnlZoom->setFrameShape(QFrame::Box);
  PnlZoom->setLineWidth(2);
  // The panel size is fixed, so only the panel's position changes with the dialog's size.
  PnlZoom->setFixedSize(vz::kZoomPanelWidth, vz::kZoomPanelHeight);
  PnlZoom->setAutoFillBackground(true);
  QPalette pp = PnlZoom->palette();
  pp.setColor(QPalette::Window, QColor(40, 40, 40));
  pp.setColor(QPalette::WindowText, QColor(200, 200, 200));
  PnlZoom->setPalette(pp);
  PnlZoom->setCursor(Qt::OpenHandCursor);
  PnlZoom->installEventFilter(this);

  Area = new TFZoomDlg_Area(this, PnlZoom);
  // This starting size is normalised by SetFrame when the dialog is shown.
  Area->setGeometry(0, 0, vz::kZoomFrameMinSize, vz::kZoomFrameMinSize);
  PlacePanel();

  auto* watch = new QTimer(this);
  watch->setInterval(500);
  connect(watch, &QTimer::timeout, this, [this] {
    if (!CheckPlayer()) close();
  });
  watch->start();
}

bool TFZoomDlg::CheckPlayer() {
  // The player counts as valid with no handle, with no PlayerOf hook, or while PlayerOf still
  // returns handle_.
  if (handle_ == nullptr || !PlayerOf || PlayerOf() == handle_) return true;
  handle_ = nullptr;  // freed or replaced: its targets went with it
  added_ = false;
  return false;
}

TFZoomDlg::~TFZoomDlg() { RemoveTargets(); }

vz::TZoomRect TFZoomDlg::Frame() const { return FromQ(Area->geometry()); }

void TFZoomDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// The three targets are native windows the player finds by their ids.
void TFZoomDlg::FormShow() {
  // added_ keeps a second show from registering the targets twice.
  if (added_) return;
  // winId() makes each widget a native window, so it has a handle the player can draw into.
  targets_[0].DspHandle = static_cast<uint64_t>(winId());
  targets_[1].DspHandle = static_cast<uint64_t>(PnlZoom->winId());
  targets_[2].DspHandle = static_cast<uint64_t>(Area->winId());
  for (vzDspInfo& t : targets_) t.Channel = 0;
  // The display rectangles are computed before the targets are registered.
  SetFrame(Area->geometry());
  added_ = true;
  if (handle_ != nullptr)
    for (vzDspInfo& t : targets_) vzNet_AddDspInfo(handle_, &t);
}

void TFZoomDlg::RemoveTargets() {
  // CheckPlayer clears handle_ and added_ when the player has changed, so nothing is removed from
  // a stale handle.
  if (!added_ || !CheckPlayer()) return;
  added_ = false;
  if (handle_ != nullptr)
    for (vzDspInfo& t : targets_) vzNet_DelDspInfo(handle_, &t);
}

void TFZoomDlg::closeEvent(QCloseEvent* event) {
  RemoveTargets();
  QDialog::closeEvent(event);
}

void TFZoomDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The panel is placed first because UpdateTargets reads the dialog's current size.
  PlacePanel();
  UpdateTargets();
}

// The panel stays anchored at the bottom-right corner, at the distance the
// operator dragged it to (kept inside the dialog).
void TFZoomDlg::PlacePanel() {
  // The offset is measured from the bottom-right corner and clamped so the panel stays inside the
  // dialog. If the dialog is 704 wide, the panel 200 wide and the offset 10, then x is 494.
  const int x = std::clamp(width() - PnlZoom->width() - panelOffset_.x(), 0, std::max(0, width() - PnlZoom->width()));
  const int y =
      std::clamp(height() - PnlZoom->height() - panelOffset_.y(), 0, std::max(0, height() - PnlZoom->height()));
  PnlZoom->move(x, y);
  // The offset is recomputed from the clamped position, so a later drag starts from where the
  // panel actually is.
  panelOffset_ = QPoint(width() - PnlZoom->width() - x, height() - PnlZoom->height() - y);
}

void TFZoomDlg::SetFrame(const QRect& rect) {
  const vz::TZoomRect r = vz::NormaliseZoomFrame(FromQ(rect), PnlZoom->width(), PnlZoom->height());
  Area->setGeometry(ToQ(r));
  UpdateTargets();
}

void TFZoomDlg::UpdateTargets() {
  const vz::TZoomRect panel = FromQ(PnlZoom->rect());
  const vz::TZoomRect frame = Frame();
  targets_[0].DspRect = ToVz(vz::ZoomViewTarget(panel, frame, FromQ(rect())));
  // The 2-pixel inset matches the panel's frame line width, so the picture sits inside the border.
  targets_[1].DspRect = ToVz(FromQ(PnlZoom->rect().adjusted(2, 2, -2, -2)));
  targets_[2].DspRect = ToVz(vz::ZoomFrameTarget(panel, frame));
}

// Dragging the panel anywhere outside the frame moves it.
bool TFZoomDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched != PnlZoom) return QDialog::eventFilter(watched, event);
  auto* me = static_cast<QMouseEvent*>(event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (me->button() != Qt::LeftButton) break;
      draggingPanel_ = true;
      dragStart_ = me->globalPosition().toPoint();
      dragOffsetStart_ = panelOffset_;
      // Returning true consumes the event, so the panel itself never handles the drag.
      return true;
    case QEvent::MouseMove:
      if (!draggingPanel_) break;
      // The offset counts back from the bottom-right corner, so moving the mouse right or down
      // makes it smaller.
      panelOffset_ = dragOffsetStart_ - (me->globalPosition().toPoint() - dragStart_);
      PlacePanel();
      UpdateTargets();
      return true;
    case QEvent::MouseButtonRelease:
      draggingPanel_ = false;
      // A release is consumed for any button and ends the panel drag.
      return true;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}
