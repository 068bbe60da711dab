/*
 * Runs device connections for the console. Each connect, retry or reconnect is a job on its own
 * thread, and its results come back as messages through a mailbox to this object's event(), so
 * records, panes and worker bookkeeping change in event handling, not on the workers. Workers sit
 * in workers_ by record id. A record removed while its worker runs becomes an orphan keyed by job
 * serial, and its player is freed when that worker's WorkerDone arrives. Display targets, one per
 * screen and pane, tie players to pane windows and follow layouts, screen switches and pane moves.
 * StatusTick feeds a supervisor whose verdicts reset alarms, retry offline records and reconnect
 * silent ones.
 */
#include "class_ConnectEngine.h"

#include <pthread.h>

#include <chrono>
#include <ctime>
#include <mutex>

#include "DspItem.h"
#include "NetUtils.h"
#include "SnapshotName.h"
#include "SplitWindowEx.h"

namespace vz {

namespace {

// The mailbox the engine's alarm callback posts to (one engine per process).
std::mutex gAlarmLock;
std::shared_ptr<TConsoleMailbox> gAlarmMailbox;  // guarded by gAlarmLock
std::shared_ptr<TAlarmHandler> gAlarmHandler;    // guarded by gAlarmLock; called outside it

constexpr int kSlotRecording = 1;
constexpr int kSlotTalking = 2;
constexpr int kSlotAlarm = 3;

// Screens 1–9 and panes 1–64 match the 10-by-65 target table, whose row and column 0 go unused.
bool ValidPane(int screen, int pane) { return screen >= 1 && screen <= 9 && pane >= 1 && pane <= 64; }

}  // namespace

// The monotonic clock counts milliseconds of the steady clock. The local clock adds the zone's
// current offset to Unix seconds; for example, at UTC+2 it adds 7200.
TConsoleClocks TConsoleClocks::System() {
  TConsoleClocks c;
  c.Monotonic_ms = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  c.Unix_s = [] { return static_cast<int64_t>(std::time(nullptr)); };
  c.Local_s = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int64_t>(now) + local.tm_gmtoff;
  };
  return c;
}

TConnectEngine::TConnectEngine(TDevLst& devLst, TConsoleSettings settings, TConsoleClocks clocks, QObject* parent)
    : QObject(parent),
      devLst_(devLst),
      settings_(std::move(settings)),
      clocks_(std::move(clocks)),
      mailbox_(std::make_shared<TConsoleMailbox>(this)),
      targets_(std::make_unique<std::array<std::array<vzDspInfo, 65>, 10>>()) {
  // Every target starts zeroed, with no window or channel, until BindPane or UpdateTargets fills
  // it.
  for (auto& screen : *targets_)
    for (auto& t : screen) t = vzDspInfo{};
  if (!settings_.Resolve) settings_.Resolve = [](const std::string& host) { return ResolveHost(host); };
  // An alarm handler exists only when the settings supply a log port. Without one, alarms go
  // straight to the mailbox.
  if (settings_.AlarmPorts.Log) alarms_ = MakeAlarmHandler();
  // The newest engine replaces any earlier registration. The destructor clears the globals only if
  // they still point at this engine's objects.
  std::lock_guard<std::mutex> hold(gAlarmLock);
  gAlarmMailbox = mailbox_;
  gAlarmHandler = alarms_;
}

std::shared_ptr<TAlarmHandler> TConnectEngine::MakeAlarmHandler() {
  TAlarmPorts ports = settings_.AlarmPorts;
  // Holds the mailbox by shared pointer, so posting works for as long as the handler lives.
  ports.PostAlarmState = [mailbox = mailbox_](uint32_t id, int32_t value) {
    mailbox->Post(TConsoleMsg::AlarmState, id, value);
  };
  // Missing ports get the engine's clock and SDK calls; PlaySound defaults to doing nothing.
  if (!ports.Monotonic_ms) ports.Monotonic_ms = clocks_.Monotonic_ms;
  if (!ports.PlaySound) ports.PlaySound = [](const std::string&) {};
  if (!ports.IsConnected) ports.IsConnected = [](void* player) { return vzNet_IsConnect(static_cast<vzNetHandle>(player)) != 0; };
  if (!ports.StartAlmRec) {
    ports.StartAlmRec = [](void* player, int32_t chl) { vzNet_StartAlmRec(static_cast<vzNetHandle>(player), chl); };
  }
  return std::make_shared<TAlarmHandler>(std::move(ports));
}

