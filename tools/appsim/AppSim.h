#pragma once
// vzsim::AppSim: a stand-in for a recorder or video-wall appliance, for the
// client's appliance viewer. It answers the LAN search on UDP port 1888 of
// group 239.255.255.249, takes logins on its TCP port against its accounts,
// then sends JPEG screen pictures (the simulator's test picture, encoded as
// Motion JPEG) and keeps a journal of the mouse events it receives.
//
// Faults for tests: several search replies per request, a short search
// reply, a short login reply, a picture whose length field is far above any
// real screen. Run it only on loopback or inside a network namespace of the
// test's own: it joins the multicast group on the interface of `bindAddress`.
//
// Threads: one UDP thread and one TCP thread (one viewer at a time), both
// ended by Stop() and the destructor. The journal is guarded by its lock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vzsim {

struct AppSimOptions {
  std::string bindAddress = "127.0.0.1";  // TCP listener and the multicast interface
  std::string advertised;                  // the address put in search replies; bindAddress when empty
  std::map<std::string, std::string> accounts{{"admin", "admin"}};
  int replyCopies = 1;          // search replies sent per request
  bool shortSearchReply = false;  // replies of 20 bytes only
  bool shortLoginReply = false;   // a 30-byte login reply
  bool oversizePicture = false;   // a picture head claiming 64 MB, then a few bytes
  int pictureWidth = 352;
  int pictureHeight = 288;
  int pictureIntervalMs = 100;
  bool udp = true;  // answer the search
};

struct AppSimMouse {
  uint8_t event;
  int32_t x, y;
};

class AppSim {
 public:
  explicit AppSim(AppSimOptions options);
  ~AppSim();
  AppSim(const AppSim&) = delete;
  AppSim& operator=(const AppSim&) = delete;

  // Opens the sockets and starts the threads; false with `error`.
  bool Start(std::string* error);
  void Stop();
  uint16_t TcpPort() const { return tcpPort_; }

  std::vector<AppSimMouse> Journal() const;
  // Waits until the journal holds at least n events (false at the time-out).
  bool WaitJournal(size_t n, int timeoutMs) const;
  // Waits until the latest event is this one (false at the time-out).
  bool WaitLastMouse(uint8_t event, int32_t x, int32_t y, int timeoutMs) const;
  int SearchRequests() const { return searches_.load(); }
  int Logins() const { return logins_.load(); }
  int PicturesSent() const { return pictures_.load(); }

 private:
  void UdpLoop();
  void TcpLoop();
  void Serve(int fd);

  AppSimOptions opt_;
  int udp_ = -1;
  int listen_ = -1;
  uint16_t tcpPort_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> searches_{0};
  std::atomic<int> logins_{0};
  std::atomic<int> pictures_{0};
  std::thread udpThread_;
  std::thread tcpThread_;
  std::vector<std::vector<uint8_t>> jpegs_;  // made in Start, read-only afterwards

  mutable std::mutex journalLock_;
  mutable std::condition_variable journalWake_;
  std::vector<AppSimMouse> journal_;  // guarded by journalLock_
};

}  // namespace vzsim
