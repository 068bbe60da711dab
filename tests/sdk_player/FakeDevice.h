#pragma once
// A scripted device on loopback for the player's stream tests: it answers
// the login (with a chosen user level) and the whole-configuration request,
// remembers which connection asked for the stream, and sends on that
// connection exactly the bytes a test pushes. Everything else is answered
// with an echo. Every packet and unit it sends comes from the device-side
// builders of tests/support (DevicePackets.h), never from the client's packet
// code. All functions may be called from any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "DevicePackets.h"
#include "vz_records.h"

namespace playertest {

vz::TDevCfg DefaultCfg();

// Stream units as the device sends them.
using vztest::AlarmUnit;
using vztest::FrameUnit;
using vztest::RawUnit;
using vztest::StatusUnit;

class FakeDevice {
 public:
  explicit FakeDevice(int32_t userLevel = 3, const vz::TDevCfg& cfg = DefaultCfg());
  ~FakeDevice();
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;

  uint16_t Port() const { return port_; }
  int Logins() const { return logins_.load(); }
  int StartStreams() const { return starts_.load(); }
  bool Streaming() const;
  // Sends on the stream connection; false when there is none.
  bool Push(const std::vector<uint8_t>& bytes);
  // Bytes pushed that the player has not read yet (in flight or waiting in
  // its socket); 0 without a stream connection, SIZE_MAX when the queues
  // cannot be seen. 0 after a push means the player's reader took it all.
  size_t Unread() const;
  // Closes the stream connection.
  void Cut();
  void SetRefuseLogin(bool on) { refuse_.store(on); }

 private:
  void Listen();
  void Serve(int fd);

  const int32_t level_;
  const vz::TDevCfg cfg_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> refuse_{false};
  std::atomic<int> logins_{0};
  std::atomic<int> starts_{0};
  mutable std::mutex lock_;
  int stream_fd_ = -1;  // guarded by lock_
  std::vector<std::thread> threads_;  // guarded by lock_
  std::thread listener_;
};

}  // namespace playertest
