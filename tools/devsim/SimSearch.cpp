/*
 * Answers LAN search and set-time datagrams for the simulator. Start binds a TMyUDP socket on the
 * search multicast group and routes each received datagram to OnDatagram, which runs on the
 * socket's receive thread. OnDatagram validates the packet, records it in the bounded heard_ list
 * under heardLock_, and then either hands set-time seconds to the sink or builds one reply per
 * answer from the answer source. Replies go back to the requester, or to the group through
 * SendToGroup when toGroup_ is set. SimSearchAnswerOf and SimSearchReply write the records and the
 * packet at the fixed offsets of the layout.
 */
#include "SimSearch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "MyUDP.h"
#include "SimBytes.h"
#include "SimLayout.h"

namespace vzsim {

namespace {

// Once 256 requests are held, the oldest is dropped for each new one.
constexpr size_t kHeardLimit = 256;
// Group answers stay on the link they were asked on.
constexpr int kGroupAnswerTTL = 1;

// Ensures that the network record copied into a reply fits inside the packet.
static_assert(layout::kSearchNet + layout::kNetSize <= layout::kPktSize);

// Sends `replies` to the search group at `port`, out of the interface whose
// address the routing table picks to reach `towardIP`. One short-lived
// socket per request: searches are rare and the requester's network decides
// the interface each time.
void SendToGroup(const std::string& towardIP, int port, const std::vector<std::vector<uint8_t>>& replies) {
  sockaddr_in toward{};
  toward.sin_family = AF_INET;
  toward.sin_port = htons(static_cast<uint16_t>(port));
  sockaddr_in group = toward;
  // An unparsable requester address means no reply is sent; nothing is reported.
  if (::inet_pton(AF_INET, towardIP.c_str(), &toward.sin_addr) != 1 ||
      ::inet_pton(AF_INET, layout::kSearchGroup, &group.sin_addr) != 1) {
    return;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // Connecting a datagram socket sends nothing; it only lets the routing
  // table choose the local address, which then names the interface.
  sockaddr_in local{};
  socklen_t localLen = sizeof local;
  ip_mreqn via{};
  const int ttl = kGroupAnswerTTL;
  sockaddr_in unspec{};
  // Connecting to an AF_UNSPEC address dissolves the association, so that sendto to the group is
  // allowed afterwards.
  unspec.sin_family = AF_UNSPEC;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&toward), sizeof toward) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) == 0 &&
      ::connect(fd, reinterpret_cast<const sockaddr*>(&unspec), sizeof unspec) == 0) {
    // ip_mreqn selects the outgoing interface by its local address, with the interface index left
    // at zero.
    via.imr_address = local.sin_addr;
    // Any failed step in this chain skips sending altogether, and the socket is closed either way.
    if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via) == 0 &&
        ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0) {
      for (const auto& reply : replies) {
        ::sendto(fd, reply.data(), reply.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&group), sizeof group);
      }
    }
  }
  ::close(fd);
}

}  // namespace

SimSearchAnswer SimSearchAnswerOf(const SimSearchDevice& device) {
  SimSearchAnswer a;
  uint8_t* info = a.info.data();
  uint8_t* net = a.net.data();
  // Every text field has the same width, and PutText is given that width, so a longer text is cut
  // to fit.
  const size_t text = layout::kSearchTextField;
  PutText(info, a.info.size(), layout::kInfoName, text, device.name);
  PutU32(info, a.info.size(), layout::kInfoType, static_cast<uint32_t>(device.type));
  PutU32(info, a.info.size(), layout::kInfoChannels, static_cast<uint32_t>(device.channels));
  PutU32(net, a.net.size(), layout::kNetDataPort, static_cast<uint32_t>(device.dataPort));
  PutU32(net, a.net.size(), layout::kNetWebPort, static_cast<uint32_t>(device.webPort));
  PutText(net, a.net.size(), layout::kNetIP, text, device.ip);
  PutText(net, a.net.size(), layout::kNetMac, text, device.mac);
  PutText(net, a.net.size(), layout::kNetMask, text, device.mask);
  PutText(net, a.net.size(), layout::kNetGateway, text, device.gateway);
  PutText(net, a.net.size(), layout::kNetDns, text, device.dns);
  return a;
}

