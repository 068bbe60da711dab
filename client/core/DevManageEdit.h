#pragma once
// The device dialog's rules, free of widgets: which controls an edit state
// enables, the checks of a save (required fields, address, port, duplicate
// keys), how a saved record is filled and shown, where a new or dropped
// device is placed, which drops are accepted, and how a LAN search reply
// enters the dialog's working list.
//
// The dialog works on its own TDevLst (the working copy); these functions
// change only the list handed to them. GUI thread (the dialog's) only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "class_DevLst.h"

namespace vz {

enum TDevEditState { desBrowse = 0, desAdd = 1, desUpdate = 2 };

// What is selected in the dialog's tree.
struct TDevNodeInfo {
  int Level = -1;       // -1 nothing, 0 group node, 1 device node
  int Group = -1;       // the node's group: 0 unassigned, 1..9 a screen
  bool P2P = false;     // the selected device connects through the tunnel
};

// The enabled state of the dialog's controls.
struct TDevEditControls {
  bool Add, Update, Delete, Save;
  bool ConnType, Address, UserName, Password, DataPort, StreamEffect, Audio;
  bool Ping, DevSetup;
  bool Chl, StreamType;  // never enabled
};

// state: the edit state; node: the selection; canAdd: the node's group has
// room (CanAddTo); p2p: the connection type shown is P2P.
TDevEditControls DevEditControls(TDevEditState state, const TDevNodeInfo& node, bool canAdd, bool p2p);

// Devices shown in group g: records of g with a pane (the tree's children).
int GroupDeviceCount(TDevLst& lst, int group);
// True when group (1..9) is used and holds fewer devices than its split
// number. The unassigned group takes no Add.
bool CanAddTo(TDevLst& lst, int group);
// The lowest pane of group not taken by another record (1..split); 0 when
// the group is full or not 1..9. except is ignored (the record being moved).
uint16_t FreePane(TDevLst& lst, int group, uint32_t except = 0);

// A drop of dragged onto target (a device node stands for its group).
// Accepted only for a device node, onto another group, both nodes at level
// 0 or 1, and a target group with room; the unassigned group always has room.
bool CanDrop(TDevLst& lst, const TDevNodeInfo& dragged, const TDevNodeInfo& target);
// Moves record id into group (0 = unassigned): PlayGroup and the lowest
// free pane, or both 0 for the unassigned group. False when not listed or
// the group is full.
bool DropInto(TDevLst& lst, uint32_t id, int group);

// The texts of the device group box as the operator left them.
struct TDevSaveInput {
  std::string Address, UserName, Password, DataPort, Chl;  // UTF-8
  bool P2P = false;
  int StreamType = 0, StreamEffect = 0;
  bool Audio = true;
};

enum class TDevSaveCheck {
  Ok,
  EmptyAddress,
  EmptyUserName,  // only for the normal connection type
  EmptyPassword,
  EmptyDataPort,
  BadAddress,     // no IPv4 address or host name, or longer than its field
  BadDataPort,    // a number outside 1..65535
  BadCredential,  // user name or password longer than its field
  Duplicate,      // another record has this address, port and channel
};

// "2000 when not a number", "0 when not a number"; -1 for a number out of range.
int32_t PortOf(std::string_view text);
int32_t ChlOf(std::string_view text);

// Checks a save in state (desAdd or desUpdate). editedId is the record being
// updated (0 when adding): it never counts as its own duplicate.
TDevSaveCheck CheckSave(TDevLst& lst, TDevEditState state, const TDevSaveInput& in, uint32_t editedId);
// Fills r from a checked input: DevName "Device Name", DevType 11, SvrIP =
// DevIP = the address, port, credentials, stream choices, audio. The channel
// of a new record is the input's; an edited record keeps its own.
void FillRecord(TDevRecord& r, const TDevSaveInput& in, bool adding);
// "%s_%d_%d" of DevIP, DataPort and Chl: the node text of a saved record.
std::string DevNodeText(const TDevRecord& r);

// A LAN search reply inside the dialog (the callback's values; texts read up
// to their 20-byte fields). treeOrder: the record ids of the tree's device
// nodes in tree order. The first of them with this DevIP and DataPort takes
// the reported name; otherwise one unassigned record per channel is added
// (any device type; "Device Name..." and "Channel..." names become
// "%s_%d_%d", others stay as reported), except for channels already listed.
struct TDlgSearchMerge {
  bool Accepted = false;
  uint32_t Renamed = 0;
  std::vector<uint32_t> Added;
};
TDlgSearchMerge MergeDialogSearch(TDevLst& lst, const std::vector<uint32_t>& treeOrder, int32_t devType,
                                  int32_t chlCount, int32_t dataPort, const char* devName, const char* devIP);

// Registry records that the working copy takes away or changes in
// connection or placement, among those with a player or a pane: before the
// merge (TDevLst::MergeFrom) they leave their panes and lose their players,
// outside the registry's lock.
std::vector<uint32_t> RecordsToUnplace(TDevLst& registry, TDevLst& working);
// Records of the registry, after the merge, to connect: those of changed
// and added that have a pane in a used group.
std::vector<uint32_t> RecordsToConnect(TDevLst& registry, const std::vector<uint32_t>& changed,
                                       const std::vector<uint32_t>& added);

}  // namespace vz
