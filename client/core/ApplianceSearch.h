#pragma once
// TApplianceSearch: the viewer's search socket. Open() binds an ephemeral
// UDP port (the system picks a free one, so two viewers or another program
// on a fixed port never collide) and sends the search request to port 1888
// of group 239.255.255.249; the owner watches Fd() for replies (a
// QSocketNotifier on the GUI thread) and calls Read(), which never blocks.
// One thread at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "ApplianceProto.h"

namespace vz {

class TApplianceSearch {
 public:
  TApplianceSearch() = default;
  ~TApplianceSearch() { Close(); }
  TApplianceSearch(const TApplianceSearch&) = delete;
  TApplianceSearch& operator=(const TApplianceSearch&) = delete;

  // Closes an earlier socket first; false with `error` when the socket
  // cannot be opened or the request cannot be sent.
  bool Open(std::string* error);
  void Close();
  int Fd() const { return fd_; }
  uint16_t Port() const { return port_; }

  // The well-formed replies waiting on the socket (others are dropped).
  std::vector<TApplianceReply> Read();

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace vz
