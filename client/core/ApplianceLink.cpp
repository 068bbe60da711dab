/*
 * Carries the appliance connection over a non-blocking socket. Login connects, sends the login
 * packet and reads one fixed-size reply, and keeps the socket only when the reply is Accepted.
 * Start then runs a receive thread that feeds the stream into a unit reader, and a send thread
 * that drains the mouse queue filled by SendMouse under mouseLock_. Both threads wait in short
 * slices, so they notice stop_ quickly. A dead stream seen by the receiver also stops the sender,
 * and Stop joins both threads before it closes the socket.
 */
#include "ApplianceLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace vz {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the milliseconds until end, clamped at 0, so a passed deadline means no wait instead of
// a negative poll time-out, which would wait forever.
int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Retries poll when a signal interrupts it. A hang-up or error also counts as ready, so the
// caller's next send or recv reports the failure instead of waiting out the time.
bool WaitFd(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

// Non-blocking connect with a time-out; the socket stays non-blocking.
int ConnectTo(const std::string& address, uint16_t port, int timeoutMs) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A non-blocking connect normally fails with EINPROGRESS. The result is read from SO_ERROR once
  // the socket turns writable, and a time-out or any error closes the socket.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    int err = 0;
    socklen_t len = sizeof err;
    if (errno != EINPROGRESS || !WaitFd(fd, POLLOUT, timeoutMs) ||
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
      ::close(fd);
      return -1;
    }
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // mouse packets are tiny and urgent
  return fd;
}

// Sends until every byte is out. When the buffer is full it waits in slices of at most 100 ms, so
// stop can end it, and it fails once the deadline passes.
bool SendBytes(int fd, const uint8_t* data, size_t size, int timeoutMs, const std::atomic<bool>* stop) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  while (done < size) {
    if (stop != nullptr && stop->load()) return false;
    const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    const int left = MsLeft(end);
    if (left == 0 || !WaitFd(fd, POLLOUT, std::min(left, 100))) {
      if (MsLeft(end) == 0) return false;
    }
  }
  return true;
}

// Reads up to `size` bytes within the time-out; what arrived.
size_t RecvUpTo(int fd, uint8_t* data, size_t size, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::recv(fd, data + done, size - done, 0);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // n == 0 means the peer closed the connection; the bytes already read are returned and judged
    // by the parser.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
    const int left = MsLeft(end);
    if (left == 0 || !WaitFd(fd, POLLIN, left)) break;
  }
  return done;
}

}  // namespace

TApplianceLink::~TApplianceLink() { Stop(); }

TApplianceLink::TLoginResult TApplianceLink::Login(const std::string& address, uint16_t port,
                                                   const std::string& user, const std::string& password) {
  // A new login first ends any running link, so one object holds at most one socket.
  Stop();
  const std::vector<uint8_t> request = BuildApplianceLogin(user, password);
  if (request.empty()) return TLoginResult::BadName;
  const int fd = ConnectTo(address, port, kTimeoutMs);
  if (fd < 0) return TLoginResult::NoConnection;
  if (!SendBytes(fd, request.data(), request.size(), kTimeoutMs, nullptr)) {
    ::close(fd);
    return TLoginResult::NoConnection;
  }
  uint8_t reply[kApplianceLoginBytes];
  // A short read reaches the parser with its real count and comes back as BadReply.
  const size_t got = RecvUpTo(fd, reply, sizeof reply, kTimeoutMs);
  switch (ParseApplianceLoginReply(reply, got)) {
    case TApplianceLogin::Accepted:
      fd_ = fd;
      return TLoginResult::Accepted;
    case TApplianceLogin::Refused:
      ::close(fd);
      return TLoginResult::Refused;
    case TApplianceLogin::BadReply:
      break;
  }
  ::close(fd);
  return TLoginResult::BadReply;
}

bool TApplianceLink::Start() {
  if (fd_ < 0 || running_.load()) return false;
  stop_ = false;
  running_ = true;
  recv_ = std::thread(&TApplianceLink::RecvLoop, this);
  send_ = std::thread(&TApplianceLink::SendLoop, this);
  return true;
}

