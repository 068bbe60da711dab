/*
 * Shows a file player's picture three ways: whole in a small panel near the bottom-right corner,
 * continued inside the selection window, and the selected part enlarged over the client area.
 * Three display records are registered when the handle is non-null. Recompute refreshes all three
 * rectangles whenever the selection or the dialog size changes.
 */
#include "class_FFileZoomDlg.h"

#include <QFrame>
#include <QResizeEvent>

#include "LangForm.h"
#include "PlayFileLogic.h"
#include "SdkLang.h"
#include "class_FFileZoomDlg_Area.h"

namespace vzsdk {

namespace {

// Width and height become right and bottom edges: QRect(10,20,100,50) gives 10,20,110,70, one past
// QRect::right() and bottom().
vzRect ToRect(const QRect& r) { return vzRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

TFFileZoomDlg::TFFileZoomDlg(vzFileHandle player, QWidget* parent) : QDialog(parent), player_(player) {
  setObjectName(QStringLiteral("FFileZoomDlg"));
  setWindowTitle(QStringLiteral("电子放大"));
  resize(720, 540);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  PnlZoom = new QFrame(this);
  PnlZoom->setObjectName(QStringLiteral("PnlZoom"));
  PnlZoom->setFixedSize(kPanelWidth, kPanelHeight);
  QPalette panel = PnlZoom->palette();
  panel.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  PnlZoom->setPalette(panel);
  PnlZoom->setAutoFillBackground(true);
  Area = new TFFileZoomDlg_Area(PnlZoom);
  Area->setGeometry(0, 0, 64, 64);
  Area->OnMoved = [this] { AreaMoved(); };
  new TLangForm(this, &SdkLangMgr());

  client_.DspHandle = static_cast<uint64_t>(winId());
  panel_.DspHandle = static_cast<uint64_t>(PnlZoom->winId());
  area_.DspHandle = static_cast<uint64_t>(Area->Video()->winId());
  Recompute();
  // Recompute runs before registering, so each record carries its rectangle when it is added; a
  // null handle registers nothing.
  if (player_ != nullptr) {
    vzFile_AddDspInfo(player_, &client_);
    vzFile_AddDspInfo(player_, &panel_);
    vzFile_AddDspInfo(player_, &area_);
    registered_ = true;
  }
}

TFFileZoomDlg::~TFFileZoomDlg() { RemoveTargets(); }

void TFFileZoomDlg::RemoveTargets() {
  // registered_ makes this run once, whether done or the destructor comes first.
  if (!registered_) return;
  registered_ = false;
  vzFile_DelDspInfo(player_, &client_);
  vzFile_DelDspInfo(player_, &panel_);
  vzFile_DelDspInfo(player_, &area_);
}

void TFFileZoomDlg::done(int r) {
  RemoveTargets();
  QDialog::done(r);
}

QRect TFFileZoomDlg::Selection() const { return Area->geometry(); }

void TFFileZoomDlg::SetSelection(const QRect& selection) {
  Area->setGeometry(selection);
  AreaMoved();
}

void TFFileZoomDlg::AreaMoved() {
  const QRect snapped = SnapZoomSelection(Area->geometry(), PnlZoom->size());
  // The geometry is set only when snapping changed it.
  if (snapped != Area->geometry()) Area->setGeometry(snapped);
  Recompute();
}

void TFFileZoomDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // The panel keeps a 4 pixel gap to the right and bottom edges.
  PnlZoom->move(width() - kPanelWidth - 4, height() - kPanelHeight - 4);
  Recompute();
}

void TFFileZoomDlg::Recompute() {
  const QSize panel = PnlZoom->size();
  const QRect picture(kPanelInset, kPanelInset, panel.width() - 2 * kPanelInset, panel.height() - 2 * kPanelInset);
  panel_.DspRect = ToRect(picture);
  // The selection window's inner part shows the panel's picture in its own
  // coordinates, so it looks like the panel behind it.
  const QPoint innerAt = Area->geometry().topLeft() + Area->Video()->geometry().topLeft();
  area_.DspRect = ToRect(picture.translated(-innerAt));
  // The selected part of the panel's picture fills the client area.
  const QRect sel = Area->geometry().translated(-picture.topLeft());
  client_.DspRect = ToRect(ZoomClientTarget(picture.size(), sel, rect()));
}

}  // namespace vzsdk
