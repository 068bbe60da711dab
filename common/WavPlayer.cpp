/*
 * Plays WAV files on a worker thread started by the constructor, fed by requests that the public
 * functions post under lock_. Play and Stop only store the path and bump generation_, so the
 * caller returns at once. Run wakes when the generation has moved, takes the latest path and calls
 * PlayFile, so requests posted while the thread was busy collapse into the last one. PlayFile
 * reads and parses the file, opens ALSA, writes frames until done or superseded, and then waits
 * for the queued audio to drain. Counters and lastError_ record the outcomes for the getters.
 */
#include "WavPlayer.h"

#include <alsa/asoundlib.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

#include "LogWriter.h"
#include "WavFile.h"

namespace vz {
namespace {

// Queued sound: short, so that a replacing sound starts soon after it is asked for.
constexpr unsigned kLatencyUs = 100000;
// The longest a wait on the device or on a new request lasts before the generation is checked
// again.
constexpr int kWaitMs = 20;

// Refuses files above kMaxWavFileBytes before allocating; a short read shrinks bytes to what
// gcount reports, so ParseWav sees only bytes really read.
bool ReadBounded(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxWavFileBytes) {
    error = size < 0 ? "cannot read" : "file too large";
    return false;
  }
  in.seekg(0);
  bytes.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return true;
}

// Only 8, 16, 24 and 32 reach here after ParseWav, so the default serves 32; 8-bit WAV samples are
// unsigned, the others signed little-endian, and 24-bit ones packed in 3 bytes.
snd_pcm_format_t AlsaFormat(uint16_t bits) {
  switch (bits) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    default: return SND_PCM_FORMAT_S32_LE;
  }
}

// ALSA reports through its error handler on stderr: silenced, our log says
// what failed.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

TWavPlayer::TWavPlayer() : TWavPlayer(TOptions{}) {}

TWavPlayer::TWavPlayer(TOptions options) : options_(std::move(options)) {
  // ALSA's error handler is process-wide, so every player sets the same one.
  snd_lib_error_set_handler(&QuietAlsa);
  // The thread starts after every member is initialised, because Run reads them at once.
  thread_ = std::thread([this] { Run(); });
}

TWavPlayer::~TWavPlayer() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
    // Bumping the generation also breaks a PlayFile in progress out of its write and drain loops,
    // so join does not wait for the sound to end.
    ++generation_;
  }
  wake_.notify_all();
  thread_.join();
}

void TWavPlayer::Play(const std::string& path) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    path_ = path;
    // Every call bumps the generation, even with the same path, so repeating Play restarts the
    // sound.
    ++generation_;
  }
  wake_.notify_all();
}

// Run takes the empty path and plays nothing; the generation change alone ends the current sound.
void TWavPlayer::Stop() { Play(std::string()); }

bool TWavPlayer::Playing() const {
  std::lock_guard<std::mutex> hold(lock_);
  return playing_;
}
uint64_t TWavPlayer::Finished() const {
  std::lock_guard<std::mutex> hold(lock_);
  return finished_;
}
uint64_t TWavPlayer::Failed() const {
  std::lock_guard<std::mutex> hold(lock_);
  return failed_;
}
uint64_t TWavPlayer::Requests() const {
  std::lock_guard<std::mutex> hold(lock_);
  return taken_;
}
std::string TWavPlayer::LastError() const {
  std::lock_guard<std::mutex> hold(lock_);
  return lastError_;
}

bool TWavPlayer::Superseded(uint64_t generation) {
  std::lock_guard<std::mutex> hold(lock_);
  return generation_ != generation;
}

// Logs before taking lock_, so the log write never holds up the getters or Play.
void TWavPlayer::Fail(const std::string& path, const std::string& why) {
  WriteLog("sound \"" + path + "\": " + why);
  std::lock_guard<std::mutex> hold(lock_);
  ++failed_;
  lastError_ = why;
}

