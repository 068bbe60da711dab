#pragma once
// The device dialog's way to a device's configuration window, in two halves:
// PrepareDevSetup (on a worker: address, reachability, a connected and
// started player) and, on the GUI thread, vzNet_ShowDeviceConfig with that
// player; afterwards ReleaseDevSetupPlayer (on a worker again) disconnects
// and frees it. The GUI thread never waits on the device.
//
// Reachability: an address on the LAN must answer an ICMP echo within
// 500 ms. Where this process may not send ICMP (an unprivileged user on a
// system whose ping group range is closed) the test is "not available": the
// setup goes on, as it does for an address outside the LAN, and the
// outcome says so.
#include <cstdint>
#include <functional>
#include <string>

#include "Ping.h"
#include "vzSDK.h"

namespace vz {

struct TDevSetupRequest {
  std::string DevIP;        // the record's DevIP: an address, or a serial number without "."
  std::string AddressEdit;  // the address edit's text, used when DevIP is an address
  std::string UserName, Password;
  int32_t DataPort = 2000;
  int32_t DevType = 11;
  std::string LookupHost;   // the serial lookup service ("" none)
};

enum class TDevSetupStop {
  Ready,          // Player is connected and playing
  NoAddress,      // a serial the lookup did not resolve
  NoReply,        // a LAN address that did not answer the echo
  ConnectFailed,  // vzNet_Init, vzNet_Connect or vzNet_Play failed
};

struct TDevSetupOutcome {
  TDevSetupStop Stop = TDevSetupStop::NoAddress;
  std::string Address;
  bool PingUnavailable = false;  // the echo could not be sent for want of permission
  vzNetHandle Player = nullptr;  // owned by the caller when Stop is Ready
};

// Replaceable steps (tests); empty members use the real ones.
struct TDevSetupSteps {
  std::function<std::string(const std::string& host, const std::string& serial)> Lookup;
  std::function<TPingResult(const std::string& host, int timeout_ms)> Ping;
  // Creates, connects and starts a player; nullptr on failure (nothing left).
  std::function<vzNetHandle(const std::string& address, const TDevSetupRequest& request)> Connect;
};

// Blocking: a lookup, a 500 ms echo and a connect. Never throws.
TDevSetupOutcome PrepareDevSetup(const TDevSetupRequest& request, const TDevSetupSteps& steps = {});
// vzNet_DisConn, then vzNet_Free (null: nothing).
void ReleaseDevSetupPlayer(vzNetHandle player);

// The reachability test of BtnPing: a serial (no ".") is looked up first;
// then a TCP connect to the data port (2000 when not a number) within
// 1000 ms. Blocking; Address is "" when the lookup found nothing (no test
// was made).
struct TDevPingOutcome {
  std::string Address;
  bool Online = false;
};
TDevPingOutcome PingDevice(const std::string& address, int32_t dataPort, const std::string& lookupHost,
                           const TDevSetupSteps& steps = {});

}  // namespace vz
