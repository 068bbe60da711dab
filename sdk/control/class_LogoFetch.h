#pragma once
// TLogoFetch: fetches the device's logo picture into memory on a worker
// thread, never on the GUI thread and never through a file: at most
// max_bytes, a short connect and transfer limit. The result is handed to
// `done` as a queued call on `receiver`'s thread (dropped when the receiver
// is gone). The destructor cancels a transfer in flight and joins the
// worker, which ends within one libcurl progress step.
#include <QByteArray>
#include <QObject>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace vzsdk {

class TLogoFetch {
 public:
  TLogoFetch(QObject* receiver, std::function<void(const QByteArray& bytes)> done);
  ~TLogoFetch();
  TLogoFetch(const TLogoFetch&) = delete;
  TLogoFetch& operator=(const TLogoFetch&) = delete;

  // Starts one transfer of url; false while one is running.
  bool Start(const std::string& url, uint64_t max_bytes);
  bool Running() const { return running_.load(); }

 private:
  QObject* receiver_;
  std::function<void(const QByteArray&)> done_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> running_{false};
};

}  // namespace vzsdk
