/*
 * Runs one IPv4 UDP socket bound to a local address and port, optionally in a multicast group,
 * with a receive thread that hands each datagram to the installed handlers. SetActive serializes
 * Open and Close. Open copies the settings under propLock_, then creates the sockets, an eventfd
 * for waking and the thread, and sets active_ only once all of them exist. Descriptors live under
 * sockLock_, the receive handlers and buf_ under recvLock_, and the settings and error handler
 * under propLock_. Close wakes the thread through the eventfd, joins it, leaves the group and only
 * then closes the descriptors.
 */
#include "MyUDP.h"

#include "GroupReceiver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace vz {

namespace {

bool ParseIPv4(const std::string& text, in_addr* out) { return ::inet_pton(AF_INET, text.c_str(), out) == 1; }

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

TMyUDP::TMyUDP() = default;

TMyUDP::~TMyUDP() { SetActive(false); }

bool TMyUDP::Active() const { return active_.load(); }

void TMyUDP::SetActive(bool active) {
  std::lock_guard<std::mutex> guard(activeLock_);
  // Repeating the current state does nothing; a failed Open leaves active_ false, so the next
  // SetActive(true) tries again.
  if (active == active_.load()) return;
  if (active) {
    Open();
  } else {
    Close();
  }
}

std::string TMyUDP::MultiCastIP() const {
  std::lock_guard<std::mutex> lock(propLock_);
  return multiCastIP_;
}
void TMyUDP::SetMultiCastIP(const std::string& ip) {
  std::lock_guard<std::mutex> lock(propLock_);
  multiCastIP_ = ip;
}
std::string TMyUDP::LocalIP() const {
  std::lock_guard<std::mutex> lock(propLock_);
  return localIP_;
}
void TMyUDP::SetLocalIP(const std::string& ip) {
  std::lock_guard<std::mutex> lock(propLock_);
  localIP_ = ip;
}
int TMyUDP::Port() const {
  std::lock_guard<std::mutex> lock(propLock_);
  return port_;
}
void TMyUDP::SetPort(int port) {
  std::lock_guard<std::mutex> lock(propLock_);
  port_ = port;
}
bool TMyUDP::Loop() const {
  std::lock_guard<std::mutex> lock(propLock_);
  return loop_;
}
void TMyUDP::SetLoop(bool loop) {
  std::lock_guard<std::mutex> lock(propLock_);
  loop_ = loop;
}
int TMyUDP::TTL() const {
  std::lock_guard<std::mutex> lock(propLock_);
  return ttl_;
}
void TMyUDP::SetTTL(int ttl) {
  std::lock_guard<std::mutex> lock(propLock_);
  ttl_ = ttl;
}
bool TMyUDP::HearGroup() const {
  std::lock_guard<std::mutex> lock(propLock_);
  return hearGroup_;
}
void TMyUDP::SetHearGroup(bool hear) {
  std::lock_guard<std::mutex> lock(propLock_);
  hearGroup_ = hear;
}

void TMyUDP::SetOnError(TOnErrorEvent handler) {
  std::lock_guard<std::mutex> lock(propLock_);
  onError_ = std::move(handler);
}
void TMyUDP::SetOnRecvData(TOnRecvDataEvent handler) {
  std::lock_guard<std::mutex> lock(recvLock_);
  onRecvData_ = std::move(handler);
}
void TMyUDP::SetOnRecvDataEx(TOnRecvDataEventEx handler) {
  std::lock_guard<std::mutex> lock(recvLock_);
  onRecvDataEx_ = std::move(handler);
}

void TMyUDP::ReportError(int code) {
  TOnErrorEvent handler;
  {
    std::lock_guard<std::mutex> lock(propLock_);
    // The handler is copied and then called outside propLock_, so it may call the property setters
    // without blocking on a lock this thread holds.
    handler = onError_;
  }
  if (handler) handler(this, code);
}

void TMyUDP::Open() {
  std::string group, local;
  int port = 0, ttl = 0;
  bool loop = false, hearGroup = false;
  {
    // The settings are copied once, so changes made by other threads take effect on the next Open,
    // not during this one.
    std::lock_guard<std::mutex> lock(propLock_);
    group = multiCastIP_;
    local = localIP_;
    port = port_;
    ttl = ttl_;
    loop = loop_;
    hearGroup = hearGroup_;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    ReportError(errno);
    return;
  }
  const int one = 1;
  // A failure here is reported, but the open goes on.
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) ReportError(errno);

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // A port outside 0 ... 65535 or a local address that is no address cannot
  // be bound; say so instead of binding something else.
  if (port < 0 || port > 65535 || !ParseIPv4(local, &addr.sin_addr)) {
    ReportError(EINVAL);
    ::close(fd);
    return;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ReportError(errno);
    ::close(fd);
    return;
  }
  int groupFd = -1;
  if (!group.empty()) {
    ip_mreq mreq{};
    if (!ParseIPv4(group, &mreq.imr_multiaddr)) {
      ReportError(EINVAL);
    } else {
      // The group is joined on the interface of the bound local address.
      mreq.imr_interface = addr.sin_addr;
      if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) ReportError(errno);
      // The group receiver listens on the port actually bound (Port 0 binds any).
      sockaddr_in bound = addr;
      socklen_t boundLen = sizeof bound;
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLen);
      int groupError = 0;
      // The extra group receiver is opened only when hearGroup is set and the local address is a
      // specific one rather than INADDR_ANY; if it fails, the failure is reported and the open
      // continues without it.
      if (hearGroup && addr.sin_addr.s_addr != htonl(INADDR_ANY) &&
          (groupFd = OpenGroupReceiver(mreq.imr_multiaddr, addr.sin_addr, ntohs(bound.sin_port), &groupError)) < 0) {
        ReportError(groupError);
      }
    }
    const int ttlValue = ttl;
    // The multicast TTL is set only when a group is named; the loop flag below is set in every
    // case.
    if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttlValue, sizeof ttlValue) != 0) ReportError(errno);
  }
  const int loopValue = loop ? 1 : 0;
  if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loopValue, sizeof loopValue) != 0) ReportError(errno);

  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    ReportError(errno);
    if (groupFd >= 0) ::close(groupFd);
    ::close(fd);
    return;
  }
  {
    // Published before the thread starts, because ReceiveLoop reads the descriptors only once, at
    // its start.
    std::lock_guard<std::mutex> lock(sockLock_);
    fd_ = fd;
    groupFd_ = groupFd;
    wakeFd_ = wake;
  }
  try {
    // std::thread throws when no thread can be made; then every descriptor is closed and the
    // object stays inactive.
    receiver_ = std::thread(&TMyUDP::ReceiveLoop, this);
  } catch (...) {
    ReportError(EAGAIN);
    std::lock_guard<std::mutex> lock(sockLock_);
    ::close(fd_);
    if (groupFd_ >= 0) ::close(groupFd_);
    ::close(wakeFd_);
    fd_ = groupFd_ = wakeFd_ = -1;
    return;
  }
  // Set last, so Active reports true only while the thread runs.
  active_.store(true);
}

