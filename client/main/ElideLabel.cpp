#include "ElideLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

TElideLabel::TElideLabel(QWidget* parent) : QLabel(parent) {
  // A long text never widens the window: the layout decides the width.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

bool TElideLabel::IsElided() const { return fontMetrics().horizontalAdvance(text()) > contentsRect().width(); }

void TElideLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(r, static_cast<int>(alignment() | Qt::TextSingleLine), shown);
}

bool TElideLabel::event(QEvent* event) {
  // The tool tip follows the text: the whole text, only when it is cut.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (IsElided()) {
      QToolTip::showText(help->globalPos(), text(), this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QLabel::event(event);
}
