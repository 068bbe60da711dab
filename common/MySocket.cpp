/*
 * Implements one IPv4 TCP client connection: SetHost turns a name into dotted text, SetActive
 * opens through one of two connect paths bounded by ConnTimeOut, and SendExact and RecvExact move
 * exact byte counts with waits bounded by poll. An optional read-ahead buffer, marked by
 * aheadBegin_ and aheadEnd_, is shared by RecvExactUntil, RecvUnit, Readable and HasWaiting, and
 * ReleaseSocket empties it. In the client flavour a receive thread runs RecvLoop, which splits the
 * stream into units by marker and length and raises the events. abort_ is the one flag that ends
 * both that thread and a pending connect.
 */
#include "MySocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left of a time-out that started at `start`; 0 when spent.
int RemainingMs(Clock::time_point start, uint32_t timeoutMs) {
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  // Example: with a time-out of 5000 ms and 4995 ms spent this gives 5; with 6000 ms spent the
  // difference is negative and 0 is returned.
  const long long left = static_cast<long long>(timeoutMs) - spent;
  return left > 0 ? static_cast<int>(left) : 0;
}

// Slice of a wait that must notice a cancel flag within this many ms.
constexpr int kCancelSliceMs = 10;

// Answers poll's result: above 0 when fd is ready, 0 when ms ran out, below 0 on an error; a
// signal restarts the wait with the full ms again.
int WaitFor(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = ::poll(&p, 1, ms);
  } while (r < 0 && errno == EINTR);
  return r;
}

void SetBlocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return;
  ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // little-endian host, as the wire
}

}  // namespace

TMyCSkt::TMyCSkt(TSktFlavour flavour)
    : flavour_(flavour), socketStyles_(flavour == TSktFlavour::Sdk ? ssClose : (ssRead | ssClose)) {}

TMyCSkt::~TMyCSkt() {
  Close();
  markers_.clear();
}

void TMyCSkt::SetHost(const std::string& host) {
  if (host == host_) return;
  host_ = host;
  address_.clear();
  if (host.empty()) return;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  // Only IPv4 stream results are asked for, and only the first is used; a failed lookup leaves
  // address_ empty, so the next open returns at once.
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return;
  const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
  // s_addr is in network order, so its bytes in memory already run from the first dotted part to
  // the last.
  const auto* b = reinterpret_cast<const uint8_t*>(&sin->sin_addr.s_addr);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  address_ = text;
  ::freeaddrinfo(res);
}

void TMyCSkt::SetActive(bool active) {
  if (!active) {
    Close();
    return;
  }
  // fd_ can still hold a descriptor while Active is false, after Disconnect; that descriptor is
  // released here before a new one is made.
  if (Active() || fd_.load() >= 0) {
    if (flavour_ == TSktFlavour::Client && Active()) return;
    Close();  // the SDK opens again; release the old descriptor first
  }
  // Cleared so that a stop requested earlier does not end this connect wait at once.
  abort_.store(false);
  if (clientType_ == TClientType::ctNonBlocking) {
    OpenNonBlocking();
  } else {
    OpenBlocking();
  }
}

void TMyCSkt::OpenNonBlocking() {
  // An unresolved host or a port outside 1 ... 65535 returns without a socket, leaving Active
  // false.
  if (address_.empty() || port_ <= 0 || port_ > 65535) return;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port_));
  if (::inet_pton(AF_INET, address_.c_str(), &sa.sin_addr) != 1) return;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  fd_.store(fd);
  if (flavour_ == TSktFlavour::Client && sendNoDelay_) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  const auto start = Clock::now();
  // The socket is non-blocking, so this normally fails with EINPROGRESS, and completion is learned
  // from POLLOUT below.
  const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  bool connected = rc == 0;
  bool failed = false;  // a completion with an error is ignored: the wait runs out
  while (!connected && !abort_.load()) {
    const int left = RemainingMs(start, connTimeOutMs_);
    if (left <= 0) break;
    // Example: with 25 ms left the slice is 10 ms; with 4 ms left it is 4 ms, so the loop never
    // waits past the deadline.
    const int slice = left < kCancelSliceMs ? left : kCancelSliceMs;
    if (failed) {
      ::usleep(static_cast<useconds_t>(slice) * 1000);
      continue;
    }
    // POLLOUT reports completion, and SO_ERROR then tells success from failure; a failure switches
    // the loop to plain sleeping until the time-out.
    if (WaitFor(fd, POLLOUT, slice) > 0) {
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err == 0) {
        connected = true;
      } else {
        failed = true;
      }
    }
  }
  // Reached on a time-out, an abort or a failure; ReleaseSocket closes the descriptor and clears
  // the read-ahead.
  if (!connected) {
    ReleaseSocket();
    return;
  }
  // With no notification styles the socket goes back to blocking mode; otherwise it stays
  // non-blocking, which the transfers tolerate because they pass MSG_DONTWAIT.
  if (socketStyles_ == 0) SetBlocking(fd, true);
  active_.store(true);
  if (OnConnect) OnConnect(*this);
}

