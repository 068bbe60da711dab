/*
 * Bridges the SDK's C record callbacks to a process-wide sink. SetRecordEventSink swaps a
 * shared_ptr under a mutex, and each callback copies it out, so a sink replaced during a call
 * stays alive until that call ends. The path callbacks fill the SDK's folder buffer through the
 * disk manager. The start and stop callbacks report recording state, then pass the file's details
 * to the disk manager, and catch every exception before returning to the SDK.
 */
#include "RecordEvents.h"

#include <cstring>
#include <mutex>

#include "class_DiskMgr.h"

namespace {

constexpr size_t kPathEventBytes = 40;  // the SDK's folder buffer

std::mutex g_sinkLock;
std::shared_ptr<const TRecordEventSink> g_sink;  // guarded by g_sinkLock

std::shared_ptr<const TRecordEventSink> Sink() {
  std::lock_guard<std::mutex> g(g_sinkLock);
  // The pointer is copied under the lock; callers then use the copy without holding it.
  return g_sink;
}

// Outside texts are read up to a bound, never trusted to end.
std::string Bounded(const char* text, size_t max = 4096) {
  // Null gives ""; otherwise at most max bytes are taken, 4096 unless a caller passes less.
  return text == nullptr ? std::string() : std::string(text, strnlen(text, max));
}

}  // namespace

void SetRecordEventSink(std::shared_ptr<const TRecordEventSink> sink) {
  std::lock_guard<std::mutex> g(g_sinkLock);
  g_sink = std::move(sink);
}

bool RecordPathInto(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  // The buffer is emptied first, so the SDK reads "" when no sink or disk manager fills it.
  buffer[0] = 0;
  const auto sink = Sink();
  return sink && sink->DiskMgr && sink->DiskMgr->FillRecordFolder(buffer, size);
}

extern "C" void VzRecPathEvent(char* dest) { RecordPathInto(dest, kPathEventBytes); }

extern "C" void VzRecPathExEvent(char* dest, int32_t destSize) {
  // A non-positive size leaves the buffer untouched.
  if (destSize > 0) RecordPathInto(dest, static_cast<size_t>(destSize));
}

extern "C" void VzRecStartEvent(const char* addr, int32_t port, int32_t chl, int32_t recType, double startTime,
                                const char* fileName, int32_t* extra) {
  try {
    const auto sink = Sink();
    if (!sink) return;
    const std::string ip = Bounded(addr, 256);
    // The recording state is reported even when the sink has no disk manager.
    if (sink->OnRecordState) sink->OnRecordState(ip, port, chl, true);
    if (!sink->DiskMgr) return;
    uint32_t pos = 0;
    // extra is written only when RecordStarted succeeds and the pointer is non-null.
    if (sink->DiskMgr->RecordStarted(ip, port, chl, recType, startTime, Bounded(fileName), pos) && extra != nullptr)
      *extra = static_cast<int32_t>(pos);
  } catch (...) {
    // Nothing crosses back into the SDK.
  }
}

extern "C" void VzRecStopEvent(const char* addr, int32_t port, int32_t chl, int32_t recType, int64_t fileSize,
                               double startTime, double stopTime, const char* fileName, int32_t extra) {
  try {
    const auto sink = Sink();
    if (!sink) return;
    const std::string ip = Bounded(addr, 256);
    if (sink->OnRecordState) sink->OnRecordState(ip, port, chl, false);
    if (!sink->DiskMgr) return;
    // The extra that the start event handed out comes back here, cast back to unsigned.
    sink->DiskMgr->RecordEnded(ip, port, chl, recType, startTime, stopTime, fileSize, Bounded(fileName),
                               static_cast<uint32_t>(extra));
  } catch (...) {
  }
}
