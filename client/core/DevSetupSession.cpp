/*
 * Prepares a device's configuration session: it resolves the address, checks a LAN address with an
 * echo, then opens and starts a player that the caller receives in the outcome. The hooks in
 * TDevSetupSteps, when set, replace the default lookup, ping and connect calls. PrepareDevSetup
 * turns any exception into a default-constructed outcome. PingDevice resolves an address the same
 * way and probes its data port.
 */
#include "DevSetupSession.h"

#include <exception>

#include "LogWriter.h"
#include "NetUtils.h"
#include "SerialLookup.h"

namespace vz {
namespace {

constexpr int kEchoTimeout_ms = 500;
constexpr int32_t kConnectTimeout_ms = 300;

vzNetHandle ConnectPlayer(const std::string& address, const TDevSetupRequest& r) {
  vzNetHandle player = nullptr;
  // HideUpgrade 0: the configuration window offers its firmware upload.
  if (!vzNet_Init(&player, r.DevType, 0, 0, 0, 0) || player == nullptr) return nullptr;
  // Connecting uses a 300 ms timeout. The player counts as ready only after both connect and play
  // succeed.
  if (vzNet_Connect(player, r.UserName.c_str(), r.Password.c_str(), address.c_str(), address.c_str(), r.DataPort,
                    kConnectTimeout_ms) &&
      vzNet_Play(player, 255, 255, 0)) {
    return player;
  }
  // On failure the player is disconnected and freed here, so the caller never receives a half-open
  // handle.
  ReleaseDevSetupPlayer(player);
  return nullptr;
}

std::string AddressOf(const std::string& text, const std::string& lookupHost, const TDevSetupSteps& steps) {
  // Text with a dot is used as an address. Any other text is treated as a serial and looked up on
  // lookupHost.
  if (text.find('.') != std::string::npos) return text;
  return steps.Lookup ? steps.Lookup(lookupHost, text) : SerialLookup(lookupHost, text);
}

TDevSetupOutcome Prepare(const TDevSetupRequest& request, const TDevSetupSteps& steps) {
  TDevSetupOutcome out;
  // When the stored DevIP has a dot, the address edit's current text is used instead of DevIP
  // itself.
  out.Address = request.DevIP.find('.') != std::string::npos ? request.AddressEdit
                                                              : AddressOf(request.DevIP, request.LookupHost, steps);
  if (out.Address.empty()) {
    out.Stop = TDevSetupStop::NoAddress;
    return out;
  }
  // Only LAN addresses get the echo check. A missing permission to ping does not stop the session,
  // but no reply does.
  if (IsLanIP(out.Address)) {
    const TPingResult echo = steps.Ping ? steps.Ping(out.Address, kEchoTimeout_ms)
                                        : PingHost(out.Address, kEchoTimeout_ms);
    if (echo == TPingResult::NoPermission) {
      out.PingUnavailable = true;  // not known to be offline: go on
    } else if (echo != TPingResult::Reply) {
      out.Stop = TDevSetupStop::NoReply;
      return out;
    }
  }
  out.Player = steps.Connect ? steps.Connect(out.Address, request) : ConnectPlayer(out.Address, request);
  out.Stop = out.Player != nullptr ? TDevSetupStop::Ready : TDevSetupStop::ConnectFailed;
  return out;
}

}  // namespace

TDevSetupOutcome PrepareDevSetup(const TDevSetupRequest& request, const TDevSetupSteps& steps) {
  try {
    // Any exception is logged and yields a default-constructed outcome with no player.
    return Prepare(request, steps);
  } catch (const std::exception& e) {
    WriteLog(std::string("Device setup: ") + e.what());
  } catch (...) {
    WriteLog("Device setup failed");
  }
  return {};
}

void ReleaseDevSetupPlayer(vzNetHandle player) {
  // A null player is ignored. Otherwise it is disconnected before being freed.
  if (player == nullptr) return;
  vzNet_DisConn(player);
  vzNet_Free(player);
}

}  // namespace vz

namespace vz {

TDevPingOutcome PingDevice(const std::string& address, int32_t dataPort, const std::string& lookupHost,
                           const TDevSetupSteps& steps) {
  TDevPingOutcome out;
  try {
    out.Address = AddressOf(address, lookupHost, steps);
    if (out.Address.empty()) return out;
    // A port outside 1..65535 falls back to 2000, and the probe waits up to 1000 ms.
    out.Online = FastPing(out.Address.c_str(), dataPort > 0 && dataPort <= 65535 ? dataPort : 2000, 1000) != 0;
  } catch (...) {
    out.Online = false;
  }
  return out;
}

}  // namespace vz