void TWavPlayer::Run() {
  pthread_setname_np(pthread_self(), "vzWavPlay");
  // seen starts equal to generation_'s initial 0, so the thread sleeps until the first request.
  uint64_t seen = 0;
  for (;;) {
    std::string path;
    uint64_t generation = 0;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      // Only the newest generation is taken: several requests between two wake-ups raise taken_
      // once.
      seen = generation = generation_;
      path = path_;
      ++taken_;
      playing_ = !path.empty();
    }
    // PlayFile runs without lock_, so Play never waits for the disk or the device.
    if (!path.empty()) PlayFile(path, generation);
    std::lock_guard<std::mutex> hold(lock_);
    playing_ = false;
  }
}

void TWavPlayer::PlayFile(const std::string& path, uint64_t generation) {
  std::vector<uint8_t> bytes;
  std::string error;
  TWavClip clip;
  if (!ReadBounded(path, bytes, error) || !ParseWav(bytes.data(), bytes.size(), clip, error)) {
    Fail(path, error);
    return;
  }
  snd_pcm_t* pcm = nullptr;
  // Opened non-blocking: snd_pcm_writei answers -EAGAIN instead of blocking when the buffer is
  // full, handled by the wait below.
  int rc = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (rc >= 0) {
    // The 1 lets ALSA resample; kLatencyUs bounds how much sound is queued ahead.
    rc = snd_pcm_set_params(pcm, AlsaFormat(clip.BitsPerSample), SND_PCM_ACCESS_RW_INTERLEAVED, clip.Channels,
                            clip.SamplesPerSec, 1, kLatencyUs);
    // Closed here because the failure path below returns without closing.
    if (rc < 0) snd_pcm_close(pcm);
  }
  if (rc < 0) {
    Fail(path, std::string("sound output: ") + snd_strerror(rc));
    return;
  }
  const size_t frame = clip.FrameBytes();
  const uint8_t* next = bytes.data() + clip.DataOffset;
  // Counted in frames: 4000 data bytes at 4-byte frames give 1000.
  snd_pcm_uframes_t left = clip.DataBytes / frame;
  bool broken = false;
  while (left > 0 && !Superseded(generation)) {
    const snd_pcm_uframes_t chunk =
        options_.FramesPerWrite > 0 ? std::min<snd_pcm_uframes_t>(left, options_.FramesPerWrite) : left;
    const snd_pcm_sframes_t n = snd_pcm_writei(pcm, next, chunk);
    // The buffer is full: wait up to 20 ms for room, then the loop condition checks for a newer
    // request before retrying.
    if (n == -EAGAIN || n == 0) {
      snd_pcm_wait(pcm, kWaitMs);
      continue;
    }
    if (n < 0) {
      // Recovery (silent) restores the stream after an underrun or suspend and the same frames are
      // retried; only if it fails does the sound count as failed.
      if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) {
        broken = true;
        Fail(path, std::string("sound output: ") + snd_strerror(static_cast<int>(n)));
        break;
      }
      continue;
    }
    // snd_pcm_writei may take fewer frames than asked; advance by what it reported.
    next += static_cast<size_t>(n) * frame;
    left -= static_cast<snd_pcm_uframes_t>(n);
    if (options_.AfterWrite) options_.AfterWrite();
  }
  // What is queued plays out unless a newer request comes first. A sound
  // shorter than the buffer has not started by itself yet.
  bool ended = !broken && left == 0;
  if (ended && snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm);
  while (ended) {
    snd_pcm_sframes_t delay = 0;
    // Draining ends when the device is no longer running, its delay cannot be read, or nothing is
    // queued.
    if (snd_pcm_state(pcm) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm, &delay) < 0 || delay <= 0) break;
    std::unique_lock<std::mutex> hold(lock_);
    // A newer request ends the wait early; ended becomes false, so this sound is not counted
    // finished.
    if (wake_.wait_for(hold, std::chrono::milliseconds(kWaitMs), [&] { return generation_ != generation; })) {
      ended = false;
    }
  }
  // Drop discards anything still queued, so a superseded sound stops at once.
  snd_pcm_drop(pcm);
  snd_pcm_close(pcm);
  if (ended) {
    std::lock_guard<std::mutex> hold(lock_);
    ++finished_;
  }
}

}  // namespace vz
