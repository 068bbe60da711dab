#pragma once
// TConnectEngine: the road from a device record placed on a pane to video.
// It creates and frees the records' players, binds panes, runs one
// connection worker (TConnectWorker) at a time per record, receives the
// seven application messages, keeps every pane's display target current,
// chooses the streams (ConsoleStream.h) and runs the status timer's
// supervision (TSupervisor).
//
// Threads. The engine lives on the GUI thread and is the only writer of
// the records' run-time fields (Player ... IsManualDisconn), of the panes'
// bindings and of the display targets; it alone creates and frees players.
// Workers get a TConnectJob copy and post back by record Id to the
// mailbox; any thread may Post(). The registry's lock is never held across
// an SDK call: the engine reads records through TDevLst's per-call getters
// on the GUI thread and calls the SDK afterwards.
//
// Pane binding. A pane's TDspItem::Data holds the bound record's Id (as an
// integer in the pointer), never its address.
//
// Removal during a connect. RemoveFromPane (and so a delete) while a
// worker is inside vzNet_Connect cancels the job: the record loses its
// player at once, the worker's later messages are dropped, and when it has
// ended the GUI thread removes the display target, disconnects and frees
// that player (talk first).
#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ConsoleMessage.h"
#include "ConsoleDragDrop.h"
#include "ConsoleStream.h"
#include "class_ConnectWorker.h"
#include "class_DevLst.h"
#include "class_AlarmHandler.h"
#include "class_DevCommandQueue.h"
#include "class_Supervisor.h"
#include "vzSDK.h"

class TSplitWindowEx;

namespace vz {

struct TConsoleSettings {
  bool ImgEqualScaling = false;
  int32_t RecTimeLenNml = 600, RecTimeLenAlm = 60;
  std::string SnapshotPath;
  bool ForcedSubStream = false;
  int32_t DDrawMode = 0;
  int32_t ConnectTimeout_ms = 3000;
  vzRecStartCallback RecStart = nullptr;
  vzRecStopCallback RecStop = nullptr;
  vzRecPathExCallback RecPath = nullptr;
  // null: the engine's own, which posts alarm-state for the record.
  vzNetAlarmCallback Alarm = nullptr;
  // The engine's own alarm callback runs the console's alarm handling
  // (TAlarmHandler) when Log is set; PostAlarmState is always the engine's,
  // null clock, connection test and recording start are the engine's clock
  // and the SDK's.
  TAlarmPorts AlarmPorts;
  // First IPv4 address of a host ("" none); null: ResolveHost.
  std::function<std::string(const std::string&)> Resolve;
};

// Clocks, injectable for tests: monotonic milliseconds, Unix seconds, and
// local seconds since 1970 (what is shown and stored).
struct TConsoleClocks {
  std::function<int64_t()> Monotonic_ms;
  std::function<int64_t()> Unix_s;
  std::function<int64_t()> Local_s;
  static TConsoleClocks System();
};

class TConnectEngine : public QObject {
  Q_OBJECT
 public:
  TConnectEngine(TDevLst& devLst, TConsoleSettings settings, TConsoleClocks clocks = TConsoleClocks::System(),
                 QObject* parent = nullptr);
  // Cancels the workers and waits for them (each ends within its connect
  // time-out), then disconnects and frees every player. Destroy the engine
  // before the registry it was given.
  ~TConnectEngine() override;
  TConnectEngine(const TConnectEngine&) = delete;
  TConnectEngine& operator=(const TConnectEngine&) = delete;

  // ---- what the window provides (GUI thread)
  std::function<TSplitWindowEx*(int screen)> GridOf;  // screens 1..9, null none
  std::function<int()> CurrentScreen;
  std::function<void()> OnActState;
  std::function<void(uint32_t id, const std::string& devIP)> OnConnectFailed;  // hint line and log
  std::function<void(uint32_t id)> OnRemoved;          // save devices, rebuild the tree
  std::function<void(uint32_t id, int image)> OnTreeImage;  // 4 offline, 5 online
  std::function<void(uint32_t id)> OnScheduledRecording;    // each second for connected records
  std::function<void(uint32_t id)> OnConnected;             // after the connected message

  TConsoleSettings& Settings() { return settings_; }
  // The alarm handling (null unless AlarmPorts.Log was set); its
  // configuration is the caller's (SetConfig).
  TAlarmHandler* Alarms() const { return alarms_.get(); }
  // Device commands of the window (PTZ, colours, version, clear alarm), in
  // order per player; a player's queue is retired before the player is freed.
  TDevCommandQueue& Commands() { return commands_; }

