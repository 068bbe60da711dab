// The device dialog's reachability test and the way to the configuration
// window, against the simulator on loopback and with replaced steps.
#include <gtest/gtest.h>

#include <string>

#include "DevSetupSession.h"
#include "DevSim.h"
#include "TestEnv.h"

namespace {

TEST(DevSetupSession, PingIsOnlineForAListeningPortAndOfflineForAClosedOne) {
  vztest::TempDir dir;
  vzsim::SimOptions o;
  o.stateDir = (dir / "sim").string();
  vzsim::DevSim sim(o);
  ASSERT_TRUE(sim.Start()) << sim.Error();
  const int open = sim.Port(0);
  // With an empty lookup host, the address is used as given and probed at the simulator's
  // listening port.
  vz::TDevPingOutcome out = vz::PingDevice("127.0.0.1", open, "");
  EXPECT_EQ(out.Address, "127.0.0.1");
  EXPECT_TRUE(out.Online);

  // A serial is looked up first; without an answer there is no test at all.
  vz::TDevSetupSteps steps;
  std::string asked;
  steps.Lookup = [&](const std::string& host, const std::string& serial) {
    asked = host + "|" + serial;
    return serial == "42" ? std::string("127.0.0.1") : std::string();
  };
  out = vz::PingDevice("42", open, "lookup.example", steps);
  EXPECT_EQ(asked, "lookup.example|42");
  EXPECT_TRUE(out.Online);
  // Serial 43 gets no answer, so the address stays empty and the result is offline.
  out = vz::PingDevice("43", open, "lookup.example", steps);
  EXPECT_EQ(out.Address, "");
  EXPECT_FALSE(out.Online);

  sim.Stop();  // the same port, closed now
  out = vz::PingDevice("127.0.0.1", open, "");
  EXPECT_EQ(out.Address, "127.0.0.1");
  EXPECT_FALSE(out.Online);
}

TEST(DevSetupSession, EchoWithoutPermissionIsNotAvailableAndNeverBlocksTheSetup) {
  using P = vz::TPingResult;
  using S = vz::TDevSetupStop;
  struct Case {
    const char* what;
    std::string address;
    P echo;
    S stop;
    bool unavailable, echoAsked;
  } cases[] = {
      {"LAN address that answers", "192.168.7.9", P::Reply, S::Ready, false, true},
      {"LAN address, no permission for ICMP", "192.168.7.9", P::NoPermission, S::Ready, true, true},
      {"LAN address that does not answer", "10.1.1.1", P::NoReply, S::NoReply, false, true},
      {"LAN address that cannot be reached", "172.16.0.1", P::SendFailed, S::NoReply, false, true},
      {"address outside the LAN: no echo", "8.8.4.4", P::NoReply, S::Ready, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool echoAsked = false, connected = false;
    vz::TDevSetupSteps steps;
    // The echo step checks that it gets the address as typed and a 500 ms timeout, then returns
    // the row's result.
    steps.Ping = [&](const std::string& host, int timeout) {
      echoAsked = true;
      EXPECT_EQ(host, c.address);
      EXPECT_EQ(timeout, 500);
      return c.echo;
    };
    // Connect checks the address and port and returns a non-null handle, so a run that gets this
    // far ends Ready.
    steps.Connect = [&](const std::string& address, const vz::TDevSetupRequest& r) {
      connected = true;
      EXPECT_EQ(address, c.address);
      EXPECT_EQ(r.DataPort, 7000);
      return reinterpret_cast<vzNetHandle>(0x10);
    };
    vz::TDevSetupRequest r;
    r.DevIP = c.address;
    r.AddressEdit = c.address;
    r.DataPort = 7000;
    const vz::TDevSetupOutcome out = vz::PrepareDevSetup(r, steps);
    EXPECT_EQ(out.Stop, c.stop);
    EXPECT_EQ(out.PingUnavailable, c.unavailable);
    EXPECT_EQ(echoAsked, c.echoAsked);
    EXPECT_EQ(connected, c.stop == S::Ready);
  }
}

TEST(DevSetupSession, ConnectsToTheSimulatorAndReleasesThePlayer) {
  vztest::TempDir dir;
  vzsim::SimOptions o;
  o.stateDir = (dir / "sim").string();
  vzsim::DevSim sim(o);
  ASSERT_TRUE(sim.Start()) << sim.Error();
  vz::TDevSetupRequest r;
  r.DevIP = r.AddressEdit = "127.0.0.1";
  r.UserName = r.Password = "admin";
  r.DataPort = sim.Port(0);
  // Without replaced steps, the setup connects for real to the simulator on loopback.
  vz::TDevSetupOutcome out = vz::PrepareDevSetup(r);
  ASSERT_EQ(out.Stop, vz::TDevSetupStop::Ready);
  EXPECT_TRUE(vzNet_IsConnect(out.Player));
  // The player from a Ready setup is handed back here once the connection has been checked.
  vz::ReleaseDevSetupPlayer(out.Player);

  r.Password = "wrong";
  // A refused login gives ConnectFailed and no player.
  out = vz::PrepareDevSetup(r);
  EXPECT_EQ(out.Stop, vz::TDevSetupStop::ConnectFailed);
  EXPECT_EQ(out.Player, nullptr);
  r.DevIP = "12345";  // a serial, and no lookup host: nothing is asked
  out = vz::PrepareDevSetup(r);
  EXPECT_EQ(out.Stop, vz::TDevSetupStop::NoAddress);
}

}  // namespace
