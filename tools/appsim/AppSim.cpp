/*
 * Simulates a separate appliance with its own small protocol. A UDP thread answers search
 * datagrams on a multicast group with the advertised address and the TCP port. A TCP thread serves
 * one client at a time: it checks a fixed-size login against the configured accounts, then sends
 * pictures at an interval and journals the mouse packets the client sends. Start prepares the
 * pictures, opens the sockets and starts the threads; Stop sets stop_ and joins them, which the
 * loops notice within one 100 ms poll. The journal is shared under journalLock_, and journalWake_
 * wakes the waiting methods.
 */
#include "AppSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "SimBytes.h"
#include "SimEncoder.h"

namespace vzsim {
namespace {

// The appliance's own view of its packets.
constexpr uint32_t kHead = 0xAAAAAAAAu;
// A second head marker, alternated with kHead in the picture stream.
constexpr uint32_t kHeadAlt = 0x11111111u;
// Whole packet sizes in bytes: search, login and mouse.
constexpr size_t kSearch = 36;
constexpr size_t kLogin = 50;
constexpr size_t kMouse = 17;
constexpr uint16_t kSearchPort = 1888;
constexpr char kGroup[] = "239.255.255.249";

// Every head's length word counts the bytes after the 8-byte head; for example, Head(36) announces
// 28.
std::vector<uint8_t> Head(size_t total, uint32_t marker = kHead) {
  std::vector<uint8_t> b(total, 0);
  PutU32(b.data(), b.size(), 0, marker);
  PutU32(b.data(), b.size(), 4, static_cast<uint32_t>(total - 8));
  return b;
}

// POLLHUP and POLLERR count as readable, so the next recv reports the close or error instead of
// the loop polling forever.
bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. Short writes continue, EINTR
// retries, and a 0 return counts as failure.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Stops at the first zero or after n bytes, so a field filled to the end still yields n
// characters.
std::string Field(const uint8_t* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  return std::string(reinterpret_cast<const char*>(p), len);
}

}  // namespace

AppSim::AppSim(AppSimOptions options) : opt_(std::move(options)) {
  if (opt_.advertised.empty()) opt_.advertised = opt_.bindAddress;
}

AppSim::~AppSim() { Stop(); }

bool AppSim::Start(std::string* error) {
  // errno is formatted before Stop runs, because closing the sockets may change it.
  auto fail = [&](const std::string& why) {
    if (error) *error = why + ": " + std::strerror(errno);
    Stop();
    return false;
  };
  SimVideoFormat format;
  format.codec = 1;  // Motion JPEG: every frame is a JPEG picture
  format.width = opt_.pictureWidth;
  format.height = opt_.pictureHeight;
  format.fps = 10;
  format.keyInterval = 1;
  format.bitRate = 2 * 1024 * 1024;
  std::string why;
  const auto loop = SimEncoder::Encode(format, 12 * 3600, &why);
  if (!loop) {
    if (error) *error = "pictures: " + why;
    return false;
  }
  // At most the first ten encoded frames are kept; keyInterval 1 makes each frame a picture on its
  // own.
  for (size_t i = 0; i < loop->frames.size() && jpegs_.size() < 10; ++i) jpegs_.push_back(loop->frames[i].bytes);

  in_addr bindAddr{};
  if (inet_pton(AF_INET, opt_.bindAddress.c_str(), &bindAddr) != 1) return fail("bad bind address");
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr = bindAddr;
  const int one = 1;
  ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listen_, 4) != 0)
    return fail("tcp");
  socklen_t len = sizeof sa;
  ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
  tcpPort_ = ntohs(sa.sin_port);

  if (opt_.udp) {
    udp_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in ua{};
    ua.sin_family = AF_INET;
    // Bound to any address on the fixed search port so multicast datagrams arrive; the membership
    // joins the group on the bind address.
    ua.sin_port = htons(kSearchPort);
    ::setsockopt(udp_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (udp_ < 0 || ::bind(udp_, reinterpret_cast<sockaddr*>(&ua), sizeof ua) != 0) return fail("udp");
    ip_mreq mreq{};
    inet_pton(AF_INET, kGroup, &mreq.imr_multiaddr);
    mreq.imr_interface = bindAddr;
    if (::setsockopt(udp_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) return fail("join");
    // tcpPort_ is already set here, so the UDP thread never answers with port 0.
    udpThread_ = std::thread(&AppSim::UdpLoop, this);
  }
  tcpThread_ = std::thread(&AppSim::TcpLoop, this);
  return true;
}

void AppSim::Stop() {
  stop_ = true;
  // The threads are joined before the sockets close, so no loop polls a closed descriptor. A
  // second call finds nothing to join and descriptors already at -1.
  if (udpThread_.joinable()) udpThread_.join();
  if (tcpThread_.joinable()) tcpThread_.join();
  if (udp_ >= 0) ::close(udp_);
  if (listen_ >= 0) ::close(listen_);
  udp_ = listen_ = -1;
}

std::vector<AppSimMouse> AppSim::Journal() const {
  std::lock_guard<std::mutex> lock(journalLock_);
  return journal_;
}

bool AppSim::WaitJournal(size_t n, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(journalLock_);
  return journalWake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return journal_.size() >= n; });
}

bool AppSim::WaitLastMouse(uint8_t event, int32_t x, int32_t y, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(journalLock_);
  // Only the newest entry is compared, so an earlier match does not count.
  return journalWake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return !journal_.empty() && journal_.back().event == event && journal_.back().x == x && journal_.back().y == y;
  });
}