void TApplianceLink::Stop() {
  // stop_ is set before the wake, so the sender's wait predicate sees it. Both threads are joined
  // before the socket closes, so neither uses a closed descriptor.
  stop_ = true;
  mouseWake_.notify_all();
  if (recv_.joinable()) recv_.join();
  if (send_.joinable()) send_.join();
  running_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Clears queued mouse events so a later Start never sends input meant for the earlier session.
  std::lock_guard<std::mutex> lock(mouseLock_);
  pendingMove_.reset();
  buttons_.clear();
}

void TApplianceLink::SendMouse(TApplianceMouse event, int32_t x, int32_t y) {
  if (!running_.load()) return;
  {
    std::lock_guard<std::mutex> lock(mouseLock_);
    if (event == TApplianceMouse::Move) {
      pendingMove_ = std::make_pair(x, y);
    } else {
      // The move before a press is where the press happens: it goes first.
      if (pendingMove_) {
        buttons_.push_back(BuildApplianceMouse(TApplianceMouse::Move, pendingMove_->first, pendingMove_->second));
        pendingMove_.reset();
      }
      // When 64 button events are already queued, the oldest one is dropped.
      if (buttons_.size() >= kMaxQueuedButtons) buttons_.pop_front();
      buttons_.push_back(BuildApplianceMouse(event, x, y));
    }
  }
  mouseWake_.notify_one();
}

void TApplianceLink::RecvLoop() {
  pthread_setname_np(pthread_self(), "vz appliance rx");
  TApplianceUnitReader reader;
  std::vector<uint8_t> buf(64 * 1024);
  std::vector<std::vector<uint8_t>> bodies;
  TCloseReason reason = TCloseReason::Stopped;
  while (!stop_.load()) {
    // Waiting in 100 ms slices lets the loop see stop_ without a blocking recv.
    if (!WaitFd(fd_, POLLIN, 100)) continue;
    const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n <= 0) {
      reason = TCloseReason::PeerClosed;
      break;
    }
    const auto state = reader.Feed(buf.data(), static_cast<size_t>(n), bodies);
    for (auto& body : bodies)
      if (OnPicture) OnPicture(std::move(body));
    bodies.clear();
    if (state == TApplianceUnitReader::TState::BadMarker) reason = TCloseReason::BadMarker;
    if (state == TApplianceUnitReader::TState::Oversize) reason = TCloseReason::Oversize;
    // Bodies parsed before a bad unit are still delivered; after that the reader stays failed and
    // the link ends.
    if (state != TApplianceUnitReader::TState::Ok) break;
  }
  // On Stopped, the caller's Stop does the cleanup and OnClosed is not called.
  if (reason != TCloseReason::Stopped) {
    // The sender has nothing more to do on a dead stream.
    stop_ = true;
    mouseWake_.notify_all();
    running_ = false;
    if (OnClosed) OnClosed(reason);
  }
}

void TApplianceLink::SendLoop() {
  pthread_setname_np(pthread_self(), "vz appliance tx");
  for (;;) {
    std::vector<std::vector<uint8_t>> out;
    {
      std::unique_lock<std::mutex> lock(mouseLock_);
      mouseWake_.wait(lock, [this] { return stop_.load() || pendingMove_ || !buttons_.empty(); });
      if (stop_.load()) return;
      while (!buttons_.empty()) {
        out.push_back(std::move(buttons_.front()));
        buttons_.pop_front();
      }
      // Any move left pending was set after the last queued button, so it goes out last.
      if (pendingMove_) {
        out.push_back(BuildApplianceMouse(TApplianceMouse::Move, pendingMove_->first, pendingMove_->second));
        pendingMove_.reset();
      }
    }
    for (const auto& packet : out) {
      // A failed send drops the rest of this batch; the loop keeps running until stop_ is set.
      if (!SendBytes(fd_, packet.data(), packet.size(), kTimeoutMs, &stop_)) break;
    }
  }
}

}  // namespace vz