TConnectEngine::~TConnectEngine() {
  {
    std::lock_guard<std::mutex> hold(gAlarmLock);
    if (gAlarmMailbox == mailbox_) gAlarmMailbox.reset();
    if (gAlarmHandler == alarms_) gAlarmHandler.reset();
  }
  // The mailbox is detached before the workers are joined, and every job is cancelled before any
  // join, so all workers can wind down together.
  mailbox_->Detach();
  for (auto& [id, w] : workers_) w.Job->Cancelled = true;
  for (auto& [serial, o] : orphans_) o.Worker.Job->Cancelled = true;
  for (auto& [id, w] : workers_) {
    if (w.Thread.joinable()) w.Thread.join();
  }
  // An orphan's player is freed only after its thread has ended, together with the target its job
  // used.
  for (auto& [serial, o] : orphans_) {
    if (o.Worker.Thread.joinable()) o.Worker.Thread.join();
    FreePlayer(o.Player, o.Talk, o.Worker.Job->Dsp);
  }
  // Players still held by records are freed last, with their talks; the records are left without
  // handles.
  for (int i = 0; i < devLst_.Count(); ++i) {
    TDevRecord* r = devLst_.Get(i);
    if (r == nullptr || r->Player == nullptr) continue;
    auto* player = static_cast<vzNetHandle>(r->Player);
    auto* talk = static_cast<vzTalkHandle>(r->Talk);
    r->Player = r->Talk = nullptr;
    FreePlayer(player, talk, nullptr);
  }
}

vzDspInfo* TConnectEngine::Target(int screen, int pane) {
  if (!ValidPane(screen, pane)) return nullptr;
  return &(*targets_)[static_cast<size_t>(screen)][static_cast<size_t>(pane)];
}

bool TConnectEngine::Post(TConsoleMsg msg, uint32_t id, int32_t value) { return mailbox_->Post(msg, id, value); }

// The handler is copied under the lock and called after it is released, so OnAlarm never runs
// while gAlarmLock is held. Without a handler, the alarm type posts as state 1 or 0.
void TConnectEngine::AlarmCallback(int32_t almType, int64_t, int32_t almChl, void* userData) {
  std::shared_ptr<TAlarmHandler> handler;
  {
    std::lock_guard<std::mutex> hold(gAlarmLock);
    handler = gAlarmHandler;
    if (!handler) {
      if (gAlarmMailbox) gAlarmMailbox->Post(TConsoleMsg::AlarmState, IdOfUserData(userData), almType != 0 ? 1 : 0);
      return;
    }
  }
  handler->OnAlarm(almType, almChl, IdOfUserData(userData));
}

bool TConnectEngine::WorkerRunning(uint32_t id) const { return workers_.contains(id); }

void TConnectEngine::FreePlayer(vzNetHandle player, vzTalkHandle talk, vzDspInfo* dsp) {
  // A talk goes before its player; a disconnect before the free, so that
  // recordings end with their stop event.
  if (talk != nullptr) vzNet_FreeTalk(talk);
  // A null player still lets a talk be freed. After that the player leaves the alarm handler and
  // the command queue before its target goes and it is disconnected.
  if (player == nullptr) return;
  if (alarms_) alarms_->Forget(player);
  commands_.Retire(player);
  if (dsp != nullptr) vzNet_DelDspInfo(player, dsp);
  vzNet_DisConn(player);
  vzNet_Free(player);
}

bool TConnectEngine::CreatePlayer(uint32_t id) {
  TDevRecord* r = devLst_.FindById(id);
  // Refuses an unknown record or one that already has a player. If init fails, the record stays
  // untouched.
  if (r == nullptr || r->Player != nullptr) return false;
  vzNetHandle h = nullptr;
  if (!vzNet_Init(&h, r->DevType, r->StreamEffect, 0, 0, settings_.DDrawMode) || h == nullptr) return false;
  r->Player = h;
  return true;
}

TGridView TConnectEngine::ViewOf(int screen) const {
  TGridView v;
  TSplitWindowEx* g = GridOf ? GridOf(screen) : nullptr;
  if (g == nullptr) return v;
  // The layout is computed first, so that the pane widths fed to the stream rule are current.
  // Widths cover panes 1 to SplitNum, capped at 64.
  g->ComputeLayout();
  v.SplitNum = g->SplitNum();
  if (TDspItem* sel = g->SelectedItem(); sel != nullptr) v.SelectedRecordId = IdOfPane(sel->Data());
  for (int p = 1; p <= v.SplitNum && p <= 64; ++p) {
    const TRect rc = g->PaneRectOf(p);
    v.PaneWidths.push_back(rc.Right - rc.Left);
  }
  return v;
}

int TConnectEngine::StreamRuleFor(uint32_t id) const {
  const TDevRecord* r = devLst_.FindById(id);
  if (r == nullptr) return kSubStream;
  return StreamRule(ViewOf(r->PlayGroup), id, r->PlayIndex, settings_.ForcedSubStream);
}

