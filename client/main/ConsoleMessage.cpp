/*
 * Carries console messages across threads as posted Qt events, through a mailbox whose receiver
 * can be detached under a lock.
 */
#include "ConsoleMessage.h"

#include <QCoreApplication>

namespace vz {

TConsoleMessageEvent::TConsoleMessageEvent(TConsoleMsg msg, uint32_t id, int32_t value,
                                           std::shared_ptr<const TConnectResult> result)
    : QEvent(Type()), msg_(msg), id_(id), value_(value), result_(std::move(result)) {}

QEvent::Type TConsoleMessageEvent::Type() {
  // A function-local static registers the type once, on first use, so every event of this kind
  // shares one type id.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool TConsoleMailbox::Post(TConsoleMsg msg, uint32_t id, int32_t value, std::shared_ptr<const TConnectResult> result) {
  std::lock_guard<std::mutex> hold(lock_);
  // After Detach, posts are refused and no event is created.
  if (receiver_ == nullptr) return false;
  // Posted under the lock: Detach() cannot return while a post is on its way.
  QCoreApplication::postEvent(receiver_, new TConsoleMessageEvent(msg, id, value, std::move(result)));
  return true;
}

void TConsoleMailbox::Detach() {
  std::lock_guard<std::mutex> hold(lock_);
  receiver_ = nullptr;
}

}  // namespace vz
