/*
 * Builds a 16-pixel image list, owned by the given parent, with three pictures added in slot order
 * 1, 2, 3. Each picture is painted with antialiasing onto its own transparent, premultiplied ARGB
 * image by a painter that lives only for that slot.
 */
#include "PaneStateIcons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "ImageList.h"

TImageList* MakePaneStateImages(QObject* parent) {
  constexpr int kSize = 16;
  auto* list = new TImageList(kSize, kSize, parent);
  for (int slot = 1; slot <= 3; ++slot) {
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (slot == 1) {
      p.setPen(QPen(QColor(0xff, 0xff, 0xff, 0xc0), 1));
      p.setBrush(QColor(0xe5, 0x30, 0x30));
      p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    } else if (slot == 2) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x4c, 0xc3, 0x6a));
      p.drawRoundedRect(QRectF(5.5, 1.5, 5, 8), 2.5, 2.5);
      p.setPen(QPen(QColor(0x4c, 0xc3, 0x6a), 1.4));
      p.setBrush(Qt::NoBrush);
      // Angles count in sixteenths of a degree. Starting at 180 degrees and sweeping 180
      // counterclockwise draws the lower half, the curve under the microphone body.
      p.drawArc(QRectF(3.5, 4.5, 9, 8), 180 * 16, 180 * 16);
      p.drawLine(QPointF(8, 12.5), QPointF(8, 15));
    } else {
      QPainterPath tri;
      tri.moveTo(8, 1);
      tri.lineTo(15.2, 14.5);
      tri.lineTo(0.8, 14.5);
      tri.closeSubpath();
      p.setPen(QPen(QColor(0x60, 0x10, 0x00), 1));
      p.setBrush(QColor(0xff, 0xa8, 0x1a));
      p.drawPath(tri);
      p.setPen(QPen(QColor(0x30, 0x10, 0x00), 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(8, 5.5), QPointF(8, 9.5));
      p.drawPoint(QPointF(8, 12.2));
    }
    // The painter ends before the image is handed to the list, so the list receives a finished
    // picture.
    p.end();
    list->Add(img);
  }
  return list;
}