void AppSim::UdpLoop() {
  pthread_setname_np(pthread_self(), "appsim udp");
  while (!stop_.load()) {
    if (!Readable(udp_, 100)) continue;
    uint8_t buf[512];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(udp_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    // Only a datagram of exactly kSearch bytes with the head marker and 1 at byte 8 is answered;
    // anything else is dropped silently.
    if (n != static_cast<ssize_t>(kSearch) || GetU32(buf, kSearch, 0) != kHead || buf[8] != 1) continue;
    ++searches_;
    std::vector<uint8_t> reply = Head(kSearch);
    PutU8(reply.data(), reply.size(), 8, 1);
    // The address text is written into 20 bytes at 9, and the TCP port is written at 32.
    PutText(reply.data(), reply.size(), 9, 20, opt_.advertised);
    PutU32(reply.data(), reply.size(), 32, tcpPort_);
    // The short option sends only the first 20 bytes, cutting off the port; replyCopies sends the
    // same answer that many times.
    const size_t size = opt_.shortSearchReply ? 20 : reply.size();
    for (int i = 0; i < opt_.replyCopies; ++i)
      ::sendto(udp_, reply.data(), size, 0, reinterpret_cast<sockaddr*>(&from), len);
  }
}

void AppSim::TcpLoop() {
  pthread_setname_np(pthread_self(), "appsim tcp");
  while (!stop_.load()) {
    if (!Readable(listen_, 100)) continue;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Serve runs on this thread, so a second client waits in the listen backlog until the first
    // one ends.
    Serve(fd);
    ::close(fd);
  }
}

void AppSim::Serve(int fd) {
  uint8_t login[kLogin];
  size_t got = 0;
  // Collects the 50 login bytes across partial reads, giving up when the peer closes or Stop is
  // called.
  while (got < kLogin && !stop_.load()) {
    if (!Readable(fd, 100)) continue;
    const ssize_t n = ::recv(fd, login + got, kLogin - got, 0);
    if (n <= 0) return;
    got += static_cast<size_t>(n);
  }
  // The length word must be 42, that is 50 - 8 by Head's rule. The user name is at 9 and the
  // password at 29, 20 bytes each.
  if (got < kLogin || GetU32(login, kLogin, 0) != kHead || GetU32(login, kLogin, 4) != 42 || login[8] != 2) return;
  const auto account = opt_.accounts.find(Field(login + 9, 20));
  const bool ok = account != opt_.accounts.end() && account->second == Field(login + 29, 20);
  // The reply echoes the login with its last byte set to 1 for success or 0 for refusal.
  std::vector<uint8_t> reply(login, login + kLogin);
  reply[49] = ok ? 1 : 0;
  // After a refusal or a short reply the connection ends; only a full successful reply counts as a
  // login.
  if (!WriteAll(fd, reply.data(), opt_.shortLoginReply ? 30 : reply.size()) || !ok || opt_.shortLoginReply) return;
  ++logins_;

  if (opt_.oversizePicture) {
    // A head announcing 64 MiB followed by only 100 bytes of 0xFF; in this mode no pictures
    // follow.
    std::vector<uint8_t> head = Head(8);
    PutU32(head.data(), head.size(), 4, 64u << 20);
    head.resize(8 + 100, 0xFF);
    WriteAll(fd, head.data(), head.size());
  }
  std::vector<uint8_t> pending;
  size_t next = 0;
  // Backdated by an hour, so the first picture goes out at once.
  auto lastPicture = std::chrono::steady_clock::now() - std::chrono::hours(1);
  while (!stop_.load()) {
    const auto now = std::chrono::steady_clock::now();
    if (!opt_.oversizePicture && now - lastPicture >= std::chrono::milliseconds(opt_.pictureIntervalMs)) {
      const std::vector<uint8_t>& jpeg = jpegs_[next % jpegs_.size()];
      // Both markers the viewer takes, in turn.
      std::vector<uint8_t> unit = Head(8, next % 2 == 0 ? kHead : kHeadAlt);
      PutU32(unit.data(), unit.size(), 4, static_cast<uint32_t>(jpeg.size()));
      unit.insert(unit.end(), jpeg.begin(), jpeg.end());
      if (!WriteAll(fd, unit.data(), unit.size())) return;
      ++next;
      ++pictures_;
      lastPicture = now;
    }
    // The 20 ms wait bounds how late a due picture can be sent.
    if (!Readable(fd, 20)) continue;
    uint8_t buf[1024];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    pending.insert(pending.end(), buf, buf + n);
    while (pending.size() >= kMouse) {
      const uint8_t* p = pending.data();
      // A mouse packet is kMouse bytes with length word 9, that is 17 - 8. Its event is at byte 8,
      // x at 9 and y at 13; any other head ends the connection.
      if (GetU32(p, kMouse, 0) != kHead || GetU32(p, kMouse, 4) != 9) return;  // out of step: hang up
      AppSimMouse m{p[8], static_cast<int32_t>(GetU32(p, kMouse, 9)), static_cast<int32_t>(GetU32(p, kMouse, 13))};
      {
        std::lock_guard<std::mutex> lock(journalLock_);
        journal_.push_back(m);
      }
      // The notify comes after the lock is released, so woken waiters can take the lock at once.
      journalWake_.notify_all();
      // Only whole packets are removed; a partial one stays in `pending` until the rest arrives.
      pending.erase(pending.begin(), pending.begin() + kMouse);
    }
  }
}

}  // namespace vzsim
