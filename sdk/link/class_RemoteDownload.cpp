/*
 * Runs one HTTP fetch on a worker thread. The atomics cancel_ and running_ are shared with the
 * owner, and the worker checks cancel_ in the transfer's progress callback.
 */
#include "class_RemoteDownload.h"

#include <pthread.h>

#include "FileUtils.h"
#include "WebGet.h"

namespace vz {

TRemoteDownload::~TRemoteDownload() { Cancel(); }

void TRemoteDownload::Cancel() {
  cancel_.store(true);
  if (worker_.joinable()) worker_.join();
  running_.store(false);
}

bool TRemoteDownload::Start(const TRemoteTarget& target, const std::string& remoteName, const std::string& folder,
                            TProgressFn progress, TDoneFn done, std::string* file) {
  if (running_.load()) return false;
  // A finished worker is joined before worker_ is assigned again, since assigning to a joinable
  // std::thread terminates the program.
  if (worker_.joinable()) worker_.join();
  std::string name;
  const std::string url = RemoteDownloadUrl(target.Host, target.WebPort, remoteName);
  if (!RemoteDownloadName(remoteName, name) || url.empty() || folder.empty() || !ForceDir(folder)) return false;
  const std::string path = WithTrailingSlash(folder) + name;
  if (file) *file = path;
  cancel_.store(false);
  running_.store(true);
  // stallMs_ is copied here, so a later SetStallMs affects only the next Start.
  worker_ = std::thread([this, url, path, stallMs = stallMs_, progress = std::move(progress), done = std::move(done)] {
    pthread_setname_np(pthread_self(), "vzSDK download");
    TWebGetOptions options;
    options.connect_timeout_ms = kConnectMs;
    options.total_timeout_ms = 0;
    options.stall_timeout_ms = stallMs;
    options.progress = [this, &progress](uint64_t got, uint64_t total) {
      if (cancel_.load()) return false;
      if (progress) progress(got, total);
      return true;
    };
    const bool ok = WebGetFile(url, path, options);
    // A failure counts as Cancelled only when cancel_ was set.
    const TResult result = ok ? TResult::Done : cancel_.load() ? TResult::Cancelled : TResult::Failed;
    // running_ drops before done runs.
    running_.store(false);
    if (done) done(result, path);
  });
  return true;
}

}  // namespace vz
