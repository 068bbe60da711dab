/*
 * Splits a byte stream that arrives in pieces into marker-and-length units, keeping its place in
 * buf_, have_ and need_ between Feed calls. Feed fills the 8-byte head, and CheckHead then either
 * widens need_ to the whole unit or slides on by one byte. Whole video and audio units go to the
 * callback; other accepted units are only counted.
 */
#include "class_RemoteStreamReader.h"

#include <algorithm>
#include <cstring>

namespace vz {

namespace {
uint32_t U32(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}
}  // namespace

TRemoteStreamReader::TRemoteStreamReader() : buf_(rrec::kUnitBufferBytes) {}

bool TRemoteStreamReader::AcceptedMarker(uint32_t marker) {
  return marker == kMarkerPacket || marker == kMarkerVideo || marker == kMarkerAudio ||
         marker == kMarkerFirmware || marker == kMarkerOtherFF;
}

void TRemoteStreamReader::Reset() {
  have_ = 0;
  need_ = kUnitHeadSize;
  inBody_ = false;
  scanning_ = false;
}

void TRemoteStreamReader::CheckHead() {
  const uint32_t marker = U32(buf_.data());
  const uint32_t length = U32(buf_.data() + 4);
  if (AcceptedMarker(marker) && length <= rrec::kMaxUnitLength) {
    scanning_ = false;
    inBody_ = true;
    // need_ covers head and body together, so a unit of length 100 fills buf_ to 108 bytes before
    // it is handed on.
    need_ = kUnitHeadSize + length;
    return;
  }
  if (!scanning_) {
    scanning_ = true;
    ++resyncs_;
  }
  // Not a unit boundary: the next head may start one byte further on.
  std::memmove(buf_.data(), buf_.data() + 1, kUnitHeadSize - 1);
  have_ = kUnitHeadSize - 1;
  ++skipped_;
}

void TRemoteStreamReader::Feed(const uint8_t* data, std::size_t n, const TFrameFn& onFrame) {
  if (data == nullptr) return;
  while (n > 0) {
    // need_ - have_ is what the current head or unit still lacks, so the bytes of a following unit
    // stay in data for the next turn of the loop.
    const std::size_t take = std::min(n, need_ - have_);
    std::memcpy(buf_.data() + have_, data, take);
    have_ += take;
    data += take;
    n -= take;
    if (have_ < need_) return;
    if (!inBody_) {
      CheckHead();
      // A zero-length unit is whole as soon as its head is: have_ and need_ are both 8, so it
      // falls through and is handed on here.
      if (!inBody_ || have_ < need_) continue;  // sliding, or a body follows
    }
    const uint32_t marker = U32(buf_.data());
    if (marker == kMarkerVideo || marker == kMarkerAudio) {
      ++frames_;
      if (onFrame) onFrame(buf_.data(), need_);
    } else {
      ++dropped_;
    }
    have_ = 0;
    need_ = kUnitHeadSize;
    inBody_ = false;
  }
}

}  // namespace vz