// Writes the record's id into its pane and gives the pane's target the channel, window handle and
// display rect. Without a grid item, only the channel is set.
void TConnectEngine::BindPane(TDevRecord& r) {
  TSplitWindowEx* g = GridOf ? GridOf(r.PlayGroup) : nullptr;
  TDspItem* item = g != nullptr ? g->Items(r.PlayIndex) : nullptr;
  if (item != nullptr) item->SetData(PaneData(r.Id));
  if (vzDspInfo* t = Target(r.PlayGroup, r.PlayIndex)) {
    t->Channel = r.Chl;
    if (item != nullptr) {
      if (g != nullptr) g->ComputeLayout();
      t->DspHandle = item->VideoHandle;
      t->DspRect = vzRect{item->DisplayRect.Left, item->DisplayRect.Top, item->DisplayRect.Right,
                          item->DisplayRect.Bottom};
    }
  }
}

void TConnectEngine::UnbindPane(const TDevRecord& r) {
  TSplitWindowEx* g = GridOf ? GridOf(r.PlayGroup) : nullptr;
  TDspItem* item = g != nullptr ? g->Items(r.PlayIndex) : nullptr;
  // Acts only while the pane still holds this record; the title goes back to the pane number.
  if (item == nullptr || IdOfPane(item->Data()) != r.Id) return;
  item->Title = QString::number(r.PlayIndex);
  item->SetData(nullptr);  // clears the 16 state slots
  g->RefreshItem(r.PlayIndex);
}

void TConnectEngine::RepaintPane(const TDevRecord& r) {
  TSplitWindowEx* g = GridOf ? GridOf(r.PlayGroup) : nullptr;
  if (g != nullptr) g->RefreshItem(r.PlayIndex);
}

void TConnectEngine::RefreshTitle(TDevRecord& r) {
  TSplitWindowEx* g = GridOf ? GridOf(r.PlayGroup) : nullptr;
  TDspItem* item = g != nullptr ? g->Items(r.PlayIndex) : nullptr;
  if (item == nullptr || IdOfPane(item->Data()) != r.Id) return;
  const std::string name(FieldText(r.DevName));
  item->Title = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  g->RefreshItem(r.PlayIndex);
}

void TConnectEngine::SetPaneState(uint32_t id, int slot, bool value) {
  TDevRecord* r = devLst_.FindById(id);
  if (r == nullptr || r->PlayGroup == 0) return;
  TSplitWindowEx* g = GridOf ? GridOf(r->PlayGroup) : nullptr;
  TDspItem* item = g != nullptr ? g->Items(r->PlayIndex) : nullptr;
  // Unplaced records and panes that now hold another id are skipped.
  if (item == nullptr || IdOfPane(item->Data()) != id) return;
  item->SetState(slot, value);
  g->RefreshItem(r->PlayIndex);
}

void TConnectEngine::ActState() {
  if (OnActState) OnActState();
}

bool TConnectEngine::StartConnect(uint32_t id) {
  TDevRecord* r = devLst_.FindById(id);
  if (r == nullptr || workers_.contains(id)) return false;
  // An unplaced record gets no connection. Any player and talk it still holds are freed, and the
  // call returns false.
  if (r->PlayGroup == 0 || r->PlayIndex == 0) {
    auto* player = static_cast<vzNetHandle>(r->Player);
    auto* talk = static_cast<vzTalkHandle>(r->Talk);
    r->Player = r->Talk = nullptr;
    FreePlayer(player, talk, nullptr);
    return false;
  }
  if (devLst_.PaneTaken(*r)) return false;
  if (r->Player == nullptr && !CreatePlayer(id)) return false;
  // A record without a player gets one first; if init fails, nothing starts.
  return Launch(*r, TConnectJob::TKind::Connect);
}

bool TConnectEngine::StartReconnect(uint32_t id) {
  TDevRecord* r = devLst_.FindById(id);
  // Needs an existing player. The Disconnect job's completion frees that player and connects
  // afresh (HandleWorkerDone).
  if (r == nullptr || workers_.contains(id) || r->Player == nullptr) return false;
  return Launch(*r, TConnectJob::TKind::Disconnect);
}

