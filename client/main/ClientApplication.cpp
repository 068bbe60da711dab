/*
 * Catches exceptions at the event loop's entry point and logs them instead of letting them unwind
 * through Qt.
 */
#include "ClientApplication.h"

#include <exception>

#include "LogWriter.h"

bool TClientApplication::DeliverGuarded(const std::function<bool()>& deliver) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    vz::WriteLogF("Exception discarded by the event loop: %s", e.what());
  } catch (...) {
    vz::WriteLog("Exception discarded by the event loop");
  }
  // A caught exception reports the event as not handled.
  return false;
}

bool TClientApplication::notify(QObject* receiver, QEvent* event) {
  return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}
