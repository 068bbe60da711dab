#pragma once
// TAviBatch: converts a list of record files to AVI one after another on a
// worker thread ("vzClient avi"), so the window that started it never waits
// for a disk. Cancel stops the file being converted at its next frame (it
// keeps its trailer) and skips the rest. The events run on the worker; a
// window posts them on to its own thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "class_AviConvert.h"

namespace vz {

struct TAviJob {
  std::string Source;
  std::string Target;
};

struct TAviBatchEvents {
  std::function<void(std::size_t index)> FileStarted;
  std::function<void(std::size_t index, uint64_t position, uint64_t size)> Progress;
  std::function<void(std::size_t index, TConvertResult result, const std::string& error)> FileDone;
  std::function<void(bool cancelled)> Finished;
};

class TAviBatch {
 public:
  TAviBatch() = default;
  ~TAviBatch();  // cancels and joins
  TAviBatch(const TAviBatch&) = delete;
  TAviBatch& operator=(const TAviBatch&) = delete;

  // False when a batch is still running.
  bool Start(std::vector<TAviJob> jobs, TAviBatchEvents events);
  void Cancel() { cancel_.store(true); }
  // Waits for the worker (the owner's thread, never the GUI's while it runs).
  void Join();
  bool Running() const { return running_.load(); }

 private:
  void Run(std::vector<TAviJob> jobs, TAviBatchEvents events);

  std::mutex lock_;  // guards thread_ (Start and Join)
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> running_{false};
};

}  // namespace vz