  // ---- actions (GUI thread)
  // vzNet_Init for a record without a player. False when it has one or none could be made.
  bool CreatePlayer(uint32_t id);
  // Creates the player when missing and starts the connection worker.
  // False when a worker runs for the record, its pane is taken by another
  // record, or it has no pane (then its player is freed).
  bool StartConnect(uint32_t id);
  bool StartReconnect(uint32_t id);
  void RemoveFromPane(uint32_t id);
  // BtnDisconnClick: manual disconnect, automatic reconnection off.
  bool Disconnect(uint32_t id);
  // Screen switch: decode style of every connected record, streams of the new screen's LAN records.
  void ScreenSwitched(int screen);
  // After a layout, resize or full-screen change of a screen: display targets, then streams.
  void LayoutChanged(int screen);
  void UpdateTargets(int screen);
  // Display stream := stream rule, vzNet_DisplayStreamType, vzNet_Play (connected LAN records).
  void Reevaluate(uint32_t id);
  // Pane double-click on the current screen's selected pane.
  void PaneDblClick(bool fromGrid);
  // The status timer's supervision, once a second.
  void StatusTick(bool closing);
  // Applies a drop decided by PlanPaneDrop / PlanTreeDrop: records leave
  // their old panes, take their new places and connect where the plan says.
  // The caller saves the devices and rebuilds the tree as the plan says.
  void ApplyDrop(const TDropPlan& plan);
  // Applies PlanPaneSwap on the current screen: bindings, state slots,
  // titles, display targets and pane numbers change places; the target pane
  // is selected; moved LAN records re-evaluate their stream. The caller saves the devices.
  void ApplyPaneSwap(const TSwapPlan& plan);
  // The snapshot file for a record now ("" when it is not listed).
  std::string SnapshotFile(uint32_t id) const;

  // ---- messages (any thread)
  bool Post(TConsoleMsg msg, uint32_t id, int32_t value);
  static void AlarmCallback(int32_t almType, int64_t almTime, int32_t almChl, void* userData);

  // ---- observation
  bool WorkerRunning(uint32_t id) const;
  int PendingOrphans() const { return static_cast<int>(orphans_.size()); }
  struct TStats {
    int Connects = 0, OfflineRetries = 0, Reconnects = 0, Dropped = 0;
  };
  const TStats& Stats() const { return stats_; }
  int StreamRuleFor(uint32_t id) const;
  vzDspInfo* Target(int screen, int pane);

  static void* PaneData(uint32_t id) { return IdAsUserData(id); }
  static uint32_t IdOfPane(void* data) { return IdOfUserData(data); }

 protected:
  bool event(QEvent* e) override;

 private:
  struct TWorker {
    std::shared_ptr<TConnectJob> Job;
    std::thread Thread;
  };
  void HandleMessage(const TConsoleMessageEvent& m);
  void HandleWorkerDone(uint32_t id, const TConnectResult& result);
  void FinishOrphan(uint64_t serial);
  bool Launch(TDevRecord& r, TConnectJob::TKind kind);
  void BindPane(TDevRecord& r);
  void UnbindPane(const TDevRecord& r);
  void RefreshTitle(TDevRecord& r);
  void RepaintPane(const TDevRecord& r);
  void SetPaneState(uint32_t id, int slot, bool value);
  void FreePlayer(vzNetHandle player, vzTalkHandle talk, vzDspInfo* dsp);
  std::shared_ptr<TAlarmHandler> MakeAlarmHandler();
  TGridView ViewOf(int screen) const;
  void ActState();

  TDevLst& devLst_;
  TConsoleSettings settings_;
  TConsoleClocks clocks_;
  std::shared_ptr<TConsoleMailbox> mailbox_;
  TSupervisor supervisor_;
  std::shared_ptr<TAlarmHandler> alarms_;  // set at construction
  TDevCommandQueue commands_;
  uint64_t nextSerial_ = 1;
  std::unordered_map<uint32_t, TWorker> workers_;  // by record Id; GUI thread
  struct TOrphan {
    TWorker Worker;
    vzNetHandle Player = nullptr;
    vzTalkHandle Talk = nullptr;
  };
  std::unordered_map<uint64_t, TOrphan> orphans_;  // cancelled workers by serial; GUI thread
  // One stable display target per pane: [screen 1..9][pane 1..64].
  std::unique_ptr<std::array<std::array<vzDspInfo, 65>, 10>> targets_;
  TStats stats_;
};

}  // namespace vz
