/*
 * Builds and tears down the client's core services in a fixed order: storage manager, settings,
 * user/log store and device registry. The object then serves login, settings persistence, the
 * operation log and the scheduled reboot. The reboot runs as a std::async future polled from the
 * main thread, and lastRebootAttemptDay_ limits it to one attempt a day. WriteLog is the only path
 * that other threads use, through the copied observer.
 */
#include "class_App.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "AppAutostart.h"
#include "AppCredentials.h"
#include "AppPaths.h"
#include "ClientFolders.h"
#include "FileUtils.h"
#include "IniFile.h"
#include "LogWriter.h"
#include "RecordEvents.h"
#include "class_Dbf.h"
#include "class_DevLst.h"
#include "class_DiskMgr.h"
#include "vzSDK.h"

TAppPaths TAppPaths::ForProgram() {
  TAppPaths p;
  p.ProgramFolder = vz::AppFolder();
  p.IniPath = vz::AppIniName();
  p.LogFolder = vz::ClientLogFolder();
  p.SnapshotFolder = vz::DefaultSnapshotFolder();
  p.InstanceName = vz::ExeBaseName();
  p.ExePath = vz::ExePath();
  return p;
}

TApp::TApp(TAppPaths paths)
    : paths_(std::move(paths)),
      companion_(paths_.ProgramFolder, paths_.InstanceName + "Mgr"),
      rebootCommand_([] { return RunRebootCommand(); }) {
  Title = paths_.InstanceName;
  shareBlock_.Create(paths_.ShareName);
  // The storage manager must exist before LoadSettings, which hands it the disk settings. Its
  // worker starts only after those are applied.
  diskMgr_ = std::make_shared<TDiskMgr>(TDiskMgr::TOptions{paths_.ProgramFolder, paths_.DiskShareName, {}, {}});
  LoadSettings();
  diskMgr_->StartWorker();
  // Even without a handler, a sink is installed so record events reach the storage manager.
  SetRecordStateHandler(nullptr);
  dbf_ = std::make_unique<TDbf>(paths_.ProgramFolder, paths_.LogFolder);
  devLst_ = std::make_unique<TDevLst>(paths_.ProgramFolder);
  // Default groups are written only when loading failed and no file exists. An unreadable existing
  // file is left as it is.
  if (!devLst_->LoadGroups() && !vz::FileExists(devLst_->GroupFile())) devLst_->SaveGroups();
  devLst_->LoadDevices();
}

TApp::~TApp() {
  // Players are freed while the record event sink is still installed, and the sink is cleared
  // before the disk worker stops.
  if (StopCompanion) companion_.Stop();
  FreeAllPlayers();
  SetRecordEventSink(nullptr);
  diskMgr_->StopWorker();
  dbf_.reset();
  devLst_.reset();
  shareBlock_.Destroy();
}

void TApp::LoadSettings() {
  LoadAppSettings(paths_.IniPath, TAppSettingsDefaults{paths_.ProgramFolder, paths_.SnapshotFolder}, Settings);
  const TAppCredentials stored = LoadCredentials(paths_.InstanceName);
  UserName = stored.UserName;
  Password = stored.Password;
  IsRunWithDesktop = AutostartEnabled(paths_.InstanceName, paths_.ExePath) ? 1 : 0;
  TStorageRoots roots;
  roots.LoadFile(paths_.IniPath);
  diskMgr_->ApplySettings(Settings.MinFreeSize, Settings.MinDelSizeM, Settings.RecDisk, roots);
}

void TApp::SetRecordStateHandler(std::function<void(const std::string&, int32_t, int32_t, bool)> handler) {
  auto sink = std::make_shared<TRecordEventSink>();
  sink->DiskMgr = diskMgr_;
  sink->OnRecordState = std::move(handler);
  SetRecordEventSink(std::move(sink));
}

bool TApp::SaveSettings() {
  bool ok = SaveAppSettings(paths_.IniPath, Settings);
  // Each save runs even after an earlier one failed, because the call stands before "&& ok", so
  // one failure does not skip the others.
  ok = diskMgr_->Roots().SaveFile(paths_.IniPath) && ok;
  ok = SaveCredentials(paths_.InstanceName, TAppCredentials{UserName, Password}) && ok;
  ok = SyncAutostart(IsRunWithDesktop != 0, paths_.InstanceName, paths_.ExePath) && ok;
  return ok;
}

bool TApp::TryAutoLogin() {
  if (!Settings.IsRunAutoLogin || !dbf_) return false;
  int32_t group = 0;
  int32_t authority = 0;
  // The group is taken from the store; the authority it returns is not kept.
  if (!dbf_->CheckUser(UserName, Password, group, authority)) {
    vz::WriteLog("Automatic login: the stored credentials were refused; the login dialog follows");
    return false;
  }
  UserGroup = group;
  return true;
}

