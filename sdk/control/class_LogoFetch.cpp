/*
 * Runs one download at a time on a worker thread and hands the body to the callback on the
 * receiver's thread. Start claims running_ atomically and joins the previous finished worker. The
 * thread fetches with a 3 s connect limit and a 10 s total limit. Setting cancel_ aborts the
 * transfer through the progress hook and suppresses delivery; the destructor does this and then
 * joins.
 */
#include "class_LogoFetch.h"

#include <QMetaObject>

#include "WebGet.h"

namespace vzsdk {

TLogoFetch::TLogoFetch(QObject* receiver, std::function<void(const QByteArray&)> done)
    : receiver_(receiver), done_(std::move(done)) {}

TLogoFetch::~TLogoFetch() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

bool TLogoFetch::Start(const std::string& url, uint64_t max_bytes) {
  // exchange returns the previous state, so a second Start while one is running fails without
  // touching the worker.
  if (running_.exchange(true)) return false;
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread([this, url, max_bytes] {
    vz::TWebGetOptions o;
    o.connect_timeout_ms = 3000;
    o.total_timeout_ms = 10000;
    o.max_bytes = max_bytes;
    o.progress = [this](uint64_t, uint64_t) { return !cancel_.load(); };
    std::string body;
    try {
      vz::WebGetStream(url, body, o);
    } catch (const vz::TWebGetError&) {
      // Any error leaves an empty body, so done receives an empty array on failure.
      body.clear();
    } catch (...) {
      body.clear();
    }
    const QByteArray bytes(body.data(), static_cast<qsizetype>(body.size()));
    // done is copied so the queued call does not reach back into this object.
    auto done = done_;
    // The receiver owns this object and joins the worker before it goes.
    if (!cancel_.load()) {
      QMetaObject::invokeMethod(receiver_, [done, bytes] { done(bytes); }, Qt::QueuedConnection);
    }
    running_ = false;
  });
  return true;
}

}  // namespace vzsdk
