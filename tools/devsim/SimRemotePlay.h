#pragma once
// Plays one of the device's recordings to a remote-playback connection
// after "start sending" (code 3), on a thread of its own beside the
// connection's reading thread, obeying play control (code 12):
//   play      every frame in file order, video paced by its time stamps;
//   pause     nothing;
//   stop      back to the first frame, then pause;
//   fast fwd  the next key frame every 300 / speed ms;
//   fast back the key frame before (by the back-links) every 300 / speed ms;
//   step      the next (previous) key frame once, then pause;
//   drag      the key frame at or after the position, then play.
// The end of the file pauses. Frames go out exactly as the file holds them
// (the stream-type field carries the back-link). The device's media faults
// act here too: garbage before every video frame, a unit announcing
// 512,000 bytes (one past what a remote player takes) with its body once a
// second, a video frame cut in half and the connection closed, silence, and
// flood (play sends as fast as the reader takes it: a reader's throughput).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vzsim {

class SimDevice;
class SimLink;

class SimRemotePlay {
 public:
  // `file` is the recording's bytes (header and frames).
  SimRemotePlay(SimDevice& device, SimLink& link, std::vector<uint8_t> file);
  ~SimRemotePlay();  // stops and joins
  SimRemotePlay(const SimRemotePlay&) = delete;
  SimRemotePlay& operator=(const SimRemotePlay&) = delete;

  void Control(uint32_t state, uint32_t speed, uint32_t position);

 private:
  struct Frame {
    uint64_t at = 0;
    uint32_t bytes = 0;  // head and payload
    bool video = false, key = false;
    uint64_t stampUs = 0;
    uint32_t link = 0;
  };
  void Run();
  bool FrameAt(uint64_t at, Frame* f) const;
  // The next video key frame at or after `from`; false at the end.
  bool NextKey(uint64_t from, Frame* f) const;
  bool Send(const Frame& f);
  // Waits up to `ms` or until a new control comes or stop; false on stop.
  bool Wait(int ms, uint64_t serial);

  SimDevice& device_;
  SimLink& link_;
  const std::vector<uint8_t> file_;  // read-only after construction
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;      // guarded by mutex_
  uint32_t state_;         // guarded by mutex_
  uint32_t speed_ = 1;     // guarded by mutex_
  uint32_t position_ = 0;  // guarded by mutex_
  uint64_t serial_ = 0;    // guarded by mutex_: one more for every control

  // Owned by the sending thread.
  uint64_t pos_;
  bool haveKey_ = false;
  Frame lastKey_;
  uint32_t noise_ = 0x2468ACE1u;
  std::chrono::steady_clock::time_point nextOverLong_{};
};

}  // namespace vzsim
