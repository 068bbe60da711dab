/*
 * Adapts one player to a tunnel connection. The player's IPlayTunnel calls go to the owned
 * TP2PConn, and the connection calls back through the private IP2PHost methods to read and write
 * the player's state. After each connect, disconnect and configuration, the connection's session
 * id and channel are copied into the player, so the player's copies follow the connection's. A
 * static initializer registers the factory over the process's binding when the library loads.
 */
#include "class_AxPlayTunnel.h"

#include <ctime>

#include "PlayParts.h"
#include "VzMessageEvent.h"
#include "class_AxPlay.h"
#include "vz_values.h"

namespace vz {

TAxPlayTunnel::TAxPlayTunnel(TAxPlay& player, TP2PLib& lib) : player_(player), conn_(lib, *this) {}

TAxPlayTunnel::~TAxPlayTunnel() = default;

void TAxPlayTunnel::MirrorIds() {
  player_.SetP2PSid(conn_.Sid());
  player_.SetP2PChannel(conn_.Channel());
}

// Fetching is set before the connection call, so callbacks made during it see a connecting player.
// Ids are mirrored whether or not the connect succeeded.
bool TAxPlayTunnel::Connect() {
  using TLinkState = TAxPlay::TLinkState;
  // The tunnel streams from its connect on: a playing player plays on.
  const bool playing = player_.IsPlay();
  player_.SetLinkState(TLinkState::Fetching);
  // A local copy read once: a user name that TunnelUserName stores during the connect does not
  // reach these arguments.
  const TConnectArgs args = player_.ConnectArgs();
  const bool ok = conn_.Connect(args.DevAddr, args.Password);
  MirrorIds();
  player_.SetLinkState(!ok ? TLinkState::Idle : playing ? TLinkState::Playing : TLinkState::Connected);
  return ok;
}

bool TAxPlayTunnel::DisConn() {
  const bool ok = conn_.DisConn();
  MirrorIds();
  return ok;
}

// Only the command reaches the connection; channel, speed, point and extra are dropped.
bool TAxPlayTunnel::PTZControl(int32_t cmd, int32_t, int32_t, int32_t, int32_t) {
  return conn_.PTZControl(cmd);
}

void TAxPlayTunnel::TunnelConnecting() {
  PostAppMessage(kMsgConnecting, reinterpret_cast<uintptr_t>(&player_), 0);
  player_.ResetWatchdog();
}

// The whole argument set is read, changed and stored back, so only the user name differs
// afterwards.
void TAxPlayTunnel::TunnelUserName(const std::string& user) {
  TConnectArgs args = player_.ConnectArgs();
  args.UserName = user;
  player_.SetConnectArgs(args);
}

void TAxPlayTunnel::TunnelConfigure(const std::string& osd_title) {
  TDevCfg cfg = player_.Cfg();
  TP2PConn::ApplyTunnelConfig(cfg, osd_title);
  player_.SetCfg(cfg);
  player_.SetTunnelDevType(cfg.DevInfo.DevType);
  player_.SetPictureSize(TP2PConn::kWidth, TP2PConn::kHeight);
  MirrorIds();
  if (IPlayVideo* video = player_.Video()) {
    video->SetRenderSize(TP2PConn::kWidth, TP2PConn::kHeight);
    // Closes and reopens under the decoder lock, which it takes itself.
    video->OpenVideo(H264);
  }
}

void TAxPlayTunnel::TunnelConnected() {
  PostAppMessage(kMsgConnected, reinterpret_cast<uintptr_t>(&player_), 0);
}

void TAxPlayTunnel::TunnelFrame(const uint8_t* frame, uint32_t total_bytes) {
  // The receive time is stamped in whole seconds before the frame is handled.
  player_.SetLastRecvTime(static_cast<int64_t>(std::time(nullptr)));
  // The decoder gets the current tunnel channel on every frame, so a channel changed by the
  // connection applies from the next frame.
  if (IPlayVideo* video = player_.Video()) video->SetTunnelChannel(player_.P2PChannel());
  player_.HandleFrame(frame, total_bytes);
}

void RegisterTunnelPath(TP2PLib* lib) {
  RegisterPlayTunnel([lib](TAxPlay& player) -> std::unique_ptr<IPlayTunnel> {
    // The choice between lib and the process binding is made each time a player gets its tunnel,
    // not at registration.
    return std::make_unique<TAxPlayTunnel>(player, lib ? *lib : TP2PLib::Process());
  });
}

namespace {
// The shared library's start: players made through the API get the tunnel path.
[[maybe_unused]] const bool kTunnelPathRegistered = (RegisterTunnelPath(), true);
}  // namespace

}  // namespace vz
