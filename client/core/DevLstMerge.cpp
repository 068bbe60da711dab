// TDevLst's tree layout and its two merges (LAN search reply, device dialog).
#include <algorithm>
#include <cstring>

#include "LogWriter.h"
#include "TextCodec.h"
#include "class_DevLst.h"

namespace {

constexpr size_t kReplyTextBytes = 20;

// A device text of a search reply: at most its 20-byte field, with its
// terminator when it has one within the field.
std::string ReplyText(const char* text) {
  if (text == nullptr) return {};
  const size_t length = ::strnlen(text, kReplyTextBytes);
  return vz::DeviceText(std::string_view(text, length < kReplyTextBytes ? length + 1 : length));
}

void AddUnique(std::vector<uint32_t>& ids, uint32_t id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// The root a record is shown under, as the tree is built: its group when
// that group is used and the record has a pane, none (-1) when it has a
// used group but no pane, else the unassigned root (0).
int RootOf(const TDevRecord& r, const TGroupEntry* groups) {
  if (r.PlayGroup == 0) return 0;
  if (r.PlayGroup > vz::kMaxGroup || !groups[r.PlayGroup].Used) return 0;
  return r.PlayIndex != 0 ? r.PlayGroup : -1;
}

}  // namespace

std::vector<TDevLst::TTreeItem> TDevLst::TreeLayout() {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<TTreeItem> out;
  out.reserve(list_.size());
  for (const auto& r : list_) {
    const int root = RootOf(*r, Groups);
    const bool moved = root == 0 && (r->PlayGroup != 0 || r->PlayIndex != 0);
    if (moved) {  // unassigned, or its group has no root: no group, no pane
      r->PlayGroup = 0;
      r->PlayIndex = 0;
    }
    out.push_back({r->Id, std::string(vz::FieldText(r->DevName)), root, moved});
  }
  return out;
}

std::vector<TDevRecord*> TDevLst::TreeOrderLocked() const {
  std::vector<TDevRecord*> order;
  for (int g = 1; g <= vz::kMaxGroup; ++g) {
    for (const auto& r : list_) {
      if (RootOf(*r, Groups) == g) order.push_back(r.get());
    }
  }
  for (const auto& r : list_) {
    if (RootOf(*r, Groups) == 0) order.push_back(r.get());
  }
  return order;
}

TDevLst::TSearchMerge TDevLst::MergeSearchResult(int32_t devType, int32_t chlCount, int32_t dataPort,
                                                 const char* devName, const char* devIP) {
  TSearchMerge result;
  if (devType != vz::kOwnDevType) return result;
  const std::string ip = ReplyText(devIP);
  const std::string name = ReplyText(devName);
  if (!vz::IsDeviceAddress(ip) || ip.size() >= sizeof(TDevRecord::DevIP)) {
    vz::WriteLog("Search reply refused: address \"" + ip + "\" is no IPv4 address or host name");
    return result;
  }
  if (dataPort < 1 || dataPort > UINT16_MAX) {
    vz::WriteLog("Search reply from " + ip + " refused: data port " + std::to_string(dataPort));
    return result;
  }
  if (chlCount < 1 || chlCount > vz::kMaxChannel + 1) {
    vz::WriteLog("Search reply from " + ip + " refused: channel count " + std::to_string(chlCount));
    return result;
  }
  result.Accepted = true;
  const auto port = static_cast<uint16_t>(dataPort);

  std::lock_guard<std::mutex> lock(lock_);
  // A device shown in the tree is only renamed: its credentials, placement
  // and connection stay as configured.
  for (TDevRecord* r : TreeOrderLocked()) {
    if (vz::FieldText(r->DevIP) == ip && r->DataPort == port) {
      const std::string before(vz::FieldText(r->DevName));
      vz::SetField(r->DevName, vz::ApplyDefaultName(name, ip, port, r->Chl));
      if (before != vz::FieldText(r->DevName)) result.Renamed.push_back(r->Id);
      return result;
    }
  }
  for (int chl = 0; chl < chlCount; ++chl) {
    const auto c = static_cast<uint8_t>(chl);
    if (FindLocked(ip, port, c) != nullptr) continue;  // listed, though not shown: left alone
    auto r = NewRecord();
    r->DevType = vz::kOwnDevType;
    r->Chl = c;
    vz::SetField(r->SvrIP, ip);
    vz::SetField(r->DevIP, ip);
    vz::SetField(r->UserName, "admin");
    vz::SetField(r->Password, "qmvtx");
    r->DataPort = port;
    vz::SetField(r->DevName, vz::ApplyDefaultName(name, ip, port, c));
    r->IsActiveAudio = 1;
    const int index = AddOrReplaceLocked(std::move(r));
    AddUnique(result.Added, list_[static_cast<size_t>(index)]->Id);
  }
  return result;
}

TDevLst::TDialogMerge TDevLst::MergeFrom(const TDevLst& working) {
  TDialogMerge result;
  if (&working == this) return result;
  std::scoped_lock lock(lock_, working.lock_);
  constexpr int32_t kUnconfirmed = -1;
  for (auto& r : list_) r->MergeMark = kUnconfirmed;
  for (const auto& w : working.list_) {
    TDevRecord* r = FindLocked(vz::FieldText(w->DevIP), w->DataPort, w->Chl);
    if (r != nullptr) {
      const TDevRecord before = *r;
      vz::CopyPersistent(*r, *w);  // run-time fields (player, talk, alarm, ...) stay
      r->MergeMark = 0;
      if (vz::PlacementDiffers(before, *r) || vz::ConnectionDiffers(before, *r)) AddUnique(result.Changed, r->Id);
      continue;
    }
    auto copy = NewRecord();
    vz::CopyPersistent(*copy, *w);
    copy->Id = NextId();
    list_.push_back(std::move(copy));
    result.Added.push_back(list_.back()->Id);
  }
  for (size_t i = list_.size(); i-- > 0;) {
    if (list_[i]->MergeMark != kUnconfirmed) continue;
    result.Removed.push_back(std::move(list_[i]));
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return result;
}
