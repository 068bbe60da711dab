/*
 * Draws the on/off image of a boolean column into a transparent 16x16 pixmap, so no image file is
 * needed.
 */
#include "DlgIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vz {

QIcon BoolIcon(bool on) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(on ? QColor(0x2e, 0x7d, 0x32) : QColor(0x90, 0x90, 0x90), 1.2));
  p.setBrush(on ? QColor(0x43, 0xa0, 0x47) : QColor(Qt::white));
  // The 13-pixel box starts at a half-pixel offset, so its 1.2-pixel outline stays inside the
  // 16-pixel image.
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
  if (on) {
    QPainterPath tick;
    tick.moveTo(4.2, 8.2);
    tick.lineTo(7.0, 11.0);
    tick.lineTo(12.0, 5.0);
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  }
  return QIcon(pm);
}

}  // namespace vz