bool TConnectEngine::Launch(TDevRecord& r, TConnectJob::TKind kind) {
  auto job = std::make_shared<TConnectJob>();
  // Serials grow with each job, so messages from an older job for the same id can be told apart
  // and dropped.
  job->Serial = nextSerial_++;
  job->Id = r.Id;
  job->Kind = kind;
  job->Player = static_cast<vzNetHandle>(r.Player);
  // A Disconnect job carries only serial, id, kind and player. The other kinds bind the pane,
  // announce the start and copy every setting and record field the worker needs into the job.
  if (kind != TConnectJob::TKind::Disconnect) {
    r.OfflineSeconds = 0;
    r.IsManualDisconn = 0;
    BindPane(r);
    Post(TConsoleMsg::ConnectStarted, r.Id, 0);
    job->ImgEqualScaling = settings_.ImgEqualScaling;
    job->RecTimeLenNml = settings_.RecTimeLenNml;
    job->RecTimeLenAlm = settings_.RecTimeLenAlm;
    job->SnapshotPath = settings_.SnapshotPath;
    job->RecStart = settings_.RecStart;
    job->RecStop = settings_.RecStop;
    job->RecPath = settings_.RecPath;
    // The SDK alarm callback defaults to the engine's static AlarmCallback.
    job->Alarm = settings_.Alarm != nullptr ? settings_.Alarm : &TConnectEngine::AlarmCallback;
    if (alarms_) {
      alarms_->Track(r.Id, r.Player, r.Chl, std::string(FieldText(r.DevIP)),
                     std::string(FieldText(r.SvrIP)) + ":" + std::to_string(r.DataPort));
    }
    job->Timeout_ms = settings_.ConnectTimeout_ms;
    job->Resolve = settings_.Resolve;
    job->UserName = FieldText(r.UserName);
    job->Password = FieldText(r.Password);
    job->SvrIP = FieldText(r.SvrIP);
    job->DevIP = FieldText(r.DevIP);
    job->DataPort = r.DataPort;
    job->Chl = r.Chl;
    job->UsedP2P = r.IsUsedP2P != 0;
    job->ActiveAudio = r.IsActiveAudio != 0;
    job->RecStreamType = r.RecStreamType;
    job->StreamRule = StreamRule(ViewOf(r.PlayGroup), r.Id, r.PlayIndex, settings_.ForcedSubStream);
    job->OnCurrentScreen = CurrentScreen && CurrentScreen() == r.PlayGroup;
    job->Dsp = Target(r.PlayGroup, r.PlayIndex);
  }
  switch (kind) {
    case TConnectJob::TKind::Connect: ++stats_.Connects; break;
    case TConnectJob::TKind::OfflineRetry: ++stats_.OfflineRetries; break;
    case TConnectJob::TKind::Disconnect: ++stats_.Reconnects; break;
  }
  // Creates the entry by id; callers check that no worker runs for the id before launching.
  TWorker& w = workers_[r.Id];
  w.Job = job;
  w.Thread = std::thread([job, mailbox = mailbox_] {
    pthread_setname_np(pthread_self(), "vzConsole conn");
    TConnectWorker::Run(job, mailbox);
  });
  return true;
}

void TConnectEngine::RemoveFromPane(uint32_t id) {
  TDevRecord* r = devLst_.FindById(id);
  if (r == nullptr) return;
  auto* player = static_cast<vzNetHandle>(r->Player);
  auto* talk = static_cast<vzTalkHandle>(r->Talk);
  // The target is taken while the placement is still set. The placement is cleared further down,
  // after UnbindPane has used it.
  vzDspInfo* dsp = Target(r->PlayGroup, r->PlayIndex);
  r->Player = r->Talk = nullptr;
  if (auto it = workers_.find(id); it != workers_.end()) {
    // The worker may be inside vzNet_Connect: it keeps the player until it
    // has ended; then the GUI thread frees it (FinishOrphan).
    it->second.Job->Cancelled = true;
    const uint64_t serial = it->second.Job->Serial;
    orphans_[serial] = TOrphan{std::move(it->second), player, talk};
    workers_.erase(it);
  } else {
    FreePlayer(player, talk, dsp);
  }
  if (r->PlayGroup != 0) UnbindPane(*r);
  supervisor_.Reset(id);
  // The record ends unplaced and without alarm, and the supervisor forgets it.
  r->PlayGroup = r->PlayIndex = 0;
  r->IsAlarm = 0;
  if (OnRemoved) OnRemoved(id);
  ActState();
}

bool TConnectEngine::Disconnect(uint32_t id) {
  TDevRecord* r = devLst_.FindById(id);
  // Refused while a worker runs, without a player, or when the player is not connected.
  if (r == nullptr || r->Player == nullptr || workers_.contains(id)) return false;
  auto* h = static_cast<vzNetHandle>(r->Player);
  if (!vzNet_IsConnect(h)) return false;
  // Off first: the SDK's own watchdog must not connect again in between.
  vzNet_SetAutoReConn(h, 0);
  if (!vzNet_DisConn(h)) {
    // A failed disconnect turns the SDK's reconnecting back on and leaves the record as it was.
    vzNet_SetAutoReConn(h, 1);
    return false;
  }
  // The manual mark makes UpdateTargets leave this player's target alone and reaches the
  // supervisor through StatusTick.
  r->IsManualDisconn = 1;
  // The pane must not keep showing the last picture: its target leaves the
  // player (the next connect adds it again).
  if (vzDspInfo* t = Target(r->PlayGroup, r->PlayIndex)) vzNet_DelDspInfo(h, t);
  supervisor_.Reset(id);
  RepaintPane(*r);
  ActState();
  return true;
}

