/*
 * Puts the calling thread at kDecodeThreadPriority through ApplyThreadPriority and returns its
 * result.
 */
#include "DecodePriority.h"

namespace vz {

bool LowerThisThreadForDecoding() { return ApplyThreadPriority(kDecodeThreadPriority); }

}  // namespace vz
