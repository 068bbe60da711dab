#pragma once
// TRemoteDownload: one download of a device's recording over its web
// server, on a worker thread of its own ("vzSDK download").
//
// The local file is one safe name (RemoteDownloadName) directly inside the
// download folder, whatever the device calls the recording; the URL
// percent-encodes the device's path and uses its web port. There is no
// limit on the whole transfer, which may be long: a transfer that moves no
// byte for kStallMs fails instead. The body goes to a ".part" file that
// replaces the local file only when the transfer worked, so a failed or
// cancelled download leaves nothing behind.
//
// Threads: Start, Cancel and the destructor on the owner's thread; the
// progress and done functions run on the worker and must only post.
// Cancel (and the destructor) return once the worker has ended.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "class_RemoteRecConn.h"

namespace vz {

class TRemoteDownload {
 public:
  static constexpr long kConnectMs = 5000;
  static constexpr long kStallMs = 15000;

  enum class TResult { Done, Failed, Cancelled };
  using TProgressFn = std::function<void(uint64_t got, uint64_t total)>;
  using TDoneFn = std::function<void(TResult result, const std::string& file)>;

  TRemoteDownload() = default;
  ~TRemoteDownload();
  TRemoteDownload(const TRemoteDownload&) = delete;
  TRemoteDownload& operator=(const TRemoteDownload&) = delete;

  // Starts the download; false (nothing started) while one runs, for a
  // name that gives no safe local name, without a usable URL, or when the
  // folder cannot be created. `file` receives the local path.
  bool Start(const TRemoteTarget& target, const std::string& remoteName, const std::string& folder,
             TProgressFn progress, TDoneFn done, std::string* file = nullptr);
  // Asks the worker to stop (any thread, the worker's functions too).
  void RequestCancel() { cancel_.store(true); }
  // Asks and waits until the worker has ended; owner's thread.
  void Cancel();
  bool Running() const { return running_.load(); }
  // For the next Start (tests use a short one).
  void SetStallMs(long ms) { stallMs_ = ms; }

 private:
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> running_{false};
  long stallMs_ = kStallMs;  // owner's thread
};

}  // namespace vz