void TConnectEngine::Reevaluate(uint32_t id) {
  TDevRecord* r = devLst_.FindById(id);
  // Only LAN records switch streams, and never while a worker holds the player.
  if (r == nullptr || r->Player == nullptr || r->IsLan == 0 || workers_.contains(id)) return;
  auto* h = static_cast<vzNetHandle>(r->Player);
  r->DspStream = StreamRule(ViewOf(r->PlayGroup), id, r->PlayIndex, settings_.ForcedSubStream);
  vzNet_DisplayStreamType(h, r->DspStream);
  vzNet_Play(h, r->VideoMask, r->AudioMask, r->ExtraMask);
}

void TConnectEngine::ScreenSwitched(int screen) {
  for (int i = 0; i < devLst_.Count(); ++i) {
    TDevRecord* r = devLst_.Get(i);
    if (r == nullptr || r->Player == nullptr || workers_.contains(r->Id)) continue;
    const uint32_t id = r->Id;
    const bool here = r->PlayGroup == screen;
    auto* h = static_cast<vzNetHandle>(r->Player);
    if (!vzNet_IsConnect(h)) continue;
    // Players on the shown screen decode everything; all others decode nothing. Busy and
    // unconnected players are skipped.
    vzNet_SetDecodeStyle(h, here ? Decode_All : Decode_None);
    if (here) Reevaluate(id);
  }
}

void TConnectEngine::UpdateTargets(int screen) {
  TSplitWindowEx* g = GridOf ? GridOf(screen) : nullptr;
  if (g == nullptr) return;
  g->ComputeLayout();
  const bool current = CurrentScreen && CurrentScreen() == screen;
  for (int p = 1; p <= 64; ++p) {
    TDspItem* item = g->Items(p);
    vzDspInfo* t = Target(screen, p);
    if (item == nullptr || t == nullptr) continue;
    // The rect is always refreshed, but the target is re-registered only when the pane's window
    // handle changed.
    t->DspRect = vzRect{item->DisplayRect.Left, item->DisplayRect.Top, item->DisplayRect.Right, item->DisplayRect.Bottom};
    if (t->DspHandle == item->VideoHandle) continue;
    const uint32_t id = IdOfPane(item->Data());
    TDevRecord* r = id != 0 ? devLst_.FindById(id) : nullptr;
    // Without an idle player, or after a manual disconnect, only the handle is stored; the next
    // connect registers the target.
    if (r == nullptr || r->Player == nullptr || workers_.contains(id) || r->IsManualDisconn != 0) {
      t->DspHandle = item->VideoHandle;  // registered by the next connect
      continue;
    }
    // The window changed: take the target off the player while it changes.
    auto* h = static_cast<vzNetHandle>(r->Player);
    vzNet_DelDspInfo(h, t);
    t->DspHandle = item->VideoHandle;
    vzNet_AddDspInfo(h, t);
    if (!current) vzNet_SetDecodeStyle(h, Decode_None);  // AddDspInfo switched decoding on
  }
}

void TConnectEngine::LayoutChanged(int screen) {
  UpdateTargets(screen);
  for (int i = 0; i < devLst_.Count(); ++i) {
    TDevRecord* r = devLst_.Get(i);
    // Each connected record on the screen gets its stream rule applied again, since pane sizes may
    // have changed.
    if (r != nullptr && r->PlayGroup == screen && r->Player != nullptr && vzNet_IsConnect(static_cast<vzNetHandle>(r->Player)))
      Reevaluate(r->Id);
  }
}

void TConnectEngine::PaneDblClick(bool fromGrid) {
  const int screen = CurrentScreen ? CurrentScreen() : 0;
  TSplitWindowEx* g = GridOf ? GridOf(screen) : nullptr;
  TDspItem* sel = g != nullptr ? g->SelectedItem() : nullptr;
  TDevRecord* r = sel != nullptr ? devLst_.FindById(IdOfPane(sel->Data())) : nullptr;
  if (r == nullptr || r->Player == nullptr || r->IsLan == 0 || workers_.contains(r->Id)) return;
  auto* h = static_cast<vzNetHandle>(r->Player);
  if (!vzNet_IsConnect(h)) return;
  int stream = kMainStream;
  // A click from the grid always picks the main stream. Otherwise the stream rule decides, and an
  // unchanged stream returns early without a new Play.
  if (!fromGrid) {
    stream = StreamRule(ViewOf(r->PlayGroup), r->Id, r->PlayIndex, settings_.ForcedSubStream);
    if (stream == r->DspStream) return;
  }
  r->DspStream = stream;
  vzNet_DisplayStreamType(h, stream);
  vzNet_Play(h, r->VideoMask, r->AudioMask, r->ExtraMask);
}

