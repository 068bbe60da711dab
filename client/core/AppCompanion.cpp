/*
 * Starts and stops the companion program through one TAppProcess. Before starting, it checks the
 * file, its execute permission and the companion's single-instance claim.
 */
#include "AppCompanion.h"

#include <unistd.h>

#include <utility>

#include "AppPaths.h"
#include "FileUtils.h"
#include "LogWriter.h"
#include "SingleInstance.h"

TAppCompanion::TAppCompanion(std::string folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)) {}

// Probes by taking the claim itself. Success means no copy holds it, so the claim is released at
// once to leave it free for the companion.
bool TAppCompanion::AlreadyRunning(const std::string& name) {
  if (!vz::SingleInstance(name)) return true;
  vz::ReleaseSingleInstance(name);
  return false;
}

bool TAppCompanion::Start() {
  std::string file = folder_ + name_;
  // Installed, the program folder is a data folder and the companion lies
  // beside the client's executable.
  if (!vz::FileExists(file)) file = vz::FolderOf(vz::ExePath()) + name_;
  if (!vz::FileExists(file) || ::access(file.c_str(), X_OK) != 0) return false;
  // Our own child is checked first, then any other copy, so a second Start never launches a
  // duplicate.
  if (process_.Running() || AlreadyRunning(name_)) return false;
  if (process_.Start(file, {}, folder_)) return true;
  vz::WriteLogF("Companion %s cannot be started", file.c_str());
  return false;
}

void TAppCompanion::Stop(std::chrono::milliseconds timeout) {
  if (!process_.Running()) return;
  if (!process_.Terminate(timeout)) vz::WriteLogF("Companion %s did not end on SIGTERM", name_.c_str());
}
