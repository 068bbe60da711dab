/*
 * Reads an INI layout file and applies each section to the form or to the named child it matches:
 * widgets take geometry, visibility and caption, and timers take interval and running state.
 * ApplyLayoutFile walks the sections, resolves each name and hands the section to ApplyWidget or
 * ApplyTimer, which act only on keys that are present and drop out-of-range values.
 */
#include "AxLayoutFile.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "IniFile.h"

namespace vzsdk {

namespace {

constexpr int64_t kMaxPixels = 10000;

bool InRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

void ApplyWidget(const TIniFile& ini, const std::string& s, QWidget* w) {
  QRect g = w->geometry();
  // Missing keys default to the current geometry, so a section giving only Left keeps the rest.
  // The rectangle changes only when all four values lie in 0 ... 10000, so Width=20000 leaves the
  // whole geometry as it was.
  const int64_t left = ini.ReadInteger(s, "Left", g.x());
  const int64_t top = ini.ReadInteger(s, "Top", g.y());
  const int64_t width = ini.ReadInteger(s, "Width", g.width());
  const int64_t height = ini.ReadInteger(s, "Height", g.height());
  if (InRange(left, 0, kMaxPixels) && InRange(top, 0, kMaxPixels) && InRange(width, 0, kMaxPixels) &&
      InRange(height, 0, kMaxPixels)) {
    g = QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height));
    if (g != w->geometry()) w->setGeometry(g);
  }
  if (ini.ValueExists(s, "Visible")) w->setVisible(ini.ReadBool(s, "Visible", true));
  if (ini.ValueExists(s, "Caption")) {
    const QString caption = QString::fromStdString(ini.ReadString(s, "Caption", ""));
    // Widgets that are neither buttons nor labels take no caption.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(caption);
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(caption);
  }
}

void ApplyTimer(const TIniFile& ini, const std::string& s, QTimer* t) {
  const int64_t interval = ini.ReadInteger(s, "Interval", t->interval());
  if (InRange(interval, 10, 3600000)) t->setInterval(static_cast<int>(interval));
  if (ini.ValueExists(s, "Enabled")) {
    if (ini.ReadBool(s, "Enabled", false)) {
      t->start();
    } else {
      t->stop();
    }
  }
}

}  // namespace

int ApplyLayoutFile(QWidget* form, const QString& file) {
  if (form == nullptr || !QFileInfo::exists(file)) return 0;
  TIniFile ini;
  if (!ini.Load(file.toStdString())) return 0;
  int changed = 0;
  for (const std::string& s : ini.Sections()) {
    const QString name = QString::fromStdString(s);
    if (name.isEmpty()) continue;
    // A section named like the form applies to the form itself; otherwise a matching descendant is
    // used, and a matching object that is neither widget nor timer is skipped and not counted.
    QObject* target = form->objectName() == name ? form : form->findChild<QObject*>(name);
    if (auto* w = qobject_cast<QWidget*>(target)) {
      ApplyWidget(ini, s, w);
      ++changed;
    } else if (auto* t = qobject_cast<QTimer*>(target)) {
      ApplyTimer(ini, s, t);
      ++changed;
    }
  }
  return changed;
}

}  // namespace vzsdk
