#pragma once
// TDevCommandQueue: device commands (pan/tilt/zoom, colours, version reads)
// run off the GUI thread, in the order given, one queue per player. A press
// and its release therefore reach the device in that order even while the
// device is slow, and a stalled device holds up only its own queue.
//
// Each player with work has a worker thread of its own, which ends when the
// queue runs dry. Retire(player) must come before the player is freed: it
// drops what is still queued and waits for a command that is running (a
// command is one send, bounded by the SDK's time-outs).
//
// Threads: Post and Retire from any thread (the GUI thread in the console);
// lock_ guards entries_ and every entry's fields.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vz {

class TDevCommandQueue {
 public:
  TDevCommandQueue() = default;
  ~TDevCommandQueue();  // retires every player
  TDevCommandQueue(const TDevCommandQueue&) = delete;
  TDevCommandQueue& operator=(const TDevCommandQueue&) = delete;

  // Queues task for player (ignored for a null player).
  void Post(void* player, std::function<void()> task);
  void Retire(void* player);

  // Commands queued or running for player (observation).
  size_t Pending(void* player) const;

 private:
  struct TEntry {
    std::deque<std::function<void()>> Tasks;
    bool Running = false;  // the worker is inside a task or about to take one
    std::thread Worker;
  };
  void Run(void* player, TEntry* entry);

  mutable std::mutex lock_;
  std::condition_variable idle_;
  std::map<void*, std::unique_ptr<TEntry>> entries_;  // guarded by lock_
};

}  // namespace vz
