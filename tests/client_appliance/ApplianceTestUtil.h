#pragma once
// Helpers of the appliance and utility dialog tests.
#include <QApplication>
#include <QElapsedTimer>
#include <functional>

namespace appltest {

// Waits on observable state, serving the event loop meanwhile.
inline bool WaitFor(const std::function<bool()>& done, int timeout_ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeout_ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace appltest