void TConnectEngine::StatusTick(bool closing) {
  std::vector<TSuperviseRecord> list;
  std::vector<uint32_t> ids;
  for (int i = 0; i < devLst_.Count(); ++i) {
    const TDevRecord* r = devLst_.Get(i);
    if (r == nullptr) continue;
    ids.push_back(r->Id);
    TSuperviseRecord s;
    s.Id = r->Id;
    s.PlayGroup = r->PlayGroup;
    s.PlayIndex = r->PlayIndex;
    s.IsAlarm = r->IsAlarm != 0;
    s.ManualDisconn = r->IsManualDisconn != 0;
    s.WorkerBusy = workers_.contains(r->Id);
    auto* h = static_cast<vzNetHandle>(r->Player);
    // A record whose worker is busy counts as not connected, even if the SDK says otherwise.
    s.Connected = h != nullptr && !s.WorkerBusy && vzNet_IsConnect(h);
    s.LastRecvData_s = h != nullptr ? vzNet_LastRecvDataTime(h) : 0;
    list.push_back(s);
  }
  // Retain lets the supervisor drop ids that are no longer in the registry.
  supervisor_.Retain(ids);
  const TSuperviseResult res = supervisor_.Tick(list, clocks_.Monotonic_ms(), clocks_.Unix_s(), closing);
  for (const auto& shown : res.Shown) {
    if (TDevRecord* r = devLst_.FindById(shown.Id)) r->OfflineSeconds = shown.OfflineSeconds;
    if (OnTreeImage) OnTreeImage(shown.Id, shown.TreeImage);
    if (shown.TreeImage == 5 && OnScheduledRecording) OnScheduledRecording(shown.Id);
  }
  for (const auto& a : res.Actions) {
    TDevRecord* r = devLst_.FindById(a.Id);
    if (r == nullptr) continue;
    switch (a.Kind) {
      case TSuperviseKind::AlarmOff:
        r->IsAlarm = 0;
        Post(TConsoleMsg::AlarmState, a.Id, 0);
        break;
      case TSuperviseKind::OfflineRetry:
        // A retry is skipped while a worker runs or another record holds the pane. Without a
        // player the full connect creates one; otherwise the existing player retries.
        if (workers_.contains(a.Id) || devLst_.PaneTaken(*r)) break;
        if (r->Player == nullptr) {
          StartConnect(a.Id);
        } else {
          Launch(*r, TConnectJob::TKind::OfflineRetry);
        }
        break;
      case TSuperviseKind::NoDataReconnect:
        StartReconnect(a.Id);
        break;
    }
  }
}

void TConnectEngine::ApplyDrop(const TDropPlan& plan) {
  if (!plan.Accepted) return;
  for (const TPlaceStep& step : plan.Steps) {
    TDevRecord* r = devLst_.FindById(step.Id);
    if (r == nullptr) continue;
    const bool moves = step.OldGroup != step.PlayGroup || step.OldIndex != step.PlayIndex;
    // A record leaving a pane has its old target taken off its idle player and its old pane
    // unbound. The new placement is written, and a step marked Connect starts the connection that
    // binds the new pane.
    if (moves && step.OldGroup != 0 && step.OldIndex != 0) {
      if (r->Player != nullptr && !workers_.contains(step.Id))
        vzNet_DelDspInfo(static_cast<vzNetHandle>(r->Player), Target(step.OldGroup, step.OldIndex));
      UnbindPane(*r);
    }
    r->PlayGroup = step.PlayGroup;
    r->PlayIndex = step.PlayIndex;
    if (step.Connect) StartConnect(step.Id);
  }
  ActState();
}

