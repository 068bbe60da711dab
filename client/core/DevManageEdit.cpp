/*
 * Holds the device dialog's widget-free rules: which controls are enabled, how much room a screen
 * group has, where a dropped device lands, and whether a save is acceptable. It also fills a saved
 * record, merges a LAN search reply and picks the registry records to take down before the merge
 * and to connect after it. Each function reads or changes only the TDevLst it is handed, so the
 * dialog can run them on its working copy. Pane placement flows through GroupDeviceCount and
 * FreePane. Save input flows through CheckSave, then FillRecord, then DevNodeText.
 */
#include "DevManageEdit.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "LogWriter.h"

namespace vz {
namespace {

constexpr int32_t kDefaultPort = 2000;
constexpr size_t kReplyTextBytes = 20;

// A text of a search reply: at most its 20-byte field, with its terminator
// when it has one within the field.
std::string ReplyField(const char* text) {
  if (text == nullptr) return {};
  const size_t length = ::strnlen(text, kReplyTextBytes);
  // When a NUL lies within the 20 bytes, the NUL is kept in the view so DeviceText sees the field
  // as not filled. "abc" gives a 4-byte view and shows as "abc". Twenty bytes with no NUL give a
  // 20-byte view, so DeviceText may drop a character cut by the field's end.
  return DeviceText(std::string_view(text, length < kReplyTextBytes ? length + 1 : length));
}

// A whole decimal number in 0 .. limit; -1 for digits out of range, -2 for
// no number at all.
int64_t Number(std::string_view text, int64_t limit) {
  if (text.empty()) return -2;
  int64_t v = 0;
  // Worked results with limit 65535: "80" gives 80, "70000" gives -1 (above the limit), "1e3" and
  // "-5" give -2 (trailing text or negative). A value too large for int64_t also gives -1.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range) return -1;
  if (ec != std::errc() || end != text.data() + text.size() || v < 0) return -2;
  return v > limit ? -1 : v;
}

// The field needs one byte for its NUL, so a 40-byte field takes at most 39 bytes of text.
bool Fits(std::string_view text, size_t fieldBytes) { return text.size() < fieldBytes; }

}  // namespace

TDevEditControls DevEditControls(TDevEditState state, const TDevNodeInfo& node, bool canAdd, bool p2p) {
  const bool browse = state == desBrowse;
  const bool editing = !browse;
  TDevEditControls c{};
  c.Add = browse && canAdd;
  // Only a device node inside a screen group 1..9 can be updated. A device in the unassigned group
  // can be deleted but not updated.
  c.Update = browse && node.Level == 1 && node.Group >= 1 && node.Group <= kMaxGroup;
  c.Delete = browse && node.Level == 1;
  c.Save = editing;
  c.ConnType = c.Address = c.Password = c.StreamEffect = c.Audio = editing;
  c.UserName = c.DataPort = editing && !p2p;
  c.Ping = !p2p;
  c.DevSetup = !p2p && node.Level == 1;
  // The channel and stream type controls stay disabled in every state.
  c.Chl = c.StreamType = false;
  return c;
}

int GroupDeviceCount(TDevLst& lst, int group) {
  int n = 0;
  for (int i = 0; i < lst.Count(); ++i) {
    const TDevRecord* r = lst.Get(i);
    if (r == nullptr) continue;
    // The unassigned group counts all its records. A screen group counts only records that hold a
    // pane, matching the tree's children.
    if (group == 0 ? r->PlayGroup == 0 : (r->PlayGroup == group && r->PlayIndex != 0)) ++n;
  }
  return n;
}

bool CanAddTo(TDevLst& lst, int group) {
  if (group < 1 || group > kMaxGroup || !lst.Groups[group].Used) return false;
  return GroupDeviceCount(lst, group) < lst.Groups[group].SplitNum;
}

uint16_t FreePane(TDevLst& lst, int group, uint32_t except) {
  if (group < 1 || group > kMaxGroup) return 0;
  // The pane count is capped at kMaxPaneIndex. taken is indexed by pane number, so slot 0 stays
  // unused.
  const int split = std::min<int>(lst.Groups[group].SplitNum, kMaxPaneIndex);
  std::vector<bool> taken(static_cast<size_t>(split) + 1, false);
  for (int i = 0; i < lst.Count(); ++i) {
    const TDevRecord* r = lst.Get(i);
    if (r == nullptr || r->Id == except || r->PlayGroup != group) continue;
    if (r->PlayIndex >= 1 && r->PlayIndex <= split) taken[r->PlayIndex] = true;
  }
  // Example: split 4 with panes 1 and 3 taken returns 2. With all four taken, the result is 0.
  for (int pane = 1; pane <= split; ++pane) {
    if (!taken[static_cast<size_t>(pane)]) return static_cast<uint16_t>(pane);
  }
  return 0;
}

bool CanDrop(TDevLst& lst, const TDevNodeInfo& dragged, const TDevNodeInfo& target) {
  if (dragged.Level != 1 || target.Level < 0 || target.Level > 1) return false;
  if (target.Group < 0 || target.Group > kMaxGroup || target.Group == dragged.Group) return false;
  if (target.Group == 0) return true;  // the unassigned group has no screen to fill
  return lst.Groups[target.Group].Used && GroupDeviceCount(lst, target.Group) < lst.Groups[target.Group].SplitNum;
}

bool DropInto(TDevLst& lst, uint32_t id, int group) {
  TDevRecord* r = lst.FindById(id);
  if (r == nullptr || group < 0 || group > kMaxGroup) return false;
  if (group == 0) {
    r->PlayGroup = r->PlayIndex = 0;
    return true;
  }
  // Passing id as except lets a record already in the group keep its own pane free for itself.
  const uint16_t pane = FreePane(lst, group, id);
  if (pane == 0) return false;
  r->PlayGroup = static_cast<uint16_t>(group);
  r->PlayIndex = pane;
  return true;
}

int32_t PortOf(std::string_view text) {
  const int64_t v = Number(text, UINT16_MAX);
  if (v == -2) return kDefaultPort;
  // Empty or non-numeric text falls back to 2000. A port of 0, or one above 65535, gives -1.
  return v == 0 ? -1 : static_cast<int32_t>(v);
}

int32_t ChlOf(std::string_view text) {
  const int64_t v = Number(text, kMaxChannel);
  // Out-of-range digits pass through as -1, which callers clamp to 0.
  if (v == -2) return 0;
  return static_cast<int32_t>(v);
}

TDevSaveCheck CheckSave(TDevLst& lst, TDevEditState state, const TDevSaveInput& in, uint32_t editedId) {
  // The checks run in a fixed order, and only the first failure is reported. For example, an empty
  // address hides an empty password.
  if (in.Address.empty()) return TDevSaveCheck::EmptyAddress;
  if (!in.P2P && in.UserName.empty()) return TDevSaveCheck::EmptyUserName;
  if (in.Password.empty()) return TDevSaveCheck::EmptyPassword;
  if (in.DataPort.empty()) return TDevSaveCheck::EmptyDataPort;
  // The address names the record's section and its recording folder; a
  // cut or malformed one would be another device.
  if (!IsDeviceAddress(in.Address) || !Fits(in.Address, sizeof(TDevRecord::DevIP))) return TDevSaveCheck::BadAddress;
  if (!Fits(in.UserName, sizeof(TDevRecord::UserName)) || !Fits(in.Password, sizeof(TDevRecord::Password))) {
    return TDevSaveCheck::BadCredential;
  }
  const int32_t port = PortOf(in.DataPort);
  if (port < 0) return TDevSaveCheck::BadDataPort;
  int32_t chl = ChlOf(in.Chl);
  // An out-of-range channel counts as channel 0 in the duplicate check, as FillRecord will store
  // it.
  if (chl < 0) chl = 0;
  if (state == desUpdate) {
    if (const TDevRecord* self = lst.FindById(editedId)) chl = self->Chl;  // the channel is not edited
  }
  // Any other record with the key is a duplicate: two records with one key
  // would share one section of DevLst.ini, and one of them would be lost.
  for (int i = 0; i < lst.Count(); ++i) {
    const TDevRecord* r = lst.Get(i);
    if (r == nullptr || (state == desUpdate && r->Id == editedId)) continue;
    // The key is address, port and channel. The address is compared as the raw input text with the
    // stored field up to its NUL.
    if (FieldText(r->DevIP) == in.Address && r->DataPort == port && r->Chl == chl) return TDevSaveCheck::Duplicate;
  }
  return TDevSaveCheck::Ok;
}

void FillRecord(TDevRecord& r, const TDevSaveInput& in, bool adding) {
  // The stored name is always the fixed text. The tree shows DevNodeText, which is built from the
  // key instead.
  SetField(r.DevName, "Device Name");
  r.DevType = kOwnDevType;
  r.IsUsedP2P = in.P2P ? 1 : 0;
  SetField(r.DevIP, in.Address);
  SetField(r.SvrIP, in.Address);
  const int32_t port = PortOf(in.DataPort);
  // PortOf's -1 cannot reach here after CheckSave. Any non-positive port still falls back to the
  // default.
  r.DataPort = static_cast<uint16_t>(port > 0 ? port : kDefaultPort);
  // An edited record keeps its channel, because the channel is part of the key and is not
  // editable.
  if (adding) r.Chl = static_cast<uint8_t>(std::max(0, ChlOf(in.Chl)));
  SetField(r.UserName, in.UserName);
  SetField(r.Password, in.Password);
  r.StreamType = static_cast<uint8_t>(std::clamp(in.StreamType, 0, 255));
  r.StreamEffect = static_cast<uint8_t>(std::clamp(in.StreamEffect, 0, 255));
  r.IsActiveAudio = in.Audio ? 1 : 0;
}

std::string DevNodeText(const TDevRecord& r) { return DefaultDevName(FieldText(r.DevIP), r.DataPort, r.Chl); }

TDlgSearchMerge MergeDialogSearch(TDevLst& lst, const std::vector<uint32_t>& treeOrder, int32_t devType,
                                  int32_t chlCount, int32_t dataPort, const char* devName, const char* devIP) {
  TDlgSearchMerge result;
  const std::string ip = ReplyField(devIP);
  const std::string name = ReplyField(devName);
  // A reply is refused whole when any value is outside what a record can hold: the address, port
  // 1..65535, 1..kMaxChannel+1 channels, or a type that fits a byte.
  if (!IsDeviceAddress(ip) || !Fits(ip, sizeof(TDevRecord::DevIP)) || dataPort < 1 || dataPort > UINT16_MAX ||
      chlCount < 1 || chlCount > kMaxChannel + 1 || devType < 0 || devType > UINT8_MAX) {
    WriteLog("Device dialog: search reply refused (address \"" + ip + "\", port " + std::to_string(dataPort) +
             ", channels " + std::to_string(chlCount) + ", type " + std::to_string(devType) + ")");
    return result;
  }
  result.Accepted = true;
  const auto port = static_cast<uint16_t>(dataPort);
  // Renaming takes precedence. The first tree node with this address and port gets the reported
  // name, and no channel is added.
  for (const uint32_t id : treeOrder) {
    TDevRecord* r = lst.FindById(id);
    if (r == nullptr || FieldText(r->DevIP) != ip || r->DataPort != port) continue;
    SetField(r->DevName, name);
    result.Renamed = id;
    return result;
  }
  // Only these two prefixes are treated as default names here. Any other reported name is stored
  // as is on every added channel.
  const bool defaultName = name.starts_with("Device Name") || name.starts_with("Channel");
  for (int chl = 0; chl < chlCount; ++chl) {
    const auto c = static_cast<uint8_t>(chl);
    if (lst.Find(ip, port, c) != nullptr) continue;  // one record per key
    auto r = TDevLst::NewRecord();
    r->DevType = static_cast<uint8_t>(devType);
    r->Chl = c;
    SetField(r->SvrIP, ip);
    SetField(r->DevIP, ip);
    SetField(r->UserName, "admin");
    SetField(r->Password, "qmvtx");
    r->DataPort = port;
    SetField(r->DevName, defaultName ? DefaultDevName(ip, port, c) : name);
    r->IsActiveAudio = 1;
    const int index = lst.AddOrReplace(std::move(r));
    // AddOrReplace returns the index the record now occupies, and its Id is read back from there.
    if (const TDevRecord* added = lst.Get(index)) result.Added.push_back(added->Id);
  }
  return result;
}

std::vector<uint32_t> RecordsToUnplace(TDevLst& registry, TDevLst& working) {
  std::vector<uint32_t> ids;
  for (int i = 0; i < registry.Count(); ++i) {
    const TDevRecord* r = registry.Get(i);
    // Records with neither a player nor a group have nothing to take down.
    if (r == nullptr || (r->Player == nullptr && r->PlayGroup == 0)) continue;
    TDevRecord w;
    // A record missing from the working copy, or changed in connection or placement, must leave
    // its pane before the merge.
    if (!working.FindCopy(FieldText(r->DevIP), r->DataPort, r->Chl, w) || ConnectionDiffers(*r, w) ||
        PlacementDiffers(*r, w)) {
      ids.push_back(r->Id);
    }
  }
  return ids;
}

std::vector<uint32_t> RecordsToConnect(TDevLst& registry, const std::vector<uint32_t>& changed,
                                       const std::vector<uint32_t>& added) {
  std::vector<uint32_t> ids;
  // Changed ids come before added ones, and an id found in both lists is kept once.
  for (const auto* list : {&changed, &added}) {
    for (const uint32_t id : *list) {
      const TDevRecord* r = registry.FindById(id);
      // Records without a pane, or outside groups 1..9, are not connected.
      if (r == nullptr || r->PlayGroup < 1 || r->PlayGroup > kMaxGroup || r->PlayIndex == 0) continue;
      if (registry.Groups[r->PlayGroup].Used && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
  }
  return ids;
}

}  // namespace vz
