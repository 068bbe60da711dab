/*
 * Runs a loopback TCP server on a port the kernel picks, so the player under test can connect to
 * it as if it were a device. A listener thread accepts connections and starts one serving thread
 * for each. Each serving thread reads requests of exactly 1460 bytes and picks its answer from the
 * little-endian command code at offset 12. A login gets a reply or a refusal, and the
 * whole-configuration request gets a marked head followed by the raw record. A start-stream
 * request gets no answer, but its connection is remembered so that tests can push bytes on it.
 * `lock_` guards the remembered stream descriptor and the thread list, and the destructor relies
 * on `stop_` to end every thread's 50 ms polling loop.
 */
#include "FakeDevice.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "vz_values.h"

namespace playertest {

vz::TDevCfg DefaultCfg() {
  vz::TDevCfg c{};
  std::memcpy(c.DevInfo.Model, "IPC-TEST", 8);
  c.DevInfo.DevType = 2;
  c.DevInfo.VideoChannels = 1;
  c.DevInfo.SubStream = 1;
  c.Video.Width = 704;
  c.Video.Height = 576;
  c.Video.Codec = vz::H264;
  c.Video.Brightness = 11;
  c.Video.Contrast = 22;
  c.Video.Hue = 33;
  c.Video.Saturation = 44;
  c.Video.Sharpness = 55;
  c.Video.SubResolution = vz::P352x288;
  c.Audio.Active = 1;
  c.Audio.Codec = 0;
  c.Audio.Channels = 1;
  c.Audio.SampleRate = 8000;
  c.Audio.AvgBytesPerSec = 16000;
  c.Audio.BlockAlign = 2;
  c.Audio.BitsPerSample = 16;
  c.Rs485.Ptz[0].Addr = 7;
  return c;
}

namespace {

// Every request is read as exactly `kPkt` bytes. `kCmdAt` is the offset of the command code and
// `kResultAt` the offset of the result word that echoes overwrite.
constexpr size_t kPkt = 1460;
constexpr size_t kCmdAt = 12, kResultAt = 20;
constexpr uint32_t kLoginCmd = 1, kStartStreamCmd = 2, kGetAllCmd = 28;
// Marker of the head that precedes the raw configuration block.
constexpr uint32_t kCfgBlockMarker = 0x99999999u;

// The login answer: the device's information and one channel's extracts
// from the configuration it serves.
std::vector<uint8_t> LoginReply(uint32_t loginId, int32_t level, const vz::TDevCfg& cfg) {
  vz::TLoginReply r;
  r.LoginId = loginId;
  r.UserLevel = level;
  r.DevInfo = cfg.DevInfo;
  vztest::FillLoginExtracts(r, &cfg.Video, &cfg.Audio, 1);
  vz::TCmdPkt p;
  vztest::BuildLoginReply(r, p);
  // The packet is sent as its in-memory bytes, all `sizeof p` of them.
  const auto* b = reinterpret_cast<const uint8_t*>(&p);
  return std::vector<uint8_t>(b, b + sizeof p);
}

std::vector<uint8_t> LoginRefusal() {
  vz::TCmdPkt p;
  vztest::BuildLoginRefusal(p);
  const auto* b = reinterpret_cast<const uint8_t*>(&p);
  return std::vector<uint8_t>(b, b + sizeof p);
}

// Little-endian read of four bytes: 01 00 00 00 gives 1, the login code. Callers pass offsets
// within the 1460-byte request.
uint32_t Le32(const std::vector<uint8_t>& p, size_t at) {
  return static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8 |
         static_cast<uint32_t>(p[at + 2]) << 16 | static_cast<uint32_t>(p[at + 3]) << 24;
}

}  // namespace

namespace {

// Polls in 50 ms steps so that `stop` is rechecked while waiting. Returns false on stop, poll
// failure, peer close (recv returns 0) or a receive error, and any bytes already read are then
// discarded.
bool RecvAll(int fd, void* buf, size_t n, const std::atomic<bool>& stop) {
  auto* p = static_cast<uint8_t*>(buf);
  size_t got = 0;
  while (got < n) {
    if (stop.load()) return false;
    pollfd pf{fd, POLLIN, 0};
    const int r = ::poll(&pf, 1, 50);
    if (r < 0) return false;
    if (r == 0) continue;
    const ssize_t k = ::recv(fd, p + got, n - got, 0);
    if (k <= 0) return false;
    got += static_cast<size_t>(k);
  }
  return true;
}

// `MSG_NOSIGNAL` turns a write to a closed peer into a failed send instead of SIGPIPE. The loop
// retries partial sends until all `n` bytes are out.
bool SendAll(int fd, const void* buf, size_t n) {
  const auto* p = static_cast<const uint8_t*>(buf);
  size_t sent = 0;
  while (sent < n) {
    const ssize_t k = ::send(fd, p + sent, n - sent, MSG_NOSIGNAL);
    if (k <= 0) return false;
    sent += static_cast<size_t>(k);
  }
  return true;
}

}  // namespace

FakeDevice::FakeDevice(int32_t userLevel, const vz::TDevCfg& cfg) : level_(userLevel), cfg_(cfg) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose. The chosen port is read back with `getsockname` before the
  // listener starts.
  a.sin_port = 0;
  ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  ::listen(listen_fd_, 16);
  socklen_t len = sizeof(a);
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  listener_ = std::thread([this] { Listen(); });
}

