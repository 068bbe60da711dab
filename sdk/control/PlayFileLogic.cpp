/*
 * Implements the player's window-free rules declared in the header. They are all stateless
 * functions of their arguments, built on integer arithmetic, Qt string handling and file checks.
 * The zoom pair is meant to be used in order: SnapZoomSelection produces the selection, and
 * ZoomClientTarget then maps that selection onto the zoom window.
 */
#include "PlayFileLogic.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace vzsdk {

int PanesForFiles(int n) {
  if (n <= 1) return 1;
  if (n == 2) return 2;
  if (n <= 4) return 4;
  if (n <= 9) return 9;
  return 16;
}

int NextFastSpeed(int current) {
  // The range is checked but the value is not, so 16 gives 32, 32 wraps to 2, 0 gives 2, and an
  // odd value such as 5 gives 10.
  if (current < kFirstFastSpeed || current >= kLastFastSpeed) return kFirstFastSpeed;
  return current * 2;
}

bool IsRecFileName(const QString& name) { return name.toLower().endsWith(QLatin1String(".av")); }

QStringList RecFileNames(const QStringList& names) {
  QStringList out;
  for (const QString& n : names) {
    if (IsRecFileName(n)) out << n;
  }
  return out;
}

QStringList SplitFileNames(const QString& text) {
  // The expression is static so it is compiled once. "\r\n" comes first in the alternation so that
  // CR LF counts as one break.
  static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\n|\r"));
  QStringList out;
  for (const QString& line : text.split(kLineBreak)) {
    if (!line.isEmpty()) out << line;
  }
  return out;
}

QString RestrictedPath(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Only a letter followed by a colon at the start is treated as a drive: "C:/x" becomes "/C/x".
  // Other paths keep only the slash replacement.
  if (p.size() >= 2 && p[1] == QLatin1Char(':') && p[0].isLetter()) {
    p = QLatin1Char('/') + p[0] + p.mid(2);
  }
  return p;
}

std::optional<QString> CommandLineRecFile(const QStringList& arguments) {
  if (arguments.size() < 2) return std::nullopt;
  const QString& name = arguments[1];
  if (!IsRecFileName(name)) return std::nullopt;
  const QFileInfo info(name);
  if (!info.exists() || !info.isFile()) return std::nullopt;
  return name;
}

bool InSeekDeadZone(qint64 pos, qint64 lastReported, qint64 max) {
  if (max <= 0) return true;
  // Integer division: a max of 250 gives a zone of 2, and any max below 100 gives 0, so only the
  // exact last position counts.
  const qint64 zone = max / 100;
  return pos >= lastReported - zone && pos <= lastReported + zone;
}

int MarkerLeft(int barLeft, qint64 pos, qint64 max, int barWidth) {
  if (max <= 0) return barLeft;
  return barLeft + static_cast<int>(std::lround(static_cast<double>(pos) / static_cast<double>(max) * barWidth));
}

QRect SnapZoomSelection(const QRect& selection, const QSize& panel) {
  constexpr int kMin = 32;
  constexpr int kGrid = 16;
  // This rounds toward negative infinity, so 20 becomes 16 and -5 becomes -16.
  auto down = [](int v) { return v >= 0 ? v / kGrid * kGrid : -((-v + kGrid - 1) / kGrid * kGrid); };
  const int maxW = std::max(kMin, panel.width() / kGrid * kGrid);
  const int maxH = std::max(kMin, panel.height() / kGrid * kGrid);
  const int w = std::clamp(down(std::max(kMin, selection.width())), kMin, maxW);
  const int h = std::clamp(down(std::max(kMin, selection.height())), kMin, maxH);
  int x = down(selection.x());
  int y = down(selection.y());
  // When the panel is narrower than w, panel.width() - w is negative and the outer max pins x to
  // 0.
  x = std::max(0, std::min(x, panel.width() - w));
  y = std::max(0, std::min(y, panel.height() - h));
  return QRect(x, y, w, h);
}

QRect ZoomClientTarget(const QSize& panel, const QRect& selection, const QRect& client) {
  if (selection.width() <= 0 || selection.height() <= 0) return client;
  const double sx = static_cast<double>(client.width()) / selection.width();
  const double sy = static_cast<double>(client.height()) / selection.height();
  // Example: client (0,0,640x480) and selection (100,50,320x240) give sx = 2, so left = -200 and
  // top = -100.
  const int left = client.left() - static_cast<int>(std::lround(selection.left() * sx));
  const int top = client.top() - static_cast<int>(std::lround(selection.top() * sy));
  const int right = client.left() + static_cast<int>(std::lround((panel.width() - selection.left()) * sx));
  const int bottom = client.top() + static_cast<int>(std::lround((panel.height() - selection.top()) * sy));
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace vzsdk
