/*
 * Paints the level meter from the values kept by SetValues; each call replaces the old values and
 * schedules a repaint.
 */
#include "DevSetupMeter.h"

#include <QPainter>
#include <QPolygon>

#include "DevSetupRules.h"

namespace vzsdk {

TDevSetupMeter::TDevSetupMeter(const char* name, QWidget* parent) : QWidget(parent) {
  setObjectName(QLatin1String(name));
  setFixedSize(3 * kMeterValues + 4, 64);
}

void TDevSetupMeter::SetValues(int redLevel, std::vector<int> values) {
  red_ = redLevel;
  if (values.size() > static_cast<std::size_t>(kMeterValues)) {
    // Only the newest kMeterValues are kept: with 75 values, the 15 oldest at the front are
    // dropped.
    values.erase(values.begin(), values.end() - kMeterValues);
  }
  values_ = std::move(values);
  update();
}

void TDevSetupMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(Qt::black);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const int h = height();
  p.setPen(Qt::red);
  const int ry = MeterY(red_, h);
  p.drawLine(1, ry, width() - 2, ry);
  QPolygon line;
  // Points are 3 pixels apart, which matches the three pixels per value in the constructor's
  // width.
  for (std::size_t i = 0; i < values_.size(); ++i) line << QPoint(3 * static_cast<int>(i), MeterY(values_[i], h));
  p.setPen(QColor(0, 160, 0));
  p.drawPolyline(line);
}

}  // namespace vzsdk
