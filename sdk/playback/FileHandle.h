#pragma once
// The handle of the vzFile_ exports. The playback thread keeps its own
// reference to the player, so a thread that outlives Close never sees it
// freed. The SDK's own windows reach the player behind a handle here.
#include <memory>

#include "class_FilePlay.h"

struct vzFilePlayer {
  std::shared_ptr<vz::TFilePlay> play;
};

namespace vz {

inline TFilePlay* FilePlayOf(vzFileHandle h) { return h != nullptr ? h->play.get() : nullptr; }

}  // namespace vz
