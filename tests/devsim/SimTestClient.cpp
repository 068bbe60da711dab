/*
 * Wraps one blocking IPv4 TCP socket for talking to the simulator one packet at a time. Connect
 * opens the socket and sets kTimeoutMs, in whole seconds, as both its receive and send time-out.
 * Send stamps each packet with the stored login id, and SendRaw then loops until every byte is
 * out. Recv reads exactly one kPktSize packet through RecvBytes and parses it. Login clears the
 * id, exchanges the request and keeps the reply's LoginId only when the reply parses, so later
 * Sends carry it. Close resets both the descriptor and the id, and Connect always calls it first.
 */
#include "SimTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace devsimtest {

SimTestClient::~SimTestClient() { Close(); }

bool SimTestClient::Connect(uint16_t port, const char* address) {
  Close();
  sockaddr_in addr{};
  if (::inet_pton(AF_INET, address, &addr.sin_addr) != 1) return false;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  // kTimeoutMs / 1000 drops any remainder, so 15000 gives 15 s and 0 µs. A receive that waits
  // longer returns -1, and the read loops treat that as failure.
  timeval tv{kTimeoutMs / 1000, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    Close();
    return false;
  }
  return true;
}

void SimTestClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  loginId_ = 0;
}

bool SimTestClient::SendRaw(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
    // A zero or negative result (error, time-out or peer gone) ends the loop. MSG_NOSIGNAL stops a
    // closed peer from raising SIGPIPE, so the test gets false instead of the process being
    // killed.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool SimTestClient::Send(vz::TCmdPkt pkt) {
  vz::StampPkt(pkt, loginId_);
  return SendRaw(&pkt, sizeof pkt);
}

bool SimTestClient::RecvBytes(std::vector<uint8_t>& out, size_t n) {
  out.assign(n, 0);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::recv(fd_, out.data() + got, n - got, 0);
    if (r <= 0) {
      // Keeps only the bytes that did arrive, so a caller can see how far a short read got.
      out.resize(got);
      return false;
    }
    got += static_cast<size_t>(r);
  }
  return true;
}

bool SimTestClient::WaitReadable(int ms) {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

bool SimTestClient::Recv(vz::TCmdPkt& out) {
  std::vector<uint8_t> bytes;
  return RecvBytes(bytes, vz::kPktSize) && vz::PktFromBytes(bytes.data(), bytes.size(), out);
}

bool SimTestClient::ReadUntilClosed(std::vector<uint8_t>& out, size_t limit) {
  out.clear();
  uint8_t buf[4096];
  while (out.size() < limit) {
    const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
    // recv returning 0 is an orderly close by the device. A negative return, including the receive
    // time-out, counts as not closed. Reaching limit without a close also returns false, and out
    // can overshoot limit by up to 4095 bytes.
    if (r == 0) return true;
    if (r < 0) return false;  // time-out or error: not closed
    out.insert(out.end(), buf, buf + r);
  }
  return false;
}

bool SimTestClient::Login(const std::string& user, const std::string& password, int32_t streamFlag,
                          vz::TLoginReply* reply) {
  vz::TCmdPkt req{};
  if (!vz::BuildLoginRequest({user, password, "127.0.0.1", streamFlag}, req)) return false;
  // Cleared before sending, so the login request itself is stamped with 0. It stays 0 when the
  // reply does not parse.
  loginId_ = 0;
  vz::TCmdPkt answer{};
  if (!Send(req) || !Recv(answer)) return false;
  vz::TLoginReply parsed;
  const bool ok = vz::ParseLoginReply(answer, parsed);
  // parsed is copied out even when parsing failed, so a caller can inspect a rejected reply.
  if (reply) *reply = parsed;
  loginId_ = ok ? parsed.LoginId : 0;
  return ok;
}

bool SimTestClient::Exchange(const vz::TCmdPkt& request, vz::TCmdPkt& reply) {
  return Send(request) && Recv(reply);
}

// Tries a fresh Connect every 20 ms until the deadline. The client goes out of scope on return,
// which closes any socket it opened.
bool ConnectsWithin(uint16_t port, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  SimTestClient c;
  while (std::chrono::steady_clock::now() < until) {
    if (c.Connect(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace devsimtest
