/*
 * Maps a user group number to menu rights, and maps a selection snapshot to the states of the
 * command buttons.
 */
#include "ConsoleActState.h"

#include "ConsoleStream.h"

namespace vz {

TConsoleRights RightsOfGroup(int userGroup) {
  TConsoleRights r;
  // Groups 0 and 1 manage, groups 0 to 2 may change their password, and only group 0 manages
  // users. For example, group 2 gets only ModifyPsd, and a negative group gets nothing.
  const bool manager = userGroup >= 0 && userGroup < 2;
  r.SysLog = r.SysSetup = r.DevSearch = r.GroupManage = r.DevManage = r.DevRecCfg = manager;
  r.ModifyPsd = userGroup >= 0 && userGroup < 3;
  r.UserManage = userGroup == 0;
  return r;
}

TActDecision DecideActState(const TActInput& in) {
  TActDecision d;
  // With no selected pane, d keeps its defaults with Apply false.
  if (!in.HasSelectedPane) return d;
  d.Apply = true;
  const bool connected = in.HasRecord && in.Connected;
  const bool talking = connected && in.HasTalk;
  const bool operatorRights = in.UserGroup >= 0 && in.UserGroup <= 1;
  // Talk, alarm and remote play need a connection, group 0 or 1, and no P2P. DevSetup also
  // requires group 0.
  const bool deviceWork = connected && operatorRights && !in.UsesP2P;

  // Connect shows only while disconnected and Disconn only while connected; zoom and mute follow
  // Disconn's visibility.
  d.Connect = {!connected, !connected && in.HasRecord, false};
  d.Disconn = {connected, connected, false};
  d.DelDev = {true, in.HasRecord && operatorRights, false};
  d.Snapshot = {true, connected, false};
  d.Rec = {true, connected, connected && in.Recording};
  d.Talk = {true, deviceWork, talking};
  d.Alarm = {true, deviceWork, false};
  d.RemotePlay = {true, deviceWork, false};
  d.DevSetup = {true, deviceWork && in.UserGroup == 0, false};
  d.DevControlEnabled = connected;
  d.PTZSetGoVisible = false;
  d.ZoomEnabled = d.Disconn.Visible;
  d.MuteEnabled = d.Disconn.Visible;
  d.MuteChecked = in.HasRecord && in.Muted;
  return d;
}

// The channel goes through ChannelBit, so channel 32 or above gives an empty mask.
uint32_t SelectionAudioMask(bool isSelected, bool muted, uint8_t chl) {
  return isSelected && !muted ? ChannelBit(chl) : 0;
}

}  // namespace vz