std::vector<uint8_t> SimSearchReply(const SimSearchAnswer& answer) {
  // Starts all zero, so every field not written below stays zero, as requests and replies expect.
  std::vector<uint8_t> p(layout::kPktSize, 0);
  PutU32(p.data(), p.size(), layout::kMarker1, layout::kMarkPacket);
  PutU32(p.data(), p.size(), layout::kLength, layout::kPktLength);
  PutU32(p.data(), p.size(), layout::kCmd, layout::kSearch);
  std::memcpy(p.data() + layout::kSearchInfo, answer.info.data(), layout::kInfoSize);
  std::memcpy(p.data() + layout::kSearchNet, answer.net.data(), layout::kNetSize);
  return p;
}

SimSearch::SimSearch(AnswerSource answers, TimeSink setTime)
    : answers_(std::move(answers)), setTime_(std::move(setTime)) {}

SimSearch::~SimSearch() { Stop(); }

bool SimSearch::Start(const std::string& localIP, int port, std::string* error) {
  // Stops any earlier socket first, so Start can be called again to rebind.
  Stop();
  auto udp = std::make_unique<vz::TMyUDP>();
  udp->SetLocalIP(localIP);
  udp->SetPort(port);
  udp->SetMultiCastIP(layout::kSearchGroup);
  int bindError = 0;
  // The handler captures a local variable by reference, so it is removed right after activation
  // and before Start returns.
  udp->SetOnError([&bindError](vz::TMyUDP*, int code) { bindError = code; });
  udp->SetOnRecvData([this](vz::TMyUDP* sender, const char* buf, int len, const std::string& ip, int fromPort) {
    OnDatagram(sender, buf, len, ip, fromPort);
  });
  udp->SetActive(true);
  udp->SetOnError(nullptr);
  // Activation failure is detected through Active(), with the code the error handler caught.
  if (!udp->Active()) {
    if (error) *error = "cannot bind UDP " + localIP + ":" + std::to_string(port) + ": " + std::strerror(bindError);
    return false;
  }
  udp_ = std::move(udp);
  return true;
}

void SimSearch::Stop() {
  if (!udp_) return;
  // The receive handler holds this, so it is detached before the socket is shut down and freed.
  udp_->SetOnRecvData(nullptr);
  udp_->SetActive(false);
  udp_.reset();
}

bool SimSearch::Running() const { return udp_ && udp_->Active(); }

std::vector<SimSearchRequest> SimSearch::Heard() const {
  std::lock_guard<std::mutex> lock(heardLock_);
  // Returns a copy, so callers on other threads never touch heard_ without the lock.
  return heard_;
}

void SimSearch::OnDatagram(vz::TMyUDP* sender, const char* buf, int len, const std::string& fromIP, int fromPort) {
  // Only datagrams of exactly the packet size are considered; shorter or longer ones are dropped
  // silently.
  if (buf == nullptr || len != static_cast<int>(layout::kPktSize)) return;
  const auto* p = reinterpret_cast<const uint8_t*>(buf);
  const size_t n = layout::kPktSize;
  if (GetU32(p, n, layout::kMarker1) != layout::kMarkPacket || GetU32(p, n, layout::kLength) != layout::kPktLength) {
    return;
  }
  SimSearchRequest req;
  req.fromIP = fromIP;
  req.fromPort = fromPort;
  req.cmd = GetU32(p, n, layout::kCmd);
  // The Result field is read as signed, so set-time seconds can be negative.
  req.arg = static_cast<int32_t>(GetU32(p, n, layout::kResult));
  if (req.cmd != layout::kSearch && req.cmd != layout::kSetTime) return;
  // A device's own reply is command 26 too (and, answered to the group, may
  // come back here); only a request has no device address in it.
  if (req.cmd == layout::kSearch && p[layout::kSearchNet + layout::kNetIP] != 0) return;
  {
    std::lock_guard<std::mutex> lock(heardLock_);
    // Erasing the front keeps heard_ in arrival order.
    if (heard_.size() >= kHeardLimit) heard_.erase(heard_.begin());
    heard_.push_back(req);
  }
  // Set-time requests are recorded in heard_ but never answered.
  if (req.cmd == layout::kSetTime) {
    if (setTime_) setTime_(req.arg);
    return;
  }
  if (!answers_) return;
  std::vector<std::vector<uint8_t>> replies;
  // The answer source is called anew for each request, so device changes show up at once; an empty
  // list sends nothing.
  for (const SimSearchAnswer& answer : answers_()) replies.push_back(SimSearchReply(answer));
  if (toGroup_.load()) {
    SendToGroup(fromIP, fromPort, replies);
    return;
  }
  // The replies go out through the receiving socket, back to the exact address and port of the
  // request.
  for (const auto& reply : replies) sender->SendTo(reply.data(), static_cast<int>(reply.size()), fromPort, fromIP);
}

}  // namespace vzsim
