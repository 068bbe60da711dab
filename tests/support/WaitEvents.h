#pragma once
// The kit's wait for tests whose thread owns Qt objects: the thread's events
// are delivered between looks, so queued signals, timers and posted replies
// reach the objects the condition looks at.
#include <QCoreApplication>
#include <chrono>
#include <functional>

#include "WaitUntil.h"

namespace vztest {

inline bool WaitEvents(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return WaitUntil(done, limit, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
}

}  // namespace vztest
