/*
 * Opens a receive-only UDP socket joined to one multicast group on one interface, following the
 * steps the header describes, and returns its descriptor or -1 with an errno value.
 */
#include "GroupReceiver.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vz {

int OpenGroupReceiver(const in_addr& group, const in_addr& localIP, int port, int* error) {
  int ignored = 0;
  // Without an error pointer, errors land in a local variable, so every path can assign err
  // unconditionally.
  int& err = error != nullptr ? *error : ignored;
  if (port < 0 || port > 65535 || !IN_MULTICAST(ntohl(group.s_addr))) {
    err = EINVAL;
    return -1;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  const int one = 1, off = 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr = group;
  ip_mreq mreq{};
  mreq.imr_multiaddr = group;
  mreq.imr_interface = localIP;
  // SO_REUSEADDR must come before bind to take effect; the first failing step stops the chain and
  // its errno is reported.
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
    err = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace vz
