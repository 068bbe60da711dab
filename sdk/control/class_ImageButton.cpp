/*
 * Paints the picture button: PicDown while pressed or checked if that picture is set, otherwise
 * PicDefault stretched over the widget, with the caption centred on top. With no picture, the
 * standard push-button painting is used.
 */
#include "class_ImageButton.h"

#include <QPainter>

namespace vzsdk {

TImageButton::TImageButton(const QString& name, const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setObjectName(name);
  setFocusPolicy(Qt::NoFocus);
}

void TImageButton::paintEvent(QPaintEvent* event) {
  const bool down = isDown() || isChecked();
  const QImage& pic = down && !PicDown.isNull() ? PicDown : PicDefault;
  if (pic.isNull()) {
    QPushButton::paintEvent(event);
    return;
  }
  QPainter p(this);
  p.drawImage(rect(), pic);
  p.setPen(isEnabled() ? FontColor : FontColor.darker(160));
  // The caption shifts one pixel down and right while pressed.
  p.drawText(rect().translated(down ? 1 : 0, down ? 1 : 0), Qt::AlignCenter, text());
}

}  // namespace vzsdk
