/*
 * Runs commands for each player strictly one after another on a worker thread owned by that
 * player's entry, while different players run in parallel. Post appends a task and starts a worker
 * when none is running. The worker drains the queue, dropping lock_ while each task runs, and
 * clears Running when the queue is empty. Retire drops the waiting tasks, waits on idle_ for the
 * running one, then removes the entry and joins its thread. The destructor retires every player.
 */
#include "class_DevCommandQueue.h"

#include <pthread.h>

#include <utility>

namespace vz {

TDevCommandQueue::~TDevCommandQueue() {
  std::vector<void*> players;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Players are copied out first, because Retire takes lock_ itself and erases from entries_.
    for (const auto& [player, entry] : entries_) players.push_back(player);
  }
  for (void* p : players) Retire(p);
}

void TDevCommandQueue::Post(void* player, std::function<void()> task) {
  if (player == nullptr || !task) return;
  // finished is never assigned.
  std::thread finished;
  std::lock_guard<std::mutex> hold(lock_);
  auto& slot = entries_[player];
  if (!slot) slot = std::make_unique<TEntry>();
  TEntry* entry = slot.get();
  entry->Tasks.push_back(std::move(task));
  if (entry->Running) return;
  // The last worker has ended (Running false) or never ran: a new one.
  if (entry->Worker.joinable()) entry->Worker.join();
  entry->Running = true;
  // The raw entry pointer stays valid because Retire erases the entry only after Running is false.
  entry->Worker = std::thread([this, player, entry] { Run(player, entry); });
}

void TDevCommandQueue::Run(void*, TEntry* entry) {
  pthread_setname_np(pthread_self(), "vzDevCmd");
  std::unique_lock<std::mutex> hold(lock_);
  while (!entry->Tasks.empty()) {
    std::function<void()> task = std::move(entry->Tasks.front());
    entry->Tasks.pop_front();
    // Unlocked so Post, Pending and other players' workers are not blocked while a command runs.
    hold.unlock();
    try {
      task();
    } catch (...) {
      // A failed command is the device's; the next one still goes.
    }
    hold.lock();
  }
  entry->Running = false;
  idle_.notify_all();
}

void TDevCommandQueue::Retire(void* player) {
  std::unique_ptr<TEntry> entry;
  {
    std::unique_lock<std::mutex> hold(lock_);
    const auto it = entries_.find(player);
    if (it == entries_.end()) return;
    // Waiting commands are discarded, so the worker stops after the one it is running.
    it->second->Tasks.clear();
    TEntry* e = it->second.get();
    idle_.wait(hold, [e] { return !e->Running; });
    entry = std::move(it->second);
    entries_.erase(it);
  }
  // The join happens outside lock_, so the exiting worker is never blocked by it.
  if (entry->Worker.joinable()) entry->Worker.join();
}

size_t TDevCommandQueue::Pending(void* player) const {
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = entries_.find(player);
  if (it == entries_.end()) return 0;
  // The running command counts as pending too.
  return it->second->Tasks.size() + (it->second->Running ? 1 : 0);
}

}  // namespace vz
