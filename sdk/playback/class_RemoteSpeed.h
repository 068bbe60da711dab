#pragma once
// TRemoteSpeed: the speeds the remote playback window sends with its play
// controls. Play, pause and the steps go at speed 1; each click of the same
// fast button doubles the speed, starting at 2 and going back to 2 after
// 16 (2, 4, 8, 16, 2, ...); the other fast button, or any other control in
// between, starts again at 2. Stop is sent with the last speed sent.
// Plain value type; the GUI thread owns it.
#include <cstdint>

namespace vz {

class TRemoteSpeed {
 public:
  enum class TFast { Backward, Forward };
  static constexpr uint32_t kFirstFast = 2;
  static constexpr uint32_t kMaxFast = 16;

  // The speed of the next click of a fast button.
  uint32_t Fast(TFast direction);
  // Play, pause, steps: speed 1.
  uint32_t Normal();
  // Stop: the last speed sent (1 before anything was sent).
  uint32_t Last() const { return last_; }

 private:
  uint32_t last_ = 1;
  bool fast_ = false;
  TFast direction_ = TFast::Forward;
};

}  // namespace vz
