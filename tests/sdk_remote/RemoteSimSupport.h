#pragma once
// What the remote-recording tests share: a simulated camera with its own
// recordings, the SDK's target for it, the play controls the device heard,
// and a wait on observable state.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DevSim.h"
#include "DevicePackets.h"
#include "class_RemoteRecConn.h"
#include "vz_remoterec.h"
#include "WaitUntil.h"

namespace remotetest {

constexpr uint32_t kFirst = 1704200645u;  // 2024-01-02 13:04:05 on the device's clock

// One device filming `camera` (a --device SPEC) with its state below `dir`.
inline std::unique_ptr<vzsim::DevSim> StartCamera(const std::string& dir, const std::string& camera) {
  vzsim::SimOptions o;
  o.stateDir = dir;
  vzsim::SimCamera cam;
  std::string why;
  EXPECT_TRUE(vzsim::ParseCamera(camera, &cam, &why)) << why;
  o.cameras.push_back(cam);
  auto sim = std::make_unique<vzsim::DevSim>(o);
  EXPECT_TRUE(sim->Start()) << sim->Error();
  return sim;
}

inline vz::TRemoteTarget TargetOf(const vzsim::DevSim& sim) {
  vz::TRemoteTarget t;
  t.Host = "127.0.0.1";
  t.DataPort = sim.Port(0);
  t.UserName = "admin";
  t.Password = "admin";
  t.WebPort = sim.HttpPort(0);
  return t;
}

// The play controls (code 12) in the device's journal, oldest first.
inline std::vector<vztest::TRemotePlayCtrl> ControlsOf(const vzsim::DevSim& sim) {
  std::vector<vztest::TRemotePlayCtrl> out;
  for (const vzsim::JournalEntry& e : sim.Journal(0)) {
    vz::TCmdPkt p{};
    vztest::TRemotePlayCtrl c;
    if (vz::PktFromBytes(e.packet.data(), e.packet.size(), p) && vztest::ParseRemotePlayCtrl(p, c)) out.push_back(c);
  }
  return out;
}

}  // namespace remotetest
