#pragma once
// What the control tests share: a simulator of the test's own with two
// four-channel devices, controls that log in as the administrator, and waits
// that keep the GUI thread's events flowing.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>

#include "DevSim.h"
#include "TestEnv.h"
#include "WaitEvents.h"
#include "class_IAxPlay.h"

namespace axtest {

inline bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
  return vztest::WaitEvents(done, std::chrono::milliseconds(ms));
}

// Commands of one code the device received.
inline int CountCmd(const vzsim::DevSim& sim, int device, uint32_t cmd) {
  int n = 0;
  for (const auto& e : sim.Journal(device)) n += e.cmd == cmd ? 1 : 0;
  return n;
}

// Waits until the device has received exactly `count` commands of one code
// (a command may reach the journal a little after its answer).
inline bool CmdCountIs(const vzsim::DevSim& sim, int device, uint32_t cmd, int count) {
  return WaitFor([&] { return CountCmd(sim, device, cmd) >= count; }, 10000) && CountCmd(sim, device, cmd) == count;
}

class SimControls : public ::testing::Test {
 protected:
  void SetUp() override {
    vzsim::SimOptions o;
    o.stateDir = (dir_ / "sim").string();
    o.model = "dvr";
    o.devices = 2;
    sim_ = std::make_unique<vzsim::DevSim>(o);
    ASSERT_TRUE(sim_->Start()) << sim_->Error();
  }

  // A control aimed at a device, credentials set.
  void Aim(vzsdk::TIAxPlay& c, int device) {
    c.SetSvrIP(QStringLiteral("127.0.0.1"));
    c.SetDevIP(QStringLiteral("127.0.0.1"));
    c.SetDataPort(sim_->Port(device));
    c.SetUserName(QStringLiteral("admin"));
    c.SetPassword(QStringLiteral("admin"));
  }

  vztest::TempDir dir_;
  std::unique_ptr<vzsim::DevSim> sim_;
};

}  // namespace axtest
