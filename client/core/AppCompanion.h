#pragma once
// The companion manager program (`vzSurveillanceMgr`: the instance name
// followed by "Mgr"), which reads the shared disk table and recycles old
// recordings. The client starts it from the program's folder (else from the
// folder of its own executable, where an installed companion lies) unless a
// copy runs already, and ends the copy it started when the operator quits.
//
// "Runs already" is the companion's own single-instance claim
// (vz::SingleInstance with its name), which every copy takes at start. A
// missing program file is not reported: nothing is started. A copy the client
// did not start is never ended by it.
//
// Main thread only.
#include <chrono>
#include <string>

#include "AppProcess.h"

class TAppCompanion {
 public:
  // name: the companion's file name ("vzSurveillanceMgr"); folder: where it
  // lies ("/"-ended).
  TAppCompanion(std::string folder, std::string name);

  // Starts the program when its file is there and no copy runs; true when
  // one was started now.
  bool Start();
  // Ends the copy started by Start (SIGTERM) and waits up to timeout for it.
  void Stop(std::chrono::milliseconds timeout = std::chrono::seconds(3));
  // True while the copy started by Start runs.
  bool Running() { return process_.Running(); }
  pid_t Pid() const { return process_.Pid(); }
  const std::string& Name() const { return name_; }

  // True when a copy of name holds its single-instance claim.
  static bool AlreadyRunning(const std::string& name);

 private:
  std::string folder_;
  std::string name_;
  TAppProcess process_;
};
