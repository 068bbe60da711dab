#pragma once
// A program the client starts and later waits for or ends: the companion
// manager program and the reboot command.
//
// No shell is involved: arguments reach the program as given. Unlike
// vz::Execute, the child is not reaped behind our back: its process id stays
// ours until Wait or Terminate collects it, so a signal can never reach
// another process that happened to get the same id.
//
// Main thread only.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class TAppProcess {
 public:
  TAppProcess() = default;
  // Leaves a running child running (the companion outlives a reboot); a child
  // that has ended is collected.
  ~TAppProcess();
  TAppProcess(const TAppProcess&) = delete;
  TAppProcess& operator=(const TAppProcess&) = delete;

  // Starts file (searched along PATH when it holds no "/") in folder (ours
  // when empty). False when it cannot be started or one runs already.
  bool Start(const std::string& file, const std::vector<std::string>& arguments = {},
             const std::string& folder = {});
  // True while a started child has not been collected and has not ended.
  bool Running();
  pid_t Pid() const { return pid_; }
  // Waits up to timeout for the end; the exit status (a signal ending it
  // gives 128 + signal), nothing when it still runs or none was started.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // Sends SIGTERM and waits up to timeout; true when the child has ended.
  bool Terminate(std::chrono::milliseconds timeout);

 private:
  bool Collect(int options);

  pid_t pid_ = -1;          // the started child, -1 when none or collected
  std::optional<int> status_;  // exit status once collected
};

// Runs the command that reboots the computer (`systemctl reboot`) and waits
// up to timeout for its answer; true when it accepted the reboot.
bool RunRebootCommand(std::chrono::milliseconds timeout = std::chrono::seconds(30));
