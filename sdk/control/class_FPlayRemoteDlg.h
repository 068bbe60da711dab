#pragma once
// TFPlayRemoteDlg: the SDK's window that plays one of a device's own
// recordings as the device streams it, with play, pause, stop, fast
// backward and forward (speeds 2, 4, 8, 16), single key-frame steps and a
// seek bar that shows the position (dragging it does not seek).
//
// Threads: the window lives on the GUI thread and never reads, decodes or
// waits on the device there: its TRemotePlay connects, reads, decodes and
// draws on a thread of its own and takes the play controls from a queue.
// The picture reaches PnlPlay through the renderer's presentation (its
// display target is the panel's native window); the position comes back
// as one posted call at a time carrying the latest value.
//
// Tests build the window and drive it through its handlers without exec().
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <memory>

#include "DspInfo.h"
#include "class_RemotePlay.h"
#include "class_RemoteSpeed.h"

class QPushButton;
class QSlider;
class TLangForm;

namespace vzsdk {

class TFPlayRemoteDlg : public QDialog {
  Q_OBJECT

 public:
  // `parts` replaces the picture path or the sound device (tests).
  TFPlayRemoteDlg(const vz::TRemoteTarget& target, const vz::TRemoteRecEntry& entry, QWidget* parent = nullptr,
                  vz::TRemotePlay::TParts parts = {});
  ~TFPlayRemoteDlg() override;

  // ---- components
  QWidget* PnlPlay;
  QSlider* tb;
  QPushButton* BtnPlay;
  QPushButton* BtnPause;
  QPushButton* BtnStop;
  QPushButton* BtnFastBackward;
  QPushButton* BtnFastForward;
  QPushButton* BtnStepBackward;
  QPushButton* BtnStepForward;
  QPushButton* BtnClose;

  // ---- handlers
  void BtnPlayClick();
  void BtnPauseClick();
  void BtnStopClick();
  void BtnFastBackwardClick();
  void BtnFastForwardClick();
  void BtnStepBackwardClick();
  void BtnStepForwardClick();
  void BtnCloseClick();

  // ---- state for tests
  vz::TRemotePlay& Player() { return *play_; }
  uint32_t SeekPosition() const { return seekPos_; }  // bytes, as last shown
  uint32_t SeekMaximum() const { return seekMax_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildForm();
  void ShowPosition();
  void UpdateTarget();
  void Finish();

  TLangForm* lang_ = nullptr;
  const vz::TRemoteRecEntry entry_;
  std::unique_ptr<vz::TRemotePlay> play_;
  vz::TDspInfo dsp_{};  // registered with play_ while the window lives
  bool started_ = false;
  bool finished_ = false;
  vz::TRemoteSpeed speed_;  // GUI thread
  uint32_t seekPos_ = 0, seekMax_ = 0;  // GUI thread
  std::atomic<uint32_t> lastSize_{0}, lastPos_{0};  // written by the reading thread
  std::atomic<bool> posted_{false};
};

}  // namespace vzsdk
