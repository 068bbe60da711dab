/*
 * Same-direction clicks double the speed from 2 through 16, then wrap to 2; anything else restarts
 * at 2.
 */
#include "class_RemoteSpeed.h"

namespace vz {

uint32_t TRemoteSpeed::Fast(TFast direction) {
  if (!fast_ || direction != direction_ || last_ >= kMaxFast) {
    last_ = kFirstFast;
  } else {
    last_ *= 2;
  }
  fast_ = true;
  direction_ = direction;
  return last_;
}

uint32_t TRemoteSpeed::Normal() {
  fast_ = false;
  last_ = 1;
  return last_;
}

}  // namespace vz