void TApp::AcceptLogin(std::string_view userName, std::string_view password, int32_t userGroup, bool autoLogin) {
  UserName = userName;
  Password = password;
  UserGroup = userGroup;
  // The settings are saved only when the automatic-login flag actually changes.
  if ((Settings.IsRunAutoLogin != 0) != autoLogin) {
    Settings.IsRunAutoLogin = autoLogin ? 1 : 0;
    SaveSettings();
  }
}

std::string TApp::LogLine(const TClockTime& t, std::string_view user, std::string_view text) {
  char stamp[32];
  // A four-digit year gives a 19-character stamp, well inside the 32-byte buffer; snprintf
  // truncates anything longer.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second);
  std::string line = "[";
  line += stamp;
  line += "]---";
  line += user;
  line += ' ';
  line += text;
  return line;
}

void TApp::SetLogObserver(TLogObserver observer) {
  std::lock_guard<std::mutex> guard(observerLock_);
  observer_ = std::move(observer);
}

bool TApp::WriteLog(uint8_t kind, std::string_view user, std::string_view text) {
  TLogObserver observer;
  {
    std::lock_guard<std::mutex> guard(observerLock_);
    observer = observer_;
  }
  // The observer gets the line even when there is no store, in which case the result is false.
  if (observer) observer(LogLine(LocalClockNow(), user, text));
  return dbf_ && dbf_->WriteLog(kind, user, text);
}

void TApp::ApplyLanguage(const TIniFile& languageFile) {
  LogTexts.Load(languageFile);
  Title = languageFile.ReadString("TFAboutDlg", "txtSoftwareName.Caption", "");
  // A language file without a software name falls back to the instance name.
  if (Title.empty()) Title = paths_.InstanceName;
  shareBlock_.Write(Title, paths_.ExePath);
}

bool TApp::RebootCheck(uint32_t schedule) {
  const TClockTime now = clock_();
  if (!rebootCheck_.Check(schedule, now)) return false;
  // One attempt a day: a refused reboot is not repeated every second of
  // the window.
  return DaysSinceEpoch(now.Year, now.Month, now.Day) != lastRebootAttemptDay_;
}

bool TApp::StartScheduledReboot() {
  if (reboot_.valid()) return false;
  const TClockTime now = clock_();
  // The day is recorded before the attempt, so even a failed thread start blocks further attempts
  // until the date changes.
  lastRebootAttemptDay_ = DaysSinceEpoch(now.Year, now.Month, now.Day);
  StopCompanion = false;
  // Open recordings end with their stop events before the machine goes down.
  FreeAllPlayers();
  // The command is copied so the worker never reads rebootCommand_, which SetRebootCommand may
  // replace. An empty command makes the future yield false, which is then reported as Failed.
  TRebootCommand command = rebootCommand_;
  try {
    reboot_ = std::async(std::launch::async, [command] { return command && command(); });
  } catch (const std::exception&) {
    vz::WriteLog("Scheduled reboot: no thread for the reboot command; the client keeps running");
    return false;
  }
  return true;
}

TApp::TRebootState TApp::PollScheduledReboot() {
  if (!reboot_.valid()) return TRebootState::None;
  if (reboot_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return TRebootState::Running;
  // get() leaves the future invalid, so the next poll returns None and StartScheduledReboot may
  // run again.
  if (reboot_.get()) return TRebootState::Rebooting;
  vz::WriteLog("Scheduled reboot: the reboot command failed; the client keeps running");
  return TRebootState::Failed;
}

void TApp::FreeAllPlayers() {
  if (!devLst_) return;
  struct THandles {
    void* Player;
    void* Talk;
  };
  // Every record's handles are cleared first, and the SDK calls happen afterwards on the detached
  // copies.
  std::vector<THandles> detached;
  for (int i = 0, n = devLst_->Count(); i < n; ++i) {
    TDevRecord* r = devLst_->Get(i);
    if (!r || (!r->Player && !r->Talk)) continue;
    detached.push_back({r->Player, r->Talk});
    r->Player = nullptr;
    r->Talk = nullptr;
  }
  for (const THandles& h : detached) {
    if (h.Talk) {
      // The talk handle is freed before the player, and its callback is cleared before it is
      // freed.
      vzNet_SetTalk(static_cast<vzTalkHandle>(h.Talk), nullptr);
      vzNet_FreeTalk(static_cast<vzTalkHandle>(h.Talk));
    }
    if (h.Player) {
      vzNet_DisConn(static_cast<vzNetHandle>(h.Player));
      vzNet_Free(static_cast<vzNetHandle>(h.Player));
    }
  }
}
