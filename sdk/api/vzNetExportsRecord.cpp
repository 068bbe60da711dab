// Exports of the live player: local recording and snapshots. The player
// answers false for each while it has no recorder or picture to work with.
#include <string>

#include "NetApiGuard.h"
#include "class_NetCallbacks.h"
#include "class_Recorder.h"

using vz::api::GuardBool;
using vz::api::Text;

namespace {

// The recorders of a player raise the events vzNet_SetRecordEvent stored
// for it; only the events set at that moment are handed out.
vz::TRecEvents EventsOf(const void* player) {
  // A default record carries no events. It is returned as is when the player has no callbacks
  // object.
  vz::TRecEvents events;
  // The shared_ptr is copied into every lambda below, so the callbacks object outlives a recorder
  // that still holds these events.
  const std::shared_ptr<vz::TNetCallbacks> cb = vz::TNetCallbacks::Of(player);
  if (!cb) return events;
  // This is a snapshot of the current setters. A later vzNet_SetRecordEvent call does not change
  // events already handed to a recorder.
  const vz::TNetCallbacks::TRecord set = cb->Record();
  if (set.Start != nullptr) {
    events.Start = [cb](const char* addr, int32_t port, int32_t chl, int32_t kind, vz::TDateTime start,
                        const char* file, int32_t* slot) { cb->RecStart(addr, port, chl, kind, start, file, slot); };
  }
  if (set.Stop != nullptr) {
    events.Stop = [cb](const char* addr, int32_t port, int32_t chl, int32_t kind, int64_t bytes, vz::TDateTime start,
                       vz::TDateTime stop, const char* file,
                       int32_t slot) { cb->RecStop(addr, port, chl, kind, bytes, start, stop, file, slot); };
  }
  // PathEx is preferred when both slots are set. Its lambda passes the buffer size on, narrowed to
  // int32_t, and PathBytes tells the recorder which buffer size to supply.
  if (set.PathEx != nullptr) {
    events.Path = [cb](char* folder, std::size_t size) { cb->RecPathEx(folder, static_cast<int32_t>(size)); };
    events.PathBytes = vz::kRecPathExBytes;
  } else if (set.Path != nullptr) {
    // The plain path event ignores the size; its recorder buffer is kRecPathEventBytes.
    events.Path = [cb](char* folder, std::size_t) { cb->RecPath(folder); };
    events.PathBytes = vz::kRecPathEventBytes;
  }
  return events;
}

// EventsOf is registered with TRecorder while this file's statics are initialized. The comma
// expression yields true, so the registration can serve as a const bool initializer.
const bool kEventsInstalled = (vz::TRecorder::SetEventSource(EventsOf), true);

}  // namespace

extern "C" {

VZSDK_API vzBool vzNet_StartNmlRec(vzNetHandle Handle, int32_t Chl) {
  // Chl is passed through as given; per the header, -1 means all channels.
  return GuardBool("vzNet_StartNmlRec", Handle, [&](TAxPlay& p) { return p.StartNmlRec(Chl); });
}

VZSDK_API vzBool vzNet_StopNmlRec(vzNetHandle Handle, int32_t Chl) {
  return GuardBool("vzNet_StopNmlRec", Handle, [&](TAxPlay& p) { return p.StopNmlRec(Chl); });
}

VZSDK_API vzBool vzNet_StartAlmRec(vzNetHandle Handle, int32_t Chl) {
  return GuardBool("vzNet_StartAlmRec", Handle, [&](TAxPlay& p) { return p.StartAlmRec(Chl); });
}

VZSDK_API vzBool vzNet_StopAlmRec(vzNetHandle Handle, int32_t Chl) {
  return GuardBool("vzNet_StopAlmRec", Handle, [&](TAxPlay& p) { return p.StopAlmRec(Chl); });
}

VZSDK_API vzBool vzNet_IsNmlRec(vzNetHandle Handle, int32_t Chl) {
  return GuardBool("vzNet_IsNmlRec", Handle, [&](TAxPlay& p) { return p.IsNmlRec(Chl); });
}

VZSDK_API vzBool vzNet_IsAlmRec(vzNetHandle Handle, int32_t Chl) {
  return GuardBool("vzNet_IsAlmRec", Handle, [&](TAxPlay& p) { return p.IsAlmRec(Chl); });
}

VZSDK_API vzBool vzNet_SetRecTimeLen(vzNetHandle Handle, int32_t NmlTimeLen, int32_t AlmPrevTimeLen,
                                     int32_t AlmTimeLen) {
  return GuardBool("vzNet_SetRecTimeLen", Handle, [&](TAxPlay& p) {
    // The three lengths are stored as given, and the answer is true once the handle resolves.
    p.SetRecTimeLen(NmlTimeLen, AlmPrevTimeLen, AlmTimeLen);
    return true;
  });
}

VZSDK_API vzBool vzNet_SetRecPath(vzNetHandle Handle, const char* NmlRecPath, const char* AlmRecPath,
                                  const char* SnapshotPath) {
  return GuardBool("vzNet_SetRecPath", Handle, [&](TAxPlay& p) {
    // Text turns each null folder into an empty string.
    p.SetRecPath(Text(NmlRecPath), Text(AlmRecPath), Text(SnapshotPath));
    return true;
  });
}

VZSDK_API vzBool vzNet_SaveToJpg(vzNetHandle Handle, int32_t Chl, const char* FileName) {
  // The JPEG result of the player is the answer; a null FileName is passed on as empty text.
  return GuardBool("vzNet_SaveToJpg", Handle, [&](TAxPlay& p) { return p.SaveToJpg(Chl, Text(FileName)); });
}

}  // extern "C"
