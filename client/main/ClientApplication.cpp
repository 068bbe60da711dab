#include "ClientApplication.h"

#include <exception>

#include "LogWriter.h"

bool TClientApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    vz::WriteLogF("Exception discarded by the event loop: %s", e.what());
  } catch (...) {
    vz::WriteLog("Exception discarded by the event loop");
  }
  return false;
}
