/*
 * Opens a non-blocking UDP socket on a port the system picks, multicasts one search request from
 * it, and later drains the replies waiting on that socket without blocking. Open, Close and Read
 * share fd_ and port_. Read returns nothing until Open has succeeded, and each Open starts over
 * with a fresh socket and a fresh request.
 */
#include "ApplianceSearch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vz {

bool TApplianceSearch::Open(std::string* error) {
  // Releases any earlier socket before fd_ is replaced, so calling Open twice does not leak a
  // descriptor.
  Close();
  // The error text is built before Close runs, because close can overwrite errno.
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    Close();
    return false;
  };
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return fail("socket");
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = 0;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return fail("bind");
  socklen_t len = sizeof local;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &len);
  port_ = ntohs(local.sin_port);
  const unsigned char ttl = 1;  // the appliances are on this LAN
  ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
  sockaddr_in group{};
  group.sin_family = AF_INET;
  group.sin_port = htons(kApplianceSearchPort);
  inet_pton(AF_INET, kApplianceGroup, &group.sin_addr);
  const std::vector<uint8_t> request = BuildApplianceSearch();
  if (::sendto(fd_, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&group), sizeof group) !=
      static_cast<ssize_t>(request.size()))
    return fail("send");
  return true;
}

void TApplianceSearch::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  port_ = 0;
}

std::vector<TApplianceReply> TApplianceSearch::Read() {
  std::vector<TApplianceReply> replies;
  if (fd_ < 0) return replies;
  // A reply has 36 bytes; a larger datagram is read whole (and refused by
  // its size), never taken in part.
  uint8_t buf[2048];
  // At most 256 datagrams are taken per call; any left over wait for the next Read. Because the
  // socket is non-blocking, recv fails with EAGAIN once the queue is empty, which ends the loop.
  for (int i = 0; i < 256; ++i) {
    // With MSG_TRUNC, Linux UDP reports the datagram's full length even when it exceeds buf, so
    // the next check can recognise an oversized datagram and skip it.
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_TRUNC);
    if (n < 0) break;
    if (static_cast<size_t>(n) > sizeof buf) continue;
    if (auto reply = ParseApplianceReply(buf, static_cast<size_t>(n))) replies.push_back(std::move(*reply));
  }
  return replies;
}

}  // namespace vz
