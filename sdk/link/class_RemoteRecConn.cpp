/*
 * Owns one socket and the login id stamped into every command packet. It sends one fixed-size
 * packet at a time and reads replies of the same size, or raw stream bytes after PlayStart. Search
 * and ReadWebPort connect on demand, while Open, PlayStart and PlayCtrl only check LoggedIn and
 * never connect. Replies are awaited in 50 ms poll slices, so the shared cancel flag can cut any
 * wait short.
 */
#include "class_RemoteRecConn.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

namespace vz {

namespace {
constexpr int kSliceMs = 50;
}

TRemoteRecConn::TRemoteRecConn(TRemoteTarget target, const std::atomic<bool>* cancel)
    : target_(std::move(target)), cancel_(cancel), skt_(TSktFlavour::Sdk) {}

TRemoteRecConn::~TRemoteRecConn() { Close(); }

void TRemoteRecConn::Close() {
  skt_.Close();
  loginId_ = 0;
}

bool TRemoteRecConn::Send(const TCmdPkt& p) {
  TCmdPkt out = p;
  // The stamp goes on a copy, so the caller's packet stays unchanged.
  StampPkt(out, loginId_);
  return skt_.Active() && skt_.SendExact(PktBytes(out), static_cast<int>(kPktSize), kRemoteSendMs);
}

bool TRemoteRecConn::Reply(TCmdPkt& out, int timeoutMs) {
  // Wait for the first byte in slices, then take the packet in one bounded read.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (Cancelled() || !skt_.Active()) return false;
    pollfd p{skt_.Handle(), POLLIN, 0};
    // Any readiness, hang-up included, ends the wait; RecvExact then meets the failure.
    if (::poll(&p, 1, kSliceMs) > 0) break;
    if (std::chrono::steady_clock::now() >= until) return false;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  // The rest of the budget goes to the read, but never less than one slice. With 5000 ms and a
  // first byte after 1200 ms, about 3800 ms remain; after 4990 ms, the read still gets 50 ms.
  const auto ms = static_cast<uint32_t>(left.count() > kSliceMs ? left.count() : kSliceMs);
  if (!skt_.RecvExact(PktBytes(out), static_cast<int>(kPktSize), ms)) {
    // When the read lost the socket, the login is dropped too, so the next ConnectLogin starts
    // over.
    if (!skt_.Active()) loginId_ = 0;
    return false;
  }
  return true;
}

bool TRemoteRecConn::ConnectLogin() {
  if (LoggedIn()) return true;
  Close();
  // A port outside 1 to 65535 is refused before any connect.
  if (Cancelled() || target_.DataPort < 1 || target_.DataPort > 65535) return false;
  skt_.SetHost(target_.Host);
  skt_.SetPort(target_.DataPort);
  skt_.SetConnTimeOut(kRemoteConnectMs);
  skt_.Open();
  if (!skt_.Active()) return false;
  TLoginRequest req;
  req.UserName = target_.UserName;
  req.Password = target_.Password;
  req.SvrAddr = target_.Host;
  TCmdPkt p{};
  TLoginReply reply;
  TCmdPkt in{};
  // Any failing step closes the socket, so a half-done login never counts as logged in.
  if (!BuildLoginRequest(req, p) || !Send(p) || !Reply(in, kRemoteReplyMs) || !ParseLoginReply(in, reply)) {
    Close();
    return false;
  }
  loginId_ = reply.LoginId;
  return true;
}

bool TRemoteRecConn::Search(uint32_t fromSeconds, uint32_t toSeconds, TRecSearchList& list) {
  TCmdPkt p{};
  if (!BuildRemoteSearch(target_.Host, fromSeconds, toSeconds, p) || !ConnectLogin() || !Send(p)) return false;
  TCmdPkt in{};
  // The first reply gets the long search timeout, and every later one the normal reply timeout.
  int timeout = kRemoteFirstSearchReplyMs;
  for (;;) {
    if (!Reply(in, timeout)) {
      // A silent device ends the listing: TimedOut after some packets, Refused when none came.
      list.Finish();
      break;
    }
    if (list.Add(in) != TRecSearchList::TStep::More) break;
    timeout = kRemoteReplyMs;
  }
  // A timeout after some rows still counts as success.
  return list.End() != TRecSearchList::TEnd::Refused;
}

int TRemoteRecConn::ReadWebPort() {
  TCmdPkt p{};
  TCmdPkt in{};
  TNetCfg net{};
  if (!BuildRecordGet(TRecordKind::Net, 0, p) || !ConnectLogin() || !Send(p) || !Reply(in, kRemoteReplyMs) ||
      !ReplyEchoes(kCmdGetNetCfg, in) || !ReadRecord(in, TRecordKind::Net, &net, sizeof net)) {
    return 0;
  }
  return net.WebPort >= 1 && net.WebPort <= 65535 ? net.WebPort : 0;
}

bool TRemoteRecConn::Open(const std::string& fileName, uint8_t (&header)[rrec::kRecHeaderBytes]) {
  TCmdPkt p{};
  TCmdPkt in{};
  // Does not connect: without a live login it fails before sending.
  return BuildRemoteOpen(fileName, p) && LoggedIn() && Send(p) && Reply(in, kRemoteReplyMs) &&
         ParseRemoteOpenReply(in, header) && in.Result != 0;
}

bool TRemoteRecConn::PlayStart(const std::string& fileName) {
  TCmdPkt p{};
  return BuildRemotePlayStart(fileName, p) && LoggedIn() && Send(p);
}

bool TRemoteRecConn::PlayCtrl(uint32_t state, uint32_t speed, uint32_t position) {
  TCmdPkt p{};
  BuildRemotePlayCtrl(state, speed, position, p);
  return LoggedIn() && Send(p);
}

int TRemoteRecConn::ReadSome(uint8_t* buf, int max, int timeoutMs) {
  if (!skt_.Active() || buf == nullptr || max <= 0) return -1;
  pollfd p{skt_.Handle(), POLLIN, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  // A timeout or an interrupted poll reads as 0 bytes; any other poll error reads as -1.
  if (ready <= 0) return ready < 0 && errno != EINTR ? -1 : 0;
  const ssize_t n = ::recv(skt_.Handle(), buf, static_cast<size_t>(max), MSG_DONTWAIT);
  if (n > 0) return static_cast<int>(n);
  // Nothing ready despite poll, or an interrupted recv, is not treated as an error.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  Close();  // the device closed the connection: the next play logs in again
  return -1;
}

bool TRemoteRecConn::Flush(int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int unacked = 0;
    // SIOCOUTQ gives the bytes in the send queue that the peer has not yet acknowledged.
    if (!skt_.Active() || ::ioctl(skt_.Handle(), SIOCOUTQ, &unacked) != 0) return false;
    if (unacked == 0) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    ::poll(nullptr, 0, 1);  // acknowledgements raise no event to wait for
  }
}

}  // namespace vz
