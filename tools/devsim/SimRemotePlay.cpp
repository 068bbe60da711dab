/*
 * A thread of its own (Run) sends the frames of an in-memory record file over the link. Control,
 * called from another thread, posts a new state, speed and position under mutex_ and bumps
 * serial_. On each pass Run takes a snapshot of those values, performs one step of the current
 * state, and then uses settle to move to pause or play only if no newer control has arrived in the
 * meantime. FrameAt validates the frame head at an offset, and NextKey walks frames forward from
 * an offset. Send writes a frame's bytes unchanged, after applying whatever stream fault the
 * device reports at that moment.
 */
#include "SimRemotePlay.h"

#include <algorithm>
#include <chrono>

#include "SimBytes.h"
#include "SimDevice.h"
#include "SimLayout.h"
#include "SimLink.h"

namespace vzsim {

using namespace layout;

namespace {
constexpr int kFastStepMs = 300;
constexpr int kIdleMs = 200;
constexpr uint32_t kGarbageWord = 0x5A5A5A5Au;  // no unit starts with it
}  // namespace

// Playback starts in play at the first frame after the header.
SimRemotePlay::SimRemotePlay(SimDevice& device, SimLink& link, std::vector<uint8_t> file)
    : device_(device), link_(link), file_(std::move(file)), state_(kPsPlay), pos_(kFileHeader) {
  // Started in the body, after every member, including mutex_, is constructed, since Run uses them
  // at once.
  thread_ = std::thread([this] { Run(); });
}

SimRemotePlay::~SimRemotePlay() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that Wait's predicate cannot miss it; the join then waits for Run to
    // leave at its next check.
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SimRemotePlay::Control(uint32_t state, uint32_t speed, uint32_t position) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
    // A speed of 0 is taken as 2, so fast stepping runs at 150 ms per key frame.
    speed_ = speed == 0 ? 2 : speed;
    position_ = position;
    // Bumping the serial ends any Wait in progress and makes a settle belonging to the previous
    // control do nothing.
    ++serial_;
  }
  wake_.notify_all();
}

bool SimRemotePlay::FrameAt(uint64_t at, Frame* f) const {
  // Rejects offsets inside the header and heads that would run past the end of the file.
  if (at < kFileHeader || at + kFrameHead > file_.size()) return false;
  const uint8_t* p = file_.data() + at;
  const uint32_t marker = GetU32(p, kFrameHead, 0);
  const uint32_t len = GetU32(p, kFrameHead, 4);
  // A length below kFrameLenExtra cannot hold the rest of the head, and one above kMaxUnit is
  // refused, so a corrupt field ends the walk instead of reading far ahead.
  if ((marker != kMarkVideo && marker != kMarkAudio) || len < kFrameLenExtra || len > kMaxUnit) return false;
  // The length counts every byte after the first 8 (marker and length words), so the whole frame
  // is len + 8.
  if (at + 8 + len > file_.size()) return false;
  f->at = at;
  f->bytes = len + 8;
  f->video = marker == kMarkVideo;
  // Only video frames can be key frames, whatever the key byte of an audio frame holds.
  f->key = f->video && p[kFrameKey] == 1;
  // The 64-bit stamp is read as two 32-bit words, the low word first.
  f->stampUs = static_cast<uint64_t>(GetU32(p, kFrameHead, kFrameStamp)) |
               static_cast<uint64_t>(GetU32(p, kFrameHead, kFrameStamp + 4)) << 32;
  f->link = GetU32(p, kFrameHead, kFrameStreamType);
  return true;
}

bool SimRemotePlay::NextKey(uint64_t from, Frame* f) const {
  uint64_t at = from;
  Frame g;
  // Steps frame by frame; a malformed frame or the end of the file stops the search.
  while (FrameAt(at, &g)) {
    if (g.key) {
      *f = g;
      return true;
    }
    at += g.bytes;
  }
  return false;
}

bool SimRemotePlay::Send(const Frame& f) {
  const FaultSpec fault = device_.StreamFault();
  // Silence reports success without writing, so play still advances through the file.
  if (fault.kind == Fault::StreamSilent) return true;
  if (f.video && fault.kind == Fault::StreamGarbage) {
    std::vector<uint8_t> noise(static_cast<size_t>(fault.arg > 0 ? fault.arg : 64));
    for (size_t i = 0; i < noise.size(); ++i) {
      // Linear congruential generator whose state persists in noise_; each byte is taken from bits
      // 16 to 23.
      noise_ = noise_ * 1103515245u + 12345u;
      noise[i] = static_cast<uint8_t>(noise_ >> 16);
    }
    // Plants the marker word at offsets 0, 8, 16 and so on; 64 bytes of noise carry 8 of them.
    for (size_t i = 0; i + 4 <= noise.size(); i += 8) PutU32(noise.data(), noise.size(), i, kGarbageWord);
    if (!link_.WriteAll(noise.data(), noise.size())) return false;
  }
  // The overlong unit goes out at most once a second, announcing one byte more than
  // kRemoteMaxUnit, with a zero body, ahead of the real frame.
  if (f.video && fault.kind == Fault::StreamOverLong && std::chrono::steady_clock::now() >= nextOverLong_) {
    nextOverLong_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::vector<uint8_t> unit(8 + kRemoteMaxUnit + 1, 0);
    PutU32(unit.data(), unit.size(), 0, kMarkVideo);
    PutU32(unit.data(), unit.size(), 4, kRemoteMaxUnit + 1);
    if (!link_.WriteAll(unit.data(), unit.size())) return false;
  }
  if (f.video && fault.kind == Fault::StreamCut) {
    // Half of the frame is written and the link is cut; returning false ends Run.
    link_.WriteAll(file_.data() + f.at, f.bytes / 2);
    link_.Cut();
    return false;
  }
  return link_.WriteAll(file_.data() + f.at, f.bytes);
}

