#pragma once
// The three record events the client hands to the SDK for every player
// (vzNet_SetRecordEventEx): the path event asks the storage manager for the
// record folder, the start and stop events write and complete index records
// and tell the console (record-state, file lengths) through the sink.
//
// The events carry no user pointer, so they reach the manager through one
// process-wide sink, installed by TApp when the manager exists and removed
// before it goes. They run on SDK threads: the sink is swapped and copied
// under a lock and used outside it; a copy keeps the manager alive while an
// event runs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "vzSDK.h"

class TDiskMgr;

struct TRecordEventSink {
  std::shared_ptr<TDiskMgr> DiskMgr;
  // A recording of a channel began (true) or ended (false); any thread.
  std::function<void(const std::string& devIP, int32_t port, int32_t chl, bool recording)> OnRecordState;
};

// Installs the sink (null: none; the events then write nothing).
void SetRecordEventSink(std::shared_ptr<const TRecordEventSink> sink);

// The record folder into a buffer of size bytes: the one place both the
// 40-byte path event and a larger buffer are served from. False, with an
// empty text, when there is no manager, no usable root, or no room.
bool RecordPathInto(char* buffer, size_t size);

extern "C" {
void VzRecStartEvent(const char* addr, int32_t port, int32_t chl, int32_t recType, double startTime,
                     const char* fileName, int32_t* extra);
void VzRecStopEvent(const char* addr, int32_t port, int32_t chl, int32_t recType, int64_t fileSize, double startTime,
                    double stopTime, const char* fileName, int32_t extra);
// The SDK's 40-byte folder buffer (vzNet_SetRecordEvent).
void VzRecPathEvent(char* dest);
// A buffer of destSize bytes (vzNet_SetRecordEventEx): what the client uses.
void VzRecPathExEvent(char* dest, int32_t destSize);
}
