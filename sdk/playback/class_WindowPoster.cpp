/*
 * Queues window messages from any thread and delivers them on the Qt main thread. Post appends
 * under the lock and schedules a delivery job only when none is pending. Deliver takes the whole
 * queue and sends each message synchronously to the widget found by its id. The job holds the
 * shared state, so a job that runs after the poster is gone sees closed and returns.
 */
#include "class_WindowPoster.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

#include "VzMessageEvent.h"

namespace vz {

TWindowPoster::TWindowPoster() : shared_(std::make_shared<TShared>()) {}

TWindowPoster::~TWindowPoster() { Close(); }

void TWindowPoster::Post(uintptr_t window, uint32_t msg, uint32_t wParam, uint32_t lParam) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || window == 0 || qobject_cast<QApplication*>(app) == nullptr) return;
  {
    std::lock_guard<std::mutex> g(shared_->lock);
    if (shared_->closed) return;
    auto& q = shared_->pending;
    // Back-to-back kMsgCoalesced messages for one window replace each other, so only the latest
    // waits; other messages beyond kMaxPending are dropped.
    if (msg == kMsgCoalesced && !q.empty() && q.back().msg == kMsgCoalesced && q.back().window == window) {
      q.back() = {window, msg, wParam, lParam};
    } else if (q.size() < kMaxPending) {
      q.push_back({window, msg, wParam, lParam});
    }
    if (shared_->jobPosted) return;
    shared_->jobPosted = true;
  }
  std::shared_ptr<TShared> shared = shared_;
  QMetaObject::invokeMethod(app, [shared] { Deliver(shared); }, Qt::QueuedConnection);
}

void TWindowPoster::DropFor(uintptr_t window) {
  std::lock_guard<std::mutex> g(shared_->lock);
  auto& q = shared_->pending;
  q.erase(std::remove_if(q.begin(), q.end(), [window](const TMsg& m) { return m.window == window; }), q.end());
}

void TWindowPoster::Close() {
  std::lock_guard<std::mutex> g(shared_->lock);
  shared_->closed = true;
  shared_->pending.clear();
}

void TWindowPoster::Deliver(const std::shared_ptr<TShared>& shared) {
  std::deque<TMsg> batch;
  {
    std::lock_guard<std::mutex> g(shared->lock);
    // Cleared before the swap, so a Post made during delivery schedules a new job.
    shared->jobPosted = false;
    if (shared->closed) return;
    batch.swap(shared->pending);
  }
  for (const TMsg& m : batch) {
    {
      // A receiver may close the player while handling an earlier message.
      std::lock_guard<std::mutex> g(shared->lock);
      if (shared->closed) return;
    }
    QWidget* target = QWidget::find(static_cast<WId>(m.window));
    if (target == nullptr) continue;
    TVzMessageEvent event(m.msg, m.wParam, m.lParam);
    QCoreApplication::sendEvent(target, &event);
  }
}

}  // namespace vz
