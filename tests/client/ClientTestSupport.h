#pragma once
// What the client's window tests share: the kit's wait with the event loop
// running meanwhile, a look at the pictures of the live panes, and an
// application object's paths inside a test folder.
#include <QImage>
#include <set>
#include <string>
#include <unistd.h>

#include "SplitWindowEx.h"
#include "TestEnv.h"
#include "WaitEvents.h"
#include "class_App.h"

namespace clienttest {

// The video part of a pane as the operator sees it.
inline QImage PaneImage(TSplitWindowEx* grid, int pane) {
  const vz::TRect r = grid->Items(pane)->VideoRect;
  return grid->grab().toImage().copy(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// How many colours a sample of the picture has: a few for an empty pane,
// dozens for a camera's picture.
inline int Colours(const QImage& img) {
  std::set<QRgb> seen;
  for (int y = 0; y < img.height(); y += 3) {
    for (int x = 0; x < img.width(); x += 3) seen.insert(img.pixel(x, y));
  }
  return static_cast<int>(seen.size());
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
