#pragma once
// Cuts the byte stream a device sends after "start sending" (code 3) into
// units: a 4-byte marker (0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC, 0xEEEEEEEE or
// 0xFFFFFFFF), a 4-byte length of 0 ... 511,999, then the body. Video and
// audio units (record frames) are handed on whole, head included; the other
// accepted units are read and dropped.
//
// The reader is fed whatever bytes the socket had and keeps its place
// between calls, so a unit may arrive in any number of pieces. Its one
// buffer holds the longest accepted unit with its head; nothing is
// allocated per unit. A head with an unknown marker or a length outside the
// limit is not trusted as a unit boundary: the reader slides forward byte by
// byte until an accepted marker with an accepted length lines up again, so
// it resynchronises on the next unit whatever lay in front of it and
// however the bytes were cut into reads. (Reading on instead of dropping
// what the socket holds loses no good unit that arrived in the same read;
// bytes that merely look like a head may be taken for one, and the frame
// checks behind the reader refuse what is no frame.)
//
// One thread (the playback window's reading thread).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "vz_remoterec.h"

namespace vz {

class TRemoteStreamReader {
 public:
  // A whole video or audio unit: head and body, `bytes` = length + 8. The
  // pointer is valid only during the call.
  using TFrameFn = std::function<void(const uint8_t* unit, std::size_t bytes)>;

  TRemoteStreamReader();

  // Takes n more bytes of the stream.
  void Feed(const uint8_t* data, std::size_t n, const TFrameFn& onFrame);
  // Forgets a unit in progress: the next byte starts a head.
  void Reset();

  static bool AcceptedMarker(uint32_t marker);

  // What the reader has done so far.
  uint64_t Frames() const { return frames_; }
  uint64_t Dropped() const { return dropped_; }  // accepted units of no interest
  uint64_t Resyncs() const { return resyncs_; }  // times a head was not trusted
  uint64_t SkippedBytes() const { return skipped_; }

 private:
  // A full head is in buf_: start its body, or slide on by one byte.
  void CheckHead();

  std::vector<uint8_t> buf_;  // kUnitBufferBytes
  std::size_t have_ = 0;  // bytes of the current head (< 8) or unit in buf_
  std::size_t need_ = kUnitHeadSize;  // bytes the current head or unit takes
  bool inBody_ = false;
  bool scanning_ = false;  // sliding after an untrusted head
  uint64_t frames_ = 0, dropped_ = 0, resyncs_ = 0, skipped_ = 0;
};

}  // namespace vz