void TMyUDP::LeaveGroup() {
  std::string group, local;
  {
    std::lock_guard<std::mutex> lock(propLock_);
    group = multiCastIP_;
    local = localIP_;
  }
  if (group.empty()) return;
  ip_mreq mreq{};
  if (!ParseIPv4(group, &mreq.imr_multiaddr) || !ParseIPv4(local, &mreq.imr_interface)) return;
  int fd = -1;
  {
    std::lock_guard<std::mutex> lock(sockLock_);
    // The descriptor is still open here, because Close calls this before it closes the
    // descriptors.
    fd = fd_;
  }
  if (::setsockopt(fd, IPPROTO_IP, IP_DROP_MEMBERSHIP, &mreq, sizeof mreq) != 0) ReportError(errno);
}

void TMyUDP::Close() {
  {
    std::lock_guard<std::mutex> lock(sockLock_);
    const uint64_t one = 1;
    // Writing 1 makes the eventfd readable, which ends ReceiveLoop at its next poll.
    if (wakeFd_ >= 0 && ::write(wakeFd_, &one, sizeof one) < 0) {
      // The counter cannot overflow with one write; nothing else can fail here.
    }
  }
  // Joined before any descriptor is closed, so the thread never polls or reads a closed or reused
  // number.
  if (receiver_.joinable()) receiver_.join();
  LeaveGroup();
  {
    // Closing the group receiver ends its membership too.
    std::lock_guard<std::mutex> lock(sockLock_);
    if (fd_ >= 0) ::close(fd_);
    if (groupFd_ >= 0) ::close(groupFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    fd_ = groupFd_ = wakeFd_ = -1;
  }
  active_.store(false);
}

void TMyUDP::ReceiveLoop() {
  int fd = -1, groupFd = -1, wake = -1;
  {
    std::lock_guard<std::mutex> lock(sockLock_);
    fd = fd_;
    groupFd = groupFd_;
    wake = wakeFd_;
  }
  for (;;) {
    // poll skips the negative descriptor of a missing group receiver.
    pollfd fds[3] = {{wake, POLLIN, 0}, {fd, POLLIN, 0}, {groupFd, POLLIN, 0}};
    // A time-out of -1 waits without bound; on Close, the eventfd is what ends the wait.
    const int n = ::poll(fds, 3, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake check comes first, so once Close has signalled, no further datagram is handled.
    if (fds[0].revents != 0) return;
    // Both sockets are served in turn, so a busy one cannot starve the other.
    if (fds[1].revents & (POLLIN | POLLERR)) HandleReadable(fd);
    if (fds[2].revents & (POLLIN | POLLERR)) HandleReadable(groupFd);
  }
}

// fd stays open while this runs: Close joins the receive thread first.
void TMyUDP::HandleReadable(int fd) {
  // recvLock_ is held through the handler calls, so SetOnRecvData and SetOnRecvDataEx wait until a
  // running handler returns, and a handler must not call them.
  std::lock_guard<std::mutex> lock(recvLock_);
  // One read per event: a datagram larger than the buffer counts as a
  // failed read rather than as its first 8192 bytes.
  auto readOne = [&](sockaddr_in* from, bool* none) -> int {
    socklen_t fromLen = sizeof *from;
    *from = sockaddr_in{};
    // MSG_TRUNC makes recvfrom return the datagram's full length even when it was cut, which is
    // how an oversized datagram is detected.
    const ssize_t got =
        ::recvfrom(fd, buf_, sizeof buf_, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(from), &fromLen);
    *none = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    if (got < 0 || got > static_cast<ssize_t>(sizeof buf_)) return -1;
    return static_cast<int>(got);
  };
  sockaddr_in from{};
  bool none = false;
  if (!onRecvData_ && !onRecvDataEx_) {
    // Nobody listens: drop the datagram so the wait does not spin on it.
    readOne(&from, &none);
    return;
  }
  if (onRecvData_) {
    const int len = readOne(&from, &none);
    if (!none) {
      char ip[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
      try {
        onRecvData_(this, buf_, len, std::string(ip), ntohs(from.sin_port));
      } catch (...) {
        // A handler's failure must not end the receive thread.
      }
    }
  }
  if (onRecvDataEx_) {
    const int len = readOne(&from, &none);
    if (!none) {
      try {
        onRecvDataEx_(this, buf_, len, from);
      } catch (...) {
      }
    }
  }
}

int TMyUDP::SendBuf(const void* buf, int len, int timeoutMs, const sockaddr_in& addr) {
  // Returns the byte count that sendto accepted, or -1.
  if (buf == nullptr || len < 0) return -1;
  const uint64_t start = NowMs();
  for (;;) {
    ssize_t sent = -1;
    int err = 0;
    {
      std::lock_guard<std::mutex> lock(sockLock_);
      // The send runs under sockLock_, so Close cannot close the descriptor during the call; errno
      // is saved before the lock is released.
      if (fd_ < 0) return -1;
      sent = ::sendto(fd_, buf, static_cast<size_t>(len), MSG_NOSIGNAL | MSG_DONTWAIT,
                      reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
      err = errno;
    }
    if (sent >= 0) return static_cast<int>(sent);
    // Only a full send buffer or a shortage of kernel buffers is retried; any other error answers
    // -1.
    if (err != EAGAIN && err != EWOULDBLOCK && err != ENOBUFS) return -1;
    // A negative time-out counts as 0, which gives a single attempt; otherwise a retry comes every
    // 1 ms until timeoutMs has passed since the first attempt.
    if (NowMs() - start >= static_cast<uint64_t>(timeoutMs < 0 ? 0 : timeoutMs)) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int TMyUDP::SendTo(const void* buf, int len, int port, const std::string& ip) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port is checked before htons, so a value such as 70000 is refused instead of wrapping to
  // another port.
  if (port < 0 || port > 65535 || !ParseIPv4(ip, &addr.sin_addr)) return -1;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  return SendBuf(buf, len, kDefaultSendTimeoutMs, addr);
}

int TMyUDP::SendBroadcast(const void* buf, int len, int port) {
  int fd = -1;
  {
    std::lock_guard<std::mutex> lock(sockLock_);
    fd = fd_;
    const int one = 1;
    // The broadcast permission is set on every call. A failure is packed into fd as -errno - 1, so
    // that the report runs outside sockLock_; example: errno 13 gives fd -14, and -(-14) - 1 gives
    // back 13.
    if (fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) fd = -errno - 1;
  }
  if (fd < -1) ReportError(-fd - 1);
  // The send is tried even when the option failed, and also when no socket is open, in which case
  // SendBuf answers -1.
  return SendTo(buf, len, port, "255.255.255.255");
}

}  // namespace vz
