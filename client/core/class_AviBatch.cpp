/*
 * Runs a batch of AVI conversions on one worker thread. Start spawns Run, Cancel sets the shared
 * flag that both the loop and each TAviConvert observe, and Join or the destructor waits for the
 * thread. running_ marks the batch from Start until just before Finished.
 */
#include "class_AviBatch.h"

#include <pthread.h>

namespace vz {

TAviBatch::~TAviBatch() {
  Cancel();
  Join();
}

bool TAviBatch::Start(std::vector<TAviJob> jobs, TAviBatchEvents events) {
  std::lock_guard<std::mutex> g(lock_);
  // A finished thread is joined here before the new one replaces it; assigning to a joinable
  // std::thread would terminate.
  if (running_.load()) return false;
  if (thread_.joinable()) thread_.join();
  cancel_.store(false);
  // running_ is set before the thread exists, so Running() is true as soon as Start returns true.
  running_.store(true);
  thread_ = std::thread(&TAviBatch::Run, this, std::move(jobs), std::move(events));
  return true;
}

void TAviBatch::Join() {
  std::lock_guard<std::mutex> g(lock_);
  if (thread_.joinable()) thread_.join();
}

void TAviBatch::Run(std::vector<TAviJob> jobs, TAviBatchEvents events) {
  pthread_setname_np(pthread_self(), "vzClient avi");
  TAviConvert convert;
  // The cancel flag is checked before each file, so a cancel stops the file in progress and skips
  // every later one.
  for (std::size_t i = 0; i < jobs.size() && !cancel_.load(); ++i) {
    if (events.FileStarted) events.FileStarted(i);
    TAviConvert::TProgress progress;
    if (events.Progress) progress = [&events, i](uint64_t pos, uint64_t size) { events.Progress(i, pos, size); };
    const TConvertResult r = convert.Convert(jobs[i].Source, jobs[i].Target, cancel_, progress);
    if (events.FileDone) events.FileDone(i, r, convert.Error());
  }
  const bool cancelled = cancel_.load();
  // Running() already reads false while Finished runs.
  running_.store(false);
  if (events.Finished) events.Finished(cancelled);
}

}  // namespace vz
