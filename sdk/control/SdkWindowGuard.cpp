/*
 * Checks that an export may open an SDK window, and runs that window's modal loop once
 * SdkWindowAllowed has answered true.
 */
#include "SdkWindowGuard.h"

#include <QApplication>
#include <QDialog>
#include <QThread>

#include "LogWriter.h"

namespace vzsdk {

bool SdkWindowAllowed(const char* exportName) {
  const char* name = exportName != nullptr ? exportName : "SDK window";
  QCoreApplication* app = QCoreApplication::instance();
  // qobject_cast fails for a plain QCoreApplication or QGuiApplication, so those hosts also get
  // false.
  if (app == nullptr || qobject_cast<QApplication*>(app) == nullptr) {
    vz::WriteLogF("%s: no Qt Widgets application, no window shown", name);
    return false;
  }
  if (QThread::currentThread() != app->thread()) {
    vz::WriteLogF("%s: called off the GUI thread, no window shown", name);
    return false;
  }
  return true;
}

void RunModal(QDialog& dialog) { dialog.exec(); }

}  // namespace vzsdk
