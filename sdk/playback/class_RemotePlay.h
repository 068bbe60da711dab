#pragma once
// TRemotePlay: plays one of a device's own recordings as the device streams
// it on a command connection of the remote playback window (Part of the
// SDK's windows; the window is only its face).
//
// Threads: the owner (the window, on the GUI thread) constructs, starts,
// sends play controls and stops; none of these waits on the device. One
// reading thread ("vzSDK remote") does everything that may wait:
// connect and log in, open the recording, check its header, set up the
// picture path and the sound from it, start sending, then read the stream,
// cut it into units (TRemoteStreamReader), decode, draw, play the sound and
// send the play controls the owner queued, in order. What the window shows
// besides the picture (progress, the connection state) is handed to the
// events, which run on the reading thread and must only post.
//
// The header is the device's word: its picture size and codec, and its
// sound format, are checked (CheckRemoteHeader) before the decoder, the
// renderer or the sound output are set up from them; what fails the check
// is left off (no picture, or no sound) instead.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "DspInfo.h"
#include "FilePlaySeams.h"
#include "RemoteHeaderCheck.h"
#include "WaveDevice.h"
#include "class_RemoteRecConn.h"
#include "class_RemoteStreamReader.h"
#include "class_WaveOut.h"

namespace vz {

class TFileOverlay;

class TRemotePlay {
 public:
  static constexpr int kReadSliceMs = 30;
  static constexpr int kStopGraceMs = 5000;

  enum class TLink {
    Idle,  // not started
    Connecting,  // connecting, logging in, opening
    Playing,  // the stream is being read
    Failed,  // connect or login failed
    Closed,  // the device closed the connection; Start connects again
  };

  struct TParts {
    TFileVideoFactory video;  // empty: the SDK's decoder and renderer
    TWaveOutDeviceFactory sound;  // empty: the sound card
  };
  struct TEvents {
    // A key frame arrived: the recording's size and the frame's file
    // position (its stream-type field). Reading thread; post only.
    std::function<void(uint32_t fileSize, uint32_t position)> progress;
    std::function<void(TLink link)> link;
  };

  TRemotePlay(TRemoteTarget target, std::string fileName, uint32_t fileSize, TParts parts = {},
              TEvents events = {});
  ~TRemotePlay();  // Stop
  TRemotePlay(const TRemotePlay&) = delete;
  TRemotePlay& operator=(const TRemotePlay&) = delete;

  // Starts the reading thread unless it runs (a thread that ended after the
  // device closed the connection is joined first: that join is immediate).
  void Start();
  // Queues a play control (TxPlayCtrl state and speed); the reading thread
  // sends it. Play while not connected starts again.
  void Control(uint32_t state, uint32_t speed);
  // Sends stop with the last speed, ends the reading thread and closes the
  // connection and the sound.
  void Stop();

  bool AddDspInfo(const TDspInfo* info);
  bool DelDspInfo(const TDspInfo* info);

  TLink Link() const { return link_.load(); }
  // The checked header of the opened recording (valid once Playing).
  TRemoteMedia Media() const;
  uint64_t Pictures() const { return pictures_.load(); }
  uint64_t AudioBlocks() const { return audioBlocks_.load(); }
  uint64_t Resyncs() const { return resyncs_.load(); }
  uint32_t Speed() const { return speed_.load(); }

 private:
  struct TCtrl {
    uint32_t state, speed;
  };
  void Run();
  void SetLink(TLink link);
  bool Setup(TRemoteRecConn& conn);
  void HandleFrame(const uint8_t* unit, std::size_t bytes);
  void SendQueued(TRemoteRecConn& conn);

  const TRemoteTarget target_;
  const std::string fileName_;
  const uint32_t fileSize_;
  const TEvents events_;
  const std::unique_ptr<IFileVideo> video_;  // AddDspInfo from the owner, the rest on the reading thread
  TWaveOut sound_;  // set up and written on the reading thread, closed by Stop after it ended
  std::thread thread_;  // owner's thread
  std::atomic<bool> stop_{false};
  std::atomic<TLink> link_{TLink::Idle};
  std::atomic<uint64_t> pictures_{0}, audioBlocks_{0}, resyncs_{0};
  std::atomic<uint32_t> speed_{1};  // the last speed queued, for the overlay

  mutable std::mutex mutex_;
  std::deque<TCtrl> queue_;  // guarded by mutex_
  TRemoteMedia media_;  // guarded by mutex_
  uint32_t lastSpeed_ = 1;  // guarded by mutex_

  // Owned by the reading thread.
  TRemoteStreamReader reader_;
  std::unique_ptr<TFileOverlay> overlay_;
  TFileTexts texts_;
  bool videoReady_ = false;
  bool audioReady_ = false;
  bool waitKey_ = true;
};

}  // namespace vz
