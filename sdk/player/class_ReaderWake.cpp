#include "class_ReaderWake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

namespace vz {

TReaderWake::TReaderWake() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TReaderWake::~TReaderWake() {
  if (fd_ >= 0) ::close(fd_);
}

void TReaderWake::Signal() {
  if (fd_ < 0) return;
  const uint64_t one = 1;
  // A full counter (never in practice) is as good as a wake-up.
  while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void TReaderWake::Arrive() {
  // Counted first: a reader that wakes finds the waiter and steps aside.
  waiters_.fetch_add(1);
  Signal();
}

void TReaderWake::Leave() { waiters_.fetch_sub(1); }

void TReaderWake::Stop() {
  stopped_.store(true);
  Signal();
}

void TReaderWake::Drain() {
  if (fd_ < 0) return;
  uint64_t n = 0;
  while (::read(fd_, &n, sizeof n) < 0 && errno == EINTR) {
  }
}

bool TReaderWake::Wait(int timeout_ms) {
  if (stopped_.load()) return true;
  if (fd_ < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0));
    return false;
  }
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeout_ms > 0 ? timeout_ms : 0);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  Drain();
  return true;
}

}  // namespace vz
