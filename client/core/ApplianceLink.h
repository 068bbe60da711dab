#pragma once
// TApplianceLink: the viewer's TCP connection to one appliance.
//
// Login() runs the blocking connect and login exchange (3000 ms each) and
// belongs on a worker, never the GUI thread. After an accepted login Start()
// runs two threads of the link's own:
//   - "vz appliance rx": cuts the stream into units (TApplianceUnitReader)
//     and hands each picture body to OnPicture, on that thread (the viewer
//     decodes it there, off the GUI thread); a foreign marker, an oversize
//     length, a closed or failed socket end it and call OnClosed once;
//   - "vz appliance tx": sends mouse events. Moves are coalesced: only
//     the latest unsent move goes out, so a slow appliance never makes the
//     pointer lag behind a queue; button events are kept in order (bounded)
//     and always go out, a pending move first.
// SendMouse may be called from any thread and never blocks on the network.
// Stop() (also the destructor) ends both threads and closes the socket; it
// must not be called from OnPicture or OnClosed.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ApplianceProto.h"

namespace vz {

class TApplianceLink {
 public:
  enum class TLoginResult { Accepted, Refused, BadReply, NoConnection, BadName };
  enum class TCloseReason { Stopped, PeerClosed, BadMarker, Oversize };

  static constexpr int kTimeoutMs = 3000;
  static constexpr size_t kMaxQueuedButtons = 64;

  TApplianceLink() = default;
  ~TApplianceLink();
  TApplianceLink(const TApplianceLink&) = delete;
  TApplianceLink& operator=(const TApplianceLink&) = delete;

  TLoginResult Login(const std::string& address, uint16_t port, const std::string& user,
                     const std::string& password);

  // Set before Start; called on the receive thread.
  std::function<void(std::vector<uint8_t> picture)> OnPicture;
  std::function<void(TCloseReason reason)> OnClosed;

  bool Start();
  void Stop();
  bool Running() const { return running_.load(); }

  void SendMouse(TApplianceMouse event, int32_t x, int32_t y);

 private:
  void RecvLoop();
  void SendLoop();
  bool SendAll(const std::vector<uint8_t>& bytes);

  int fd_ = -1;                     // owned by the caller's thread; the threads only use it while running
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::thread recv_;
  std::thread send_;

  std::mutex mouseLock_;
  std::condition_variable mouseWake_;
  std::optional<std::pair<int32_t, int32_t>> pendingMove_;  // guarded by mouseLock_
  std::deque<std::vector<uint8_t>> buttons_;               // guarded by mouseLock_
};

}  // namespace vz