void TMyCSkt::OpenBlocking() {
  if (address_.empty() || port_ <= 0 || port_ > 65535) return;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port_));
  if (::inet_pton(AF_INET, address_.c_str(), &sa.sin_addr) != 1) return;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  fd_.store(fd);
  if (flavour_ == TSktFlavour::Sdk) {
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const linger lg{1, 5};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  } else if (sendNoDelay_) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  // A blocking connect still has a bound: connect non-blocking, wait up to
  // ConnTimeOut, fail at once on an error, then restore blocking mode.
  SetBlocking(fd, false);
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
  if (!connected && errno == EINPROGRESS) {
    const auto start = Clock::now();
    while (!abort_.load()) {
      const int left = RemainingMs(start, connTimeOutMs_);
      if (left <= 0) break;
      const int r = WaitFor(fd, POLLOUT, left < kCancelSliceMs ? left : kCancelSliceMs);
      // A poll error ends the wait as a failure; a slice that ran out loops back to check abort_
      // and the time left.
      if (r < 0) break;
      if (r == 0) continue;
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      // Unlike the non-blocking path, a completion with an error fails at once here.
      connected = err == 0;
      break;
    }
  }
  if (!connected) {
    ReleaseSocket();
    return;
  }
  SetBlocking(fd, true);
  active_.store(true);
  // The SDK flavour raises no OnConnect on this path.
  if (flavour_ == TSktFlavour::Client && OnConnect) OnConnect(*this);
}

bool TMyCSkt::Attach(int fd) {
  if (fd < 0) return false;
  // Close stops any receive thread and releases a previous descriptor before fd is taken over;
  // from then on the object closes fd itself.
  Close();
  abort_.store(false);
  fd_.store(fd);
  active_.store(true);
  return true;
}

void TMyCSkt::ReleaseSocket() {
  // exchange makes -1 visible to other threads before the number is closed, and only one caller
  // gets the descriptor to close.
  const int fd = fd_.exchange(-1);
  active_.store(false);
  if (fd >= 0) ::close(fd);
  aheadBegin_ = aheadEnd_ = 0;  // never served to the next connection
}

void TMyCSkt::Close() {
  StopRecvThread();
  ReleaseSocket();
}

void TMyCSkt::Disconnect() {
  // exchange lets only the first of two racing callers shut down; shutdown wakes any waiter with
  // end of stream while the descriptor number stays taken.
  if (!active_.exchange(false)) return;
  const int fd = fd_.load();
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

bool TMyCSkt::SendExact(const void* buf, int len, uint32_t timeoutMs) {
  const int fd = fd_.load();
  if (buf == nullptr || len <= 0 || fd < 0 || !Active()) return false;
  const auto* p = static_cast<const uint8_t*>(buf);
  const auto start = Clock::now();
  int sent = 0;
  while (sent < len) {
    // Example: len 1200 in pieces of 536 gives sends of 536, 536 and 128, the first two flagged
    // MSG_MORE; a partial send continues from the byte where it stopped.
    const int piece = (len - sent) < kSendPiece ? (len - sent) : kSendPiece;
    // Every piece but the last says more follows, so the kernel joins the
    // pieces into full segments instead of holding the second one back for
    // the peer's delayed acknowledgement of the first.
    const int more = sent + piece < len ? MSG_MORE : 0;
    // MSG_DONTWAIT bounds the call whatever the socket's mode, and MSG_NOSIGNAL turns a closed
    // peer into an error instead of a SIGPIPE.
    const ssize_t n = ::send(fd, p + sent, static_cast<size_t>(piece), MSG_DONTWAIT | MSG_NOSIGNAL | more);
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int left = RemainingMs(start, timeoutMs);
      if (left <= 0) return false;
      if (WaitFor(fd, POLLOUT, left) < 0) return false;
      continue;
    }
    return false;  // the socket stays open; the caller decides
  }
  return true;
}

