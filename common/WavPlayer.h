#pragma once
// TWavPlayer: plays WAV files (WavFile.h) on the sound output, for alarm and
// notice sounds. One thread of its own ("vzWavPlay") reads the file and
// feeds ALSA's "default" PCM device, opened non-blocking; the caller never
// waits for a disk or the sound card, so Play() may be called from a device
// reading thread.
//
// - Play(path): a new sound replaces the one playing (at once, not after
//   it); an empty name stops the playing sound and plays nothing. A file
//   that is missing, unreadable or no playable WAV plays nothing, with one
//   log line.
// - Stop(): the playing sound ends at once.
// - No sound device: every sound is dropped with one log line per failure.
//
// Threads: every public function may be called from any thread; lock_
// guards the request fields and the counters.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vz {

class TWavPlayer {
 public:
  struct TOptions {
    // Frames handed to ALSA per write (0: as many as it takes).
    size_t FramesPerWrite = 0;
    // Runs on the player's thread after every write (tests hold the player
    // mid-sound with it); null: none.
    std::function<void()> AfterWrite;
  };
  TWavPlayer();
  explicit TWavPlayer(TOptions options);
  ~TWavPlayer();  // stops the sound and ends the thread
  TWavPlayer(const TWavPlayer&) = delete;
  TWavPlayer& operator=(const TWavPlayer&) = delete;

  void Play(const std::string& path);
  void Stop();

  // Observation (tests, diagnostics).
  bool Playing() const;         // a sound is being fed or drains now
  uint64_t Finished() const;    // sounds played to their end so far
  uint64_t Failed() const;      // sounds refused (file, format or device)
  uint64_t Requests() const;    // Play() and Stop() calls taken by the thread
  std::string LastError() const;

 private:
  void Run();
  // Plays one file; returns when it ended or a newer request came.
  void PlayFile(const std::string& path, uint64_t generation);
  bool Superseded(uint64_t generation);
  void Fail(const std::string& path, const std::string& why);

  const TOptions options_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::string path_;         // guarded by lock_: the latest request's file
  uint64_t generation_ = 0;  // guarded by lock_: one more for every request
  bool quit_ = false;        // guarded by lock_
  bool playing_ = false;     // guarded by lock_
  uint64_t finished_ = 0, failed_ = 0, taken_ = 0;  // guarded by lock_
  std::string lastError_;    // guarded by lock_
  std::thread thread_;       // started last, joined first
};

}  // namespace vz
