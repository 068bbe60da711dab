#pragma once
// TApp: the client's application object. Exactly one exists, created after
// the single-instance check and before the login, destroyed after the main
// window. It owns the settings and the login state, the user and log store
// (TDbf), the device and group registry (TDevLst), the shared block, the
// companion program and the reboot check, and it is the one way every part of
// the client writes the operation log.
//
// This part holds no widgets; the language component and the message boxes
// live in client/main (AppLang, AppQuit, AppLogin), which feed TApp the
// current language file (ApplyLanguage).
//
// Creation, in this order: shared block; settings (Load settings, which also
// reads the autostart entry); user/log store; registry (groups, then devices;
// a missing GroupLst.ini is written with the defaults). Destruction: the
// companion it started is ended when the operator confirmed quitting; every
// player is disconnected and freed; store and registry are freed; the shared
// block is unmapped.
//
// Threads: everything runs on the main thread except WriteLog, which any
// thread may call, and the reboot command, which runs on a worker of its own (the log store locks itself; the observer is copied under
// observerLock_ and called outside it).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "AppCompanion.h"
#include "AppRebootCheck.h"
#include "AppSettings.h"
#include "AppShareBlock.h"
#include "AppText.h"

class TDbf;
class TDevLst;
class TDiskMgr;
class TIniFile;

// Where the application object keeps its files; ForProgram() is the running
// program's, tests point each at their own folders.
struct TAppPaths {
  std::string ProgramFolder;   // "/"-ended: db.dat, DevLst.ini, GroupLst.ini, Sound/, the companion
  std::string IniPath;         // the settings file
  std::string LogFolder;       // the operation log's day files
  std::string SnapshotFolder;  // default SnapshotPath
  std::string InstanceName;    // credentials key, autostart entry, title fallback
  std::string ExePath;         // the executable's full path
  std::string ShareName = TAppShareBlock::kName;
  std::string DiskShareName = "/ts_RecDiskPkt";  // the storage manager's disk table

  static TAppPaths ForProgram();
};

class TApp {
 public:
  using TLogObserver = std::function<void(const std::string& line)>;
  // Runs the reboot command (on a worker thread); true when the computer
  // reboots.
  using TRebootCommand = std::function<bool()>;

  explicit TApp(TAppPaths paths = TAppPaths::ForProgram());
  ~TApp();
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;

  const TAppPaths& Paths() const { return paths_; }
  TDbf* Dbf() const { return dbf_.get(); }
  TDevLst* DevLst() const { return devLst_.get(); }
  // The storage manager (created before the settings are read, its worker
  // running from then until destruction); it also serves the record events.
  TDiskMgr* DiskMgr() const { return diskMgr_.get(); }
  // Who hears of recordings starting and ending (the console); any thread
  // calls it. Null: nobody.
  void SetRecordStateHandler(std::function<void(const std::string&, int32_t, int32_t, bool)> handler);

  // Login state, fixed at login (the change-password action replaces
  // Password). Main thread.
  std::string UserName;
  std::string Password;
  int32_t UserGroup = 0;

  // Every key of the settings file, plus the autostart state (IsRunWithDesktop).
  TAppSettings Settings;
  uint8_t IsRunWithDesktop = 0;
  // Texts of log entries and alarm names, and the title; ApplyLanguage.
  TAppLogTexts LogTexts;
  std::string Title;

  bool MainFormCreated = false;  // the main window exists
  bool Closing = false;          // the operator confirmed quitting
  bool StopCompanion = false;    // end the companion at destruction
  bool IsWin7 = false;           // no such system here: always false

  // Load settings: the settings file, the stored credentials (into UserName
  // and Password) and the autostart state.
  void LoadSettings();
  // Save settings: every key but NVRActiveDelay and the "PlayParam" keys,
  // the credentials (0600) and the autostart entry. False when a part failed.
  bool SaveSettings();

  // Automatic login: with IsRunAutoLogin set, the stored credentials are
  // checked against the user store; true takes them (and the user group).
  // False when automatic login is off or the check failed (dropped for this
  // run: the login dialog follows).
  bool TryAutoLogin();
  // Takes a login the dialog verified; when autoLogin differs from
  // IsRunAutoLogin the flag follows it and all settings are saved.
  void AcceptLogin(std::string_view userName, std::string_view password, int32_t userGroup, bool autoLogin);

  // Formats "[%s]---%s %s" (time "yyyy-mm-dd hh:nn:ss", user, text) for the
  // observer, appends the entry to the operation log and answers the store's
  // result. Any thread.
  bool WriteLog(uint8_t kind, std::string_view user, std::string_view text);
  void SetLogObserver(TLogObserver observer);
  // The observer's line for a time (tests).
  static std::string LogLine(const TClockTime& time, std::string_view user, std::string_view text);

  // Refreshes log texts, alarm names and the title from a language file and
  // writes title and executable path into the shared block.
  void ApplyLanguage(const TIniFile& languageFile);

  // The reboot check of the status timer (schedule = Settings.Reboot packed),
  // on the injected clock.
  bool RebootCheck(uint32_t schedule);
  // The scheduled reboot once RebootCheck said so: clears StopCompanion,
  // disconnects and frees every player, then runs the reboot command on a
  // worker, so the GUI thread never waits for it. False when one runs already.
  bool StartScheduledReboot();
  // Where the started reboot stands: Running while the command runs;
  // Rebooting when it accepted (the program then ends at once, without a
  // "ProgramClose" entry); Failed, logged, when it refused: the client keeps
  // running and no new attempt is made the same day. None when none runs.
  enum class TRebootState { None, Running, Rebooting, Failed };
  TRebootState PollScheduledReboot();
  void SetClock(TClock clock) { clock_ = std::move(clock); }
  void SetRebootCommand(TRebootCommand command) { rebootCommand_ = std::move(command); }

  // The companion program (instance name + "Mgr" in the program's folder).
  bool StartCompanion() { return companion_.Start(); }
  TAppCompanion& Companion() { return companion_; }

  // Disconnects (vzNet_DisConn, then vzNet_Free) every record's player, after
  // freeing its talk; handles are detached first, the SDK is called outside
  // the registry's lock. Main thread.
  void FreeAllPlayers();

 private:
  TAppPaths paths_;
  TAppShareBlock shareBlock_;
  std::unique_ptr<TDbf> dbf_;
  std::unique_ptr<TDevLst> devLst_;
  std::shared_ptr<TDiskMgr> diskMgr_;
  TAppCompanion companion_;
  TRebootCheck rebootCheck_;
  TClock clock_ = LocalClockNow;
  TRebootCommand rebootCommand_;
  int64_t lastRebootAttemptDay_ = -1;  // main thread
  std::future<bool> reboot_;           // the running reboot command; main thread

  std::mutex observerLock_;
  TLogObserver observer_;  // guarded by observerLock_
};