bool SimRemotePlay::Wait(int ms, uint64_t serial) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Wakes early on stop or on any control newer than the snapshot; returns false only when
  // stopping.
  wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop_ || serial_ != serial; });
  return !stop_;
}

void SimRemotePlay::Run() {
  // Stamp of the last paced video frame; cleared after every seek so that the first frame
  // afterward is not delayed by the gap.
  uint64_t prevStamp = 0;
  bool havePrev = false;
  for (;;) {
    uint32_t state = 0, speed = 1, position = 0;
    uint64_t serial = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
      state = state_;
      speed = speed_;
      position = position_;
      serial = serial_;
    }
    auto settle = [&](uint32_t next) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (serial_ == serial) state_ = next;  // a newer control wins
    };
    Frame f;
    switch (state) {
      case kPsPlay: {
        // The end of the file, or a malformed frame, pauses playback.
        if (!FrameAt(pos_, &f)) {
          settle(kPsPause);
          break;
        }
        if (!Send(f)) return;
        pos_ = f.at + f.bytes;
        if (f.key) {
          lastKey_ = f;
          haveKey_ = true;
        }
        // Audio frames go out back to back; only video frames set the pace.
        if (!f.video) break;
        int waitMs = 0;
        const bool flood = device_.StreamFault().kind == Fault::StreamFlood;
        if (havePrev && f.stampUs > prevStamp && !flood) {
          // Waits for the stamp gap in milliseconds, capped at 2000. At 25 fps the gap is 40000
          // us, so the wait is 40 ms. Equal or falling stamps, and flood, do not wait.
          waitMs = static_cast<int>(std::min<uint64_t>((f.stampUs - prevStamp) / 1000, 2000));
        }
        prevStamp = f.stampUs;
        havePrev = true;
        if (waitMs > 0 && !Wait(waitMs, serial)) return;
        break;
      }
      case kPsFastFwd:
      case kPsStepFwd:
      case kPsFastBack:
      case kPsStepBack: {
        const bool forward = state == kPsFastFwd || state == kPsStepFwd;
        bool found = false;
        if (forward) {
          // Forward continues past the last key frame sent; before any key frame has been sent it
          // searches from the play position.
          found = NextKey(haveKey_ ? lastKey_.at + lastKey_.bytes : pos_, &f);
        } else if (haveKey_) {
          // Back follows the last key frame's back-link and accepts only a key frame there. A key
          // frame whose link is its own offset is sent again each step.
          found = FrameAt(lastKey_.link, &f) && f.key;
        } else {
          found = NextKey(kFileHeader, &f);
        }
        if (!found) {
          settle(kPsPause);
          break;
        }
        if (!Send(f)) return;
        lastKey_ = f;
        haveKey_ = true;
        pos_ = f.at + f.bytes;
        // After a seek the next played frame is sent without a pacing wait.
        havePrev = false;
        if (state == kPsStepFwd || state == kPsStepBack) {
          settle(kPsPause);
        } else if (!Wait(kFastStepMs / static_cast<int>(std::max<uint32_t>(speed, 1)), serial)) {
          return;
        }
        break;
      }
      case kPsStop:
        // Stop rewinds to the first frame and forgets the key-frame history, so a later back step
        // starts from the first key frame.
        pos_ = kFileHeader;
        haveKey_ = false;
        havePrev = false;
        settle(kPsPause);
        break;
      case kPsDragPos:
        // The key frame at or after the position (offsets need not be frame starts).
        for (uint64_t at = kFileHeader; FrameAt(at, &f); at += f.bytes) {
          if (f.key && f.at >= position) {
            pos_ = f.at;
            havePrev = false;
            break;
          }
        }
        // Play resumes even when no key frame lies at or after the position; in that case the play
        // position is unchanged.
        settle(kPsPlay);
        break;
      default:
        // Pause, and any unknown state, idles here until a new control arrives or 200 ms pass.
        if (!Wait(kIdleMs, serial)) return;
        break;
    }
  }
}

}  // namespace vzsim