void TConnectEngine::ApplyPaneSwap(const TSwapPlan& plan) {
  const int screen = CurrentScreen ? CurrentScreen() : 0;
  TSplitWindowEx* g = GridOf ? GridOf(screen) : nullptr;
  if (!plan.Accepted || g == nullptr) return;
  TDspItem* from = g->Items(plan.From);
  TDspItem* to = g->Items(plan.To);
  vzDspInfo* fromDsp = Target(screen, plan.From);
  vzDspInfo* toDsp = Target(screen, plan.To);
  if (from == nullptr || to == nullptr || fromDsp == nullptr || toDsp == nullptr) return;
  TDevRecord* a = plan.FromId != 0 ? devLst_.FindById(plan.FromId) : nullptr;  // moves to To
  TDevRecord* b = plan.ToId != 0 ? devLst_.FindById(plan.ToId) : nullptr;      // moves to From
  // Off the old targets first, so that no player draws into a pane while it changes hands.
  auto detach = [&](TDevRecord* r, vzDspInfo* dsp) {
    if (r != nullptr && r->Player != nullptr && !workers_.contains(r->Id))
      vzNet_DelDspInfo(static_cast<vzNetHandle>(r->Player), dsp);
  };
  detach(a, fromDsp);
  detach(b, toDsp);
  // States are saved before SetData(nullptr), which clears them, and then written back crosswise.
  std::array<bool, TDspItem::kStateCount> fromStates{}, toStates{};
  for (int s = 1; s <= TDspItem::kStateCount; ++s) {
    fromStates[static_cast<size_t>(s - 1)] = from->GetState(s);
    toStates[static_cast<size_t>(s - 1)] = to->GetState(s);
  }
  from->SetData(nullptr);
  to->SetData(nullptr);
  from->SetData(b != nullptr ? PaneData(b->Id) : nullptr);
  to->SetData(a != nullptr ? PaneData(a->Id) : nullptr);
  for (int s = 1; s <= TDspItem::kStateCount; ++s) {
    from->SetState(s, toStates[static_cast<size_t>(s - 1)]);
    to->SetState(s, fromStates[static_cast<size_t>(s - 1)]);
  }
  const QString fromTitle = from->Title;
  // Example: record A in pane 2 titled "Cam" swaps with empty pane 5. Pane 2 becomes "2" and pane
  // 5 becomes "Cam".
  from->Title = b != nullptr ? to->Title : QString::number(plan.From);
  to->Title = a != nullptr ? fromTitle : QString::number(plan.To);
  // Swapping the channels keeps an empty pane's channel moving with the swap. attach then sets the
  // channel of every occupied pane from its record.
  std::swap(fromDsp->Channel, toDsp->Channel);
  auto attach = [&](TDevRecord* r, int pane, vzDspInfo* dsp) {
    if (r == nullptr) return;
    // Only the index changes: a swap stays on the current screen.
    r->PlayIndex = static_cast<uint16_t>(pane);
    dsp->Channel = r->Chl;
    if (r->Player != nullptr && !workers_.contains(r->Id)) {
      auto* h = static_cast<vzNetHandle>(r->Player);
      // The idle player draws into its new target, and its stream rule is applied for the new pane
      // size.
      vzNet_AddDspInfo(h, dsp);
      Reevaluate(r->Id);
    }
  };
  attach(a, plan.To, toDsp);
  attach(b, plan.From, fromDsp);
  g->Select(plan.To);
  g->RefreshItem(plan.From);
  g->RefreshItem(plan.To);
  ActState();
}

std::string TConnectEngine::SnapshotFile(uint32_t id) const {
  const TDevRecord* r = devLst_.FindById(id);
  if (r == nullptr) return {};
  const int64_t local_s = clocks_.Local_s();
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count() % 1000;
  const std::time_t t = static_cast<std::time_t>(local_s);
  std::tm tm{};
  // local_s already includes the zone offset, so gmtime breaks it down without adding another.
  // Example: a local 12:00:05 with 250 ms gives 12, 0, 5, 250.
  gmtime_r(&t, &tm);  // local_s is already local time
  const TSnapTime st{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                     static_cast<int>(ms)};
  return SnapshotFileName(settings_.SnapshotPath, FieldText(r->DevName), st);
}

bool TConnectEngine::event(QEvent* e) {
  // Only console message events are handled here; every other event goes to QObject.
  if (e->type() != TConsoleMessageEvent::Type()) return QObject::event(e);
  HandleMessage(static_cast<const TConsoleMessageEvent&>(*e));
  return true;
}