bool TMyCSkt::RecvExact(void* buf, int len, uint32_t timeoutMs) {
  return RecvExactUntil(static_cast<uint8_t*>(buf), len, timeoutMs, nullptr);
}

bool TMyCSkt::RecvExactUntil(uint8_t* buf, int len, uint32_t timeoutMs, const std::atomic<bool>* cancel) {
  if (len == 0) return true;
  const int fd = fd_.load();
  if (buf == nullptr || len < 0 || fd < 0 || !Active()) return false;
  const auto start = Clock::now();
  int got = TakeAhead(buf, len);
  while (got < len) {
    // What is missing goes straight into the caller's buffer unless it is
    // smaller than the read-ahead, which then takes all the socket holds.
    const bool ahead = static_cast<size_t>(len - got) < ahead_.size();
    // Example: with a read-ahead of 4096 bytes and 8 missing, recv fills ahead_ with up to 4096
    // bytes and 8 are copied out; with 10000 missing, recv writes to buf. With no read-ahead the
    // size is 0 and every recv goes to buf.
    uint8_t* into = ahead ? ahead_.data() : buf + got;
    const size_t room = ahead ? ahead_.size() : static_cast<size_t>(len - got);
    const ssize_t n = ::recv(fd, into, room, MSG_DONTWAIT);
    if (n > 0) {
      if (ahead) {
        aheadBegin_ = 0;
        aheadEnd_ = static_cast<size_t>(n);
        got += TakeAhead(buf + got, len - got);
      } else {
        got += static_cast<int>(n);
      }
      continue;
    }
    if (n == 0) {  // peer closed: never retried
      Disconnect();
      return false;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Disconnect();
      return false;
    }
    // The cancel flag is checked only after the socket had nothing, so data that is already
    // waiting is still taken.
    if (cancel != nullptr && cancel->load()) return false;
    const int left = RemainingMs(start, timeoutMs);
    if (left <= 0) return false;
    // With a cancel flag the wait is cut to 10 ms so the flag is seen promptly; without one it
    // waits for the whole time left.
    const int slice = cancel != nullptr && left > kCancelSliceMs ? kCancelSliceMs : left;
    if (WaitFor(fd, POLLIN, slice) < 0) return false;
  }
  return true;
}

int TMyCSkt::TakeAhead(uint8_t* buf, int len) {
  const size_t n = std::min(aheadEnd_ - aheadBegin_, static_cast<size_t>(len));
  if (n == 0) return 0;
  std::memcpy(buf, ahead_.data() + aheadBegin_, n);
  aheadBegin_ += n;
  // Resetting both ends when the buffer is emptied lets the next fill start at the front of
  // ahead_.
  if (aheadBegin_ == aheadEnd_) aheadBegin_ = aheadEnd_ = 0;
  return static_cast<int>(n);
}

void TMyCSkt::KeepAhead(const uint8_t* bytes, size_t n) {
  if (n == 0) return;
  // Overwrites from the front, so any bytes still read ahead are lost; n must not exceed
  // ahead_.size().
  std::memcpy(ahead_.data(), bytes, n);
  aheadBegin_ = 0;
  aheadEnd_ = n;
}

