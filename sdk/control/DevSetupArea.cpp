/*
 * Builds the black preview panel and converts the rectangle editor between panel coordinates and
 * main-stream picture pixels. Record values become an editor geometry through the scaling helpers
 * of the rules code, and the geometry becomes pixels again the same way, so the panel's fixed size
 * is the reference in both directions.
 */
#include "DevSetupArea.h"

#include <QPalette>
#include <QWidget>

#include "class_FDevSetup_Area.h"

namespace vzsdk {

namespace {
constexpr int kPanelW = 352;
constexpr int kPanelH = 240;
constexpr int kShrunk = 64;
}  // namespace

QWidget* MakePreviewPanel(QWidget* parent, const char* name) {
  auto* p = new QWidget(parent);
  p->setObjectName(QLatin1String(name));
  p->setFixedSize(kPanelW, kPanelH);
  // A palette, not a style sheet: a sheet would reach the editor inside.
  QPalette black = p->palette();
  black.setColor(QPalette::Window, Qt::black);
  p->setPalette(black);
  // Without auto-fill, the palette's Window colour would not be painted behind the editor.
  p->setAutoFillBackground(true);
  return p;
}

void PlaceArea(TFDevSetup_Area& area, bool fractional, const TAreaRect& pixels, float fl, float ft, float fr,
               float fb, int picW, int picH) {
  const QWidget* panel = area.parentWidget();
  const int pw = panel->width(), ph = panel->height();
  const TAreaRect r = fractional ? AreaFromFractions(fl, ft, fr, fb, pw, ph)
                                 : AreaFromPicture(pixels, pw, ph, picW, picH);
  // TAreaRect edges are exclusive while QRect's right and bottom are inclusive, hence the minus
  // one; AreaOnPicture adds the width back.
  area.Place(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)));
}

void ShowArea(TFDevSetup_Area& area, bool on) {
  const QWidget* panel = area.parentWidget();
  if (on) {
    QRect g = area.geometry();
    if (!panel->rect().contains(g)) g.moveTo(0, 0);
    if (g.width() >= panel->width()) g.setWidth(kShrunk);
    if (g.height() >= panel->height()) g.setHeight(kShrunk);
    area.Place(g);
  }
  area.setVisible(on);
}

TAreaRect AreaOnPicture(const TFDevSetup_Area& area, int picW, int picH) {
  const QWidget* panel = area.parentWidget();
  const QRect g = area.geometry();
  return AreaToPicture(TAreaRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, panel->width(),
                       panel->height(), picW, picH);
}

}  // namespace vzsdk