void TConnectEngine::HandleMessage(const TConsoleMessageEvent& m) {
  const uint32_t id = m.Id();
  // WorkerDone is checked first: an orphan is found by serial even when its record is gone.
  if (m.Msg() == TConsoleMsg::WorkerDone) {
    const TConnectResult empty;
    const TConnectResult& res = m.Result() ? *m.Result() : empty;
    if (orphans_.contains(res.Job)) {
      FinishOrphan(res.Job);
      return;
    }
    HandleWorkerDone(id, res);
    return;
  }
  TDevRecord* r = devLst_.FindById(id);
  if (r == nullptr) {
    ++stats_.Dropped;  // the record is gone
    return;
  }
  // Messages of a cancelled worker: its record has moved on.
  if (m.Result() && (!workers_.contains(id) || workers_[id].Job->Serial != m.Result()->Job)) {
    ++stats_.Dropped;
    return;
  }
  switch (m.Msg()) {
    case TConsoleMsg::ConnectStarted:
      if (r->PlayGroup != 0) {
        RefreshTitle(*r);
        ActState();
      }
      break;
    case TConsoleMsg::Connected:
      if (const auto& res = m.Result()) {
        r->IsLan = res->IsLan ? 1 : 0;
        r->VideoMask = res->VideoMask;
        r->AudioMask = res->AudioMask;
        r->ExtraMask = res->ExtraMask;
        r->DspStream = res->DspStream;
        r->RecStream = res->RecStream;
        // The reported name is bounded by its fixed buffer, so a name with no terminator still
        // stays in range.
        devLst_.SetReportedName(id, std::string_view(res->DevName, ::strnlen(res->DevName, sizeof res->DevName)));
      }
      if (r->PlayGroup != 0) {
        RefreshTitle(*r);
        ActState();
      }
      if (OnConnected) OnConnected(id);
      break;
    case TConsoleMsg::ConnectFailed:
      if (OnConnectFailed) OnConnectFailed(id, std::string(FieldText(r->DevIP)));
      break;
    case TConsoleMsg::AlarmState:
      // Alarms of unplaced records change nothing.
      if (r->PlayGroup == 0) break;
      r->IsAlarm = m.Value() != 0 ? 1 : 0;
      if (m.Value() != 0) {
        // A raised alarm is stamped in local time and reported to the supervisor, whose AlarmOff
        // action clears it later.
        r->AlarmTime = clocks_.Local_s();
        supervisor_.AlarmRaised(id, clocks_.Monotonic_ms());
      }
      SetPaneState(id, kSlotAlarm, m.Value() != 0);
      break;
    case TConsoleMsg::TalkState:
      SetPaneState(id, kSlotTalking, m.Value() != 0);
      ActState();
      break;
    case TConsoleMsg::RecordState:
      // Every recording's start gives its player the current lengths
      // (normal, no pre-alarm, alarm). Here and not in the SDK's event: the
      // player belongs to this thread.
      if (m.Value() != 0 && r->Player != nullptr)
        vzNet_SetRecTimeLen(static_cast<vzNetHandle>(r->Player), settings_.RecTimeLenNml, 0, settings_.RecTimeLenAlm);
      SetPaneState(id, kSlotRecording, m.Value() != 0);
      ActState();
      break;
    case TConsoleMsg::RemoveFromPane:
      RemoveFromPane(id);
      break;
    case TConsoleMsg::WorkerDone:
      break;
  }
}

void TConnectEngine::HandleWorkerDone(uint32_t id, const TConnectResult& res) {
  auto it = workers_.find(id);
  // A done message from an older job than the current one is ignored.
  if (it == workers_.end() || it->second.Job->Serial != res.Job) return;
  const TConnectJob::TKind kind = it->second.Job->Kind;
  // Joined before erase; the thread has already posted its last message, so the join does not wait
  // on the device.
  if (it->second.Thread.joinable()) it->second.Thread.join();  // it has posted its last message
  workers_.erase(it);
  TDevRecord* r = devLst_.FindById(id);
  if (r == nullptr || r->Player == nullptr) return;
  auto* h = static_cast<vzNetHandle>(r->Player);
  if (kind == TConnectJob::TKind::Disconnect) {
    // Second half of a reconnection: a new player, unless another record took the pane.
    auto* talk = static_cast<vzTalkHandle>(r->Talk);
    r->Player = r->Talk = nullptr;
    FreePlayer(h, talk, Target(r->PlayGroup, r->PlayIndex));
    // The old player and its target are freed first. A new connect starts only if the record is
    // still placed and its pane is free.
    if (r->PlayGroup == 0 || r->PlayIndex == 0 || devLst_.PaneTaken(*r)) return;
    StartConnect(id);
    return;
  }
  // A failed connect leaves the record as it is; the supervisor's offline retry takes over.
  if (!res.Connected) return;
  // vzNet_AddDspInfo switched decoding on; off the current screen it goes off again.
  const bool current = CurrentScreen && CurrentScreen() == r->PlayGroup;
  if (!current) {
    vzNet_SetDecodeStyle(h, Decode_None);
  } else if (r->IsLan != 0) {
    Reevaluate(id);  // the layout may have changed while connecting
  }
}

void TConnectEngine::FinishOrphan(uint64_t serial) {
  auto it = orphans_.find(serial);
  if (it == orphans_.end()) return;
  // Moved out and erased before the join and the free, so the orphan entry is gone while its
  // player is freed.
  TOrphan o = std::move(it->second);
  orphans_.erase(it);
  if (o.Worker.Thread.joinable()) o.Worker.Thread.join();
  FreePlayer(o.Player, o.Talk, o.Worker.Job->Dsp);
}

}  // namespace vz
