#pragma once
// The scheduling level of the threads that receive and decode pictures.
//
// The operator's window must keep its processor while decoding saturates
// the machine: a single GUI event held up by decoding threads shows as a
// frozen window although the event itself needs only a few milliseconds.
// Every thread that reads or decodes a stream therefore runs below the GUI
// thread, which stays at the normal level.
//
// How. On Linux each thread has its own nice value; raising one's own is
// allowed without privileges (lowering it back is not, so a thread made
// from a lowered thread stays lowered, as it should). These threads run at
// nice 10: against the GUI thread's 0 the scheduler weighs them about a
// tenth, and a GUI thread that wakes gets an earlier deadline and takes a
// processor from one of them at once. The other unprivileged choices do
// worse: SCHED_BATCH keeps the normal weight (the GUI thread still waits
// its turn), and SCHED_IDLE yields even to a niced background job, so
// pictures would be lost on any busy host. The threads keep their normal
// scheduling class, so a picture still comes in time whenever the GUI
// thread is idle.
#include "ThreadPriority.h"

namespace vz {

// The level TTimers / TThreadRec take for a reading or decoding thread.
inline constexpr TThreadPriority kDecodeThreadPriority = TThreadPriority::Lowest;

// Puts the calling thread at that level; false when the system refused
// (it then keeps the level it had).
bool LowerThisThreadForDecoding();

}  // namespace vz