FakeDevice::~FakeDevice() {
  // Setting `stop_` first ends the listener's loop and every `RecvAll`. The listener is joined
  // before the swap so no thread can be added afterwards. The joins run outside `lock_` because
  // each `Serve` takes that lock on its way out.
  stop_.store(true);
  if (listener_.joinable()) listener_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> g(lock_);
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
  ::close(listen_fd_);
}

void FakeDevice::Listen() {
  while (!stop_.load()) {
    pollfd pf{listen_fd_, POLLIN, 0};
    if (::poll(&pf, 1, 50) <= 0) continue;
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> g(lock_);
    // The new thread is added under `lock_`, which the destructor takes for its swap.
    threads_.emplace_back([this, fd] { Serve(fd); });
  }
}

void FakeDevice::Serve(int fd) {
  std::vector<uint8_t> req(kPkt);
  while (RecvAll(fd, req.data(), req.size(), stop_)) {
    const uint32_t cmd = Le32(req, kCmdAt);
    if (cmd == kLoginCmd) {
      const std::vector<uint8_t> reply =
          refuse_.load() ? LoginRefusal()
                         : LoginReply(1000 + static_cast<uint32_t>(logins_.fetch_add(1)), level_, cfg_);
      if (!SendAll(fd, reply.data(), reply.size())) break;
    } else if (cmd == kGetAllCmd) {
      // The head announces `sizeof(cfg_)` bytes, and the raw record follows on the same
      // connection.
      const std::vector<uint8_t> head = RawUnit(kCfgBlockMarker, sizeof(cfg_), 0, 0);
      if (!SendAll(fd, head.data(), head.size()) || !SendAll(fd, &cfg_, sizeof(cfg_))) break;
    } else if (cmd == kStartStreamCmd) {
      std::lock_guard<std::mutex> g(lock_);
      // No reply is sent. A later start-stream on another connection replaces this one as the push
      // target.
      stream_fd_ = fd;
      starts_.fetch_add(1);
    } else {
      std::vector<uint8_t> reply = req;
      // The echo sets the result word at offsets 20..23 to 1 in little-endian order.
      reply[kResultAt] = 1;
      std::fill(reply.begin() + kResultAt + 1, reply.begin() + kResultAt + 4, 0);
      if (!SendAll(fd, reply.data(), reply.size())) break;
    }
  }
  std::lock_guard<std::mutex> g(lock_);
  // Only this connection's own entry is cleared, so a stream held by another connection survives.
  // Closing under `lock_` keeps `Push` and `Unread` from using a closed descriptor.
  if (stream_fd_ == fd) stream_fd_ = -1;
  ::close(fd);
}

bool FakeDevice::Streaming() const {
  std::lock_guard<std::mutex> g(lock_);
  return stream_fd_ >= 0;
}

bool FakeDevice::Push(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> g(lock_);
  // Holding `lock_` during the send keeps `Serve` from closing the descriptor midway.
  return stream_fd_ >= 0 && SendAll(stream_fd_, bytes.data(), bytes.size());
}

namespace {

// The queues of one loopback connection in /proc/net/tcp ("local remote"
// addresses as the kernel prints them): bytes sent but not yet taken by the
// peer, and bytes received but not yet read by the application.
struct TQueues {
  bool found = false;
  size_t tx = 0, rx = 0;
};

std::string ProcAddress(const sockaddr_in& a) {
  char s[32];
  // Matches the kernel's format: the address as its stored 32-bit value in hex and the port in
  // host order. For example, port 8000 prints as 1F40.
  std::snprintf(s, sizeof s, "%08X:%04X", a.sin_addr.s_addr, ntohs(a.sin_port));
  return s;
}

TQueues QueuesOf(const sockaddr_in& local, const sockaddr_in& remote) {
  TQueues q;
  std::ifstream in("/proc/net/tcp");
  const std::string want = ProcAddress(local) + " " + ProcAddress(remote);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find(want);
    if (at == std::string::npos) continue;
    // "<local> <remote> <state> <tx>:<rx>"
    unsigned st = 0;
    unsigned long tx = 0, rx = 0;
    // After the matched pair come the state and then the transmit and receive queues in hex. If
    // several lines match, the last one wins.
    if (std::sscanf(line.c_str() + at + want.size(), " %x %lx:%lx", &st, &tx, &rx) != 3) continue;
    q.found = true;
    q.tx = tx;
    q.rx = rx;
  }
  return q;
}

}  // namespace

size_t FakeDevice::Unread() const {
  std::lock_guard<std::mutex> g(lock_);
  if (stream_fd_ < 0) return 0;
  sockaddr_in mine{}, player{};
  socklen_t n = sizeof mine;
  // `lock_` stays held so the descriptor cannot be closed while its addresses are read.
  if (::getsockname(stream_fd_, reinterpret_cast<sockaddr*>(&mine), &n) != 0) return SIZE_MAX;
  n = sizeof player;
  if (::getpeername(stream_fd_, reinterpret_cast<sockaddr*>(&player), &n) != 0) return SIZE_MAX;
  const TQueues out = QueuesOf(mine, player);
  const TQueues in = QueuesOf(player, mine);
  if (!out.found || !in.found) return SIZE_MAX;
  // The device's unsent-or-unacknowledged bytes plus the bytes waiting unread in the player's
  // socket.
  return out.tx + in.rx;
}

void FakeDevice::Cut() {
  std::lock_guard<std::mutex> g(lock_);
  // `shutdown` rather than `close`: `Serve` keeps ownership, sees its receive fail, then closes
  // the descriptor and clears `stream_fd_` itself.
  if (stream_fd_ >= 0) ::shutdown(stream_fd_, SHUT_RDWR);
}

}  // namespace playertest
