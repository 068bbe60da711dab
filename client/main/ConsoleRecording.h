#pragma once
// The console's part in recording: the record events go to the storage
// manager (RecordEvents.h) and come back as record-state messages for the
// panes; the status timer's schedule step runs TRecScheduler for every
// connected record; the record configuration is applied in its order.
//
// GUI thread, except the record-state handler, which the SDK's threads call
// and which only posts to the engine (Post is thread-safe). Destroy this
// before the engine.
#include <functional>
#include <memory>
#include <string>

#include "RecScheduler.h"

class QWidget;
class TApp;
namespace vz {
class TConnectEngine;
struct TConsoleSettings;
}  // namespace vz

class TConsoleRecording {
 public:
  // The three record events for every connection.
  static void FillCallbacks(vz::TConsoleSettings& settings);

  // hint: shows a line to the operator (the no-disk state, once per change).
  TConsoleRecording(TApp& app, vz::TConnectEngine& engine, std::function<void(const std::string&)> hint,
                    TClock clock = LocalClockNow);
  ~TConsoleRecording();
  TConsoleRecording(const TConsoleRecording&) = delete;
  TConsoleRecording& operator=(const TConsoleRecording&) = delete;

  TRecScheduler& Scheduler() { return scheduler_; }

  // The apply after the record configuration dialog's OK (settings, table
  // and roots already written into the app's copies by the caller): save
  // groups and devices, save the settings, clear the current root and choose
  // again, give every connected player the lengths, then stop and start
  // again every normal recording so the new root and lengths apply at once.
  void ApplyRecordConfig();
  // The Recording button (BtnDevRecCfg): refreshes every root's sizes, opens
  // the record configuration dialog (window-modal, no nested loop) on copies
  // and applies its result on OK.
  void OpenRecordConfig(QWidget* parent);

 private:
  TApp& app_;
  vz::TConnectEngine& engine_;
  TRecScheduler scheduler_;
};
