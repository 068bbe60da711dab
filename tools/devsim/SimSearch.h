#pragma once
// The simulator's LAN search responder: listens on UDP port 2000 (and the
// search multicast group) and answers every search request with one reply
// per device, each carrying that device's information and network records. A set-time
// request hands its seconds to the time sink. Other datagrams are ignored.
//
// Where the replies go: by default back to the requesting socket's address
// and port. With SetAnswerToGroup(true) they go to the search group
// 239.255.255.250 at the requesting socket's port instead, out of the
// interface that reaches the requester (found by the routing table), the way
// devices that answer to the group do. The packets are written from the
// simulator's own layout (SimLayout.h), not by the SDK's packet code.
//
// Threads: the answers run on the responder's receive thread; the answer
// source and time sink are called there and must be safe for that. Start
// and Stop belong to the owner's thread; Heard and SetAnswerToGroup may be
// called from any thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "SimLayout.h"

namespace vz {
class TMyUDP;
}

namespace vzsim {

// A device's information record (180 bytes) and network record (372 bytes)
// as its reply carries them.
struct SimSearchAnswer {
  std::array<uint8_t, layout::kInfoSize> info{};
  std::array<uint8_t, layout::kNetSize> net{};
};

// The fields a search shows, for devices made up on the spot (texts longer
// than 19 bytes are cut).
struct SimSearchDevice {
  SimSearchDevice(std::string deviceName, std::string address, int32_t deviceType, int32_t channelCount, int32_t port)
      : name(std::move(deviceName)), ip(std::move(address)), type(deviceType), channels(channelCount), dataPort(port) {}
  std::string name;
  std::string ip;
  int32_t type = 0;
  int32_t channels = 0;
  int32_t dataPort = 0;
  int32_t webPort = 80;
  std::string mac, mask, gateway, dns;
};
// Both records zero but for those fields, at the records' own offsets.
SimSearchAnswer SimSearchAnswerOf(const SimSearchDevice& device);

// A valid request as the responder heard it.
struct SimSearchRequest {
  std::string fromIP;
  int fromPort = 0;
  uint32_t cmd = 0;
  int32_t arg = 0;  // the Result field: seconds of a set-time request
};

// The 1460-byte reply a device sends for `answer`.
std::vector<uint8_t> SimSearchReply(const SimSearchAnswer& answer);

class SimSearch {
 public:
  using AnswerSource = std::function<std::vector<SimSearchAnswer>()>;
  using TimeSink = std::function<void(int64_t seconds)>;

  SimSearch(AnswerSource answers, TimeSink setTime);
  ~SimSearch();  // stops
  SimSearch(const SimSearch&) = delete;
  SimSearch& operator=(const SimSearch&) = delete;

  // Binds localIP:port; false (with `error`) when the port cannot be bound.
  bool Start(const std::string& localIP = "0.0.0.0", int port = 2000, std::string* error = nullptr);
  void Stop();
  bool Running() const;

  // Applies from the next request on.
  void SetAnswerToGroup(bool toGroup) { toGroup_.store(toGroup); }
  bool AnswerToGroup() const { return toGroup_.load(); }

  std::vector<SimSearchRequest> Heard() const;  // at most the last 256 requests

 private:
  void OnDatagram(vz::TMyUDP* sender, const char* buf, int len, const std::string& fromIP, int fromPort);

  AnswerSource answers_;
  TimeSink setTime_;
  std::atomic<bool> toGroup_{false};
  std::unique_ptr<vz::TMyUDP> udp_;
  mutable std::mutex heardLock_;  // guards heard_
  std::vector<SimSearchRequest> heard_;
};

}  // namespace vzsim
