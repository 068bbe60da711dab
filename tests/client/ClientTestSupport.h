#pragma once
// What the client's window tests share: waiting on observable state with a
// time-out (the event loop runs meanwhile) and an application object's
// paths inside a test folder.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <string>
#include <unistd.h>

#include "TestEnv.h"
#include "class_App.h"

namespace clienttest {

inline bool Spin(const std::function<bool()>& done, int limitMs = 30000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// tag keeps the instance name and shared block of one test apart from another's.
inline TAppPaths TestPaths(const vztest::TempDir& dir, const std::string& tag) {
  TAppPaths p;
  p.ProgramFolder = dir.str() + "/";
  p.IniPath = p.ProgramFolder + "vzSurveillance.ini";
  p.LogFolder = p.ProgramFolder + "vzLog/";
  p.SnapshotFolder = p.ProgramFolder + "vzSnapshot/";
  p.InstanceName = "vz" + tag + "Test" + std::to_string(::getpid());
  p.ExePath = "/opt/vz/bin/vzSurveillance";
  p.ShareName = "/vzt_" + tag + "_" + std::to_string(::getpid());
  return p;
}

}  // namespace clienttest
