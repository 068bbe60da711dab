#pragma once
// The operator's rights per user group and the state of the console's
// command buttons (ActState), decided from a small snapshot so that the
// window only copies the answer onto its controls.
#include <cstdint>

namespace vz {

// User groups: 0 administrator, 1 operator, 2 and above guest-like.
struct TConsoleRights {
  bool SysLog = false;
  bool SysSetup = false;
  bool DevSearch = false;
  bool GroupManage = false;
  bool DevManage = false;
  bool DevRecCfg = false;
  bool ModifyPsd = false;
  bool UserManage = false;
};
TConsoleRights RightsOfGroup(int userGroup);

// What ActState reads. Connected means: a record is selected, it has a
// player and the player reports a connection.
struct TActInput {
  bool HasSelectedPane = false;
  bool HasRecord = false;
  bool Connected = false;
  bool Recording = false;   // vzNet_IsNmlRec(handle, 0)
  bool HasTalk = false;     // a talk handle exists
  bool UsesP2P = false;
  bool Muted = false;
  int UserGroup = 2;
};

struct TButtonState {
  bool Visible = true;
  bool Enabled = false;
  bool Down = false;
  bool operator==(const TButtonState&) const = default;
};

struct TActDecision {
  bool Apply = false;  // false: no selected pane, leave every control as it is
  TButtonState Connect, Disconn, DelDev, Snapshot, Rec, Talk, Alarm, RemotePlay, DevSetup;
  bool DevControlEnabled = false;
  bool PTZSetGoVisible = false;
  bool ZoomEnabled = false;
  bool MuteEnabled = false;
  bool MuteChecked = false;
};
TActDecision DecideActState(const TActInput& in);

// Audio follows the selection: the selected record's channel unless muted,
// silence for every other connected record.
uint32_t SelectionAudioMask(bool isSelected, bool muted, uint8_t chl);

}  // namespace vz
