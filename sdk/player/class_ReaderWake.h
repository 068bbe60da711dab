#pragma once
// TReaderWake: how other threads get a player's reading thread out of its
// wait for stream data. The reading thread waits in poll() on the stream
// socket and on this object's descriptor (an eventfd), so a thread that
// wants the link lock, or the player's end, wakes it at once instead of the
// reading thread waking every few milliseconds to look.
//
// Threads: Arrive, Leave and Stop from any thread; Wait and Drain on the
// reading thread. The count and the stop flag are atomic; the descriptor is
// fixed for the object's life.
#include <atomic>

namespace vz {

class TReaderWake {
 public:
  TReaderWake();
  ~TReaderWake();
  TReaderWake(const TReaderWake&) = delete;
  TReaderWake& operator=(const TReaderWake&) = delete;

  // A thread is about to wait for the link lock: counted, then the reader
  // is woken. Leave when it has the lock and is done waiting.
  void Arrive();
  void Leave();
  // Threads between Arrive and Leave.
  int Waiters() const { return waiters_.load(); }

  // The player is ending: from now on every wait returns at once.
  void Stop();
  bool Stopped() const { return stopped_.load(); }

  // The descriptor to poll beside the socket; -1 when no eventfd could be
  // made (the caller then waits its slice out).
  int Fd() const { return fd_; }
  // Clears a wake-up the reader has seen.
  void Drain();
  // Waits up to timeout_ms for a wake-up (and clears it); at once when
  // stopped. True when woken.
  bool Wait(int timeout_ms);

 private:
  void Signal();

  const int fd_;
  std::atomic<int> waiters_{0};
  std::atomic<bool> stopped_{false};
};

}  // namespace vz