bool TMyCSkt::RecvUnit(uint8_t* buf, size_t room, int headLen, TBodyLen bodyLen, uint32_t timeoutMs) {
  const int fd = fd_.load();
  if (buf == nullptr || bodyLen == nullptr || headLen <= 0 || room < static_cast<size_t>(headLen) || fd < 0 ||
      !Active())
    return false;
  // Received straight into buf; only with nothing read ahead, so that what
  // follows the unit can become the read-ahead.
  size_t direct = 0;
  // A single non-blocking recv into buf, capped by both room and the read-ahead size, so that
  // whatever follows the unit always fits in ahead_ later.
  if (aheadBegin_ == aheadEnd_ && !ahead_.empty()) {
    ssize_t n;
    do {
      n = ::recv(fd, buf, std::min(room, ahead_.size()), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // EAGAIN means nothing has arrived yet; direct stays 0 and RecvExact reads the head.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {  // peer closed or failed
      Disconnect();
      return false;
    }
    if (n > 0) direct = static_cast<size_t>(n);
  }
  const size_t head = static_cast<size_t>(headLen);
  if (direct < head && !RecvExact(buf + direct, static_cast<int>(head - direct), timeoutMs)) return false;
  // Example: room 100, headLen 8, one recv brings 30 bytes and the head announces a body of 10;
  // the unit is 18 bytes, got is 30, and the last 12 bytes become the read-ahead.
  const size_t got = std::max(direct, head);
  const int64_t body = bodyLen(buf);
  if (body < 0 || static_cast<uint64_t>(body) > room - head ||
      body > std::numeric_limits<int>::max() - headLen) {
    // The bytes already received past the head go back to the read-ahead, so the refused body is
    // what the next read returns.
    KeepAhead(buf + head, got - head);
    return false;
  }
  const size_t unit = head + static_cast<size_t>(body);
  if (got >= unit) {
    KeepAhead(buf + unit, got - unit);
    return true;
  }
  return RecvExact(buf + got, static_cast<int>(unit - got), timeoutMs);
}

void TMyCSkt::SetReadAhead(int bytes) {
  // Refused while the receive thread runs, since that thread reads ahead_ through RecvExactUntil
  // without a lock.
  if (recvThread_.joinable()) return;
  // Negative sizes count as 0, and shrink_to_fit frees the memory when read-ahead is turned off;
  // any bytes still read ahead are dropped.
  ahead_.assign(static_cast<size_t>(std::max(bytes, 0)), 0);
  ahead_.shrink_to_fit();
  aheadBegin_ = aheadEnd_ = 0;
}

bool TMyCSkt::HasWaiting(int bytes) {
  const int fd = fd_.load();
  if (fd < 0 || !Active()) return false;
  const size_t ahead = aheadEnd_ - aheadBegin_;
  // A count of 0 or less is always met. Example: with 3 bytes read ahead, 5 queued in the socket
  // and bytes 8, the 3 fall short but 3 + 5 reach 8, so the answer is true.
  if (ahead >= static_cast<size_t>(std::max(bytes, 0))) return true;
  int queued = 0;
  if (::ioctl(fd, FIONREAD, &queued) != 0) return false;
  return ahead + static_cast<size_t>(std::max(queued, 0)) >= static_cast<size_t>(bytes);
}

bool TMyCSkt::Readable(int timeoutMs) {
  const int fd = fd_.load();
  if (fd < 0 || !Active()) return false;
  // poll cannot see read-ahead bytes, so they count as ready without a wait.
  if (aheadEnd_ > aheadBegin_) return true;
  return WaitFor(fd, POLLIN, std::max(timeoutMs, 0)) > 0;
}

bool TMyCSkt::Readable(int timeoutMs, int wakeFd, bool& woken) {
  woken = false;
  const int fd = fd_.load();
  if (fd < 0 || !Active()) return false;
  if (aheadEnd_ > aheadBegin_) return true;
  pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};  // poll skips a negative descriptor
  int r;
  do {
    r = ::poll(p, 2, std::max(timeoutMs, 0));
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  woken = p[1].revents != 0;
  return p[0].revents != 0;
}

bool TMyCSkt::WaitReadable(uint32_t timeoutMs) {
  if (flavour_ != TSktFlavour::Client) return false;
  const int fd = fd_.load();
  if (fd < 0 || !Active()) return false;
  // poll takes an int, so the time-out is capped at INT_MAX ms; a larger value would turn negative
  // and wait forever.
  return WaitFor(fd, POLLIN, static_cast<int>(timeoutMs > 0x7fffffffu ? 0x7fffffffu : timeoutMs)) > 0;
}

void TMyCSkt::SetPktHeads(const std::vector<uint32_t>& markers) {
  if (recvThread_.joinable()) return;  // the loop reads the list without a lock
  markers_ = markers;
}

bool TMyCSkt::StartRecvThread() {
  if (flavour_ != TSktFlavour::Client || !Active() || recvThread_.joinable()) return false;
  abort_.store(false);
  recvThread_ = std::thread([this] { RecvLoop(); });
  char name[16];
  // A Linux thread name holds 15 characters plus a terminator; snprintf cuts a longer text to fit.
  std::snprintf(name, sizeof name, "vzSkt %d", port_);
  pthread_setname_np(recvThread_.native_handle(), name);
  return true;
}

void TMyCSkt::StopRecvThread() {
  // Set even when no thread runs, which also ends a connect wait on another thread.
  abort_.store(true);
  if (!recvThread_.joinable()) return;
  // A thread cannot join itself, so this returns and the loop ends on its own once it sees abort_.
  if (recvThread_.get_id() == std::this_thread::get_id()) return;  // from its own event: it ends itself
  // Every wait of the loop is sliced and checks the flag, so this ends well
  // within the 5000 ms a stop may take.
  recvThread_.join();
}

void TMyCSkt::RecvLoop() {
  // Both head sizes begin with a 32-bit marker; the body length sits at offset 4 in an 8-byte head
  // and at offset 12 in a 16-byte head.
  const int headLen = pktHeadLen_ == TPktHeadLen::head8 ? 8 : 16;
  const int lenAt = pktHeadLen_ == TPktHeadLen::head8 ? 4 : 12;
  // One buffer sized for the longest accepted unit is reused for every unit, so handlers must copy
  // whatever they keep.
  std::vector<uint8_t> buf(static_cast<size_t>(headLen) + kMaxUnitLen);
  // The descriptor is read once; Close joins this thread before releasing it.
  const int fd = fd_.load();
  while (!abort_.load() && Active()) {
    const int r = WaitFor(fd, POLLIN, kCancelSliceMs);
    if (r < 0) break;
    if (r == 0) continue;
    int avail = 0;
    if (::ioctl(fd, FIONREAD, &avail) != 0) break;
    if (avail == 0) {  // readable with nothing to read: the peer closed
      if ((socketStyles_ & ssClose) != 0 && OnDisConnect) OnDisConnect(*this);
      Disconnect();
      break;
    }
    if ((socketStyles_ & ssRead) != 0 && OnRead) OnRead(*this);
    if (!RecvExactUntil(buf.data(), headLen, 5000, &abort_)) break;
    const uint32_t marker = ReadU32(buf.data());
    bool known = false;
    for (uint32_t m : markers_) known = known || m == marker;
    // An unknown marker ends the loop and every later event, while the connection stays open.
    if (!known) break;
    const uint32_t len = ReadU32(buf.data() + lenAt);
    if (len > kMaxUnitLen) continue;  // skipped; its body is not read
    if (len > 0 && !RecvExactUntil(buf.data() + headLen, static_cast<int>(len), 5000, &abort_)) break;
    if (OnRecvDataNotify) OnRecvDataNotify(*this, buf.data(), headLen + static_cast<int>(len));
  }
}

bool SktFastPing(const char* host, int port, uint32_t timeoutMs) {
  if (host == nullptr) return false;
  // The SDK flavour with the default non-blocking client type connects through OpenNonBlocking, so
  // a refused connect still waits until timeoutMs runs out.
  TMyCSkt skt(TSktFlavour::Sdk);
  skt.SetHost(host);
  skt.SetPort(port);
  skt.SetConnTimeOut(timeoutMs);
  skt.Open();
  return skt.Active();  // the destructor closes the connection
}
