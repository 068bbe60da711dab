/*
 * Keeps record copies in a std::list keyed by window handle and channel; Put updates in place or
 * appends, and std::list never moves elements, so the pointers it hands out stay valid until Erase
 * or Clear.
 */
#include "class_OwnedDsp.h"

#include <algorithm>
#include <cstdint>

namespace vzsdk {

bool TOwnedDsp::ReadHost(qulonglong address, vzDspInfo* out) {
  if (address == 0) return false;
  *out = *reinterpret_cast<const vzDspInfo*>(static_cast<uintptr_t>(address));
  return true;
}

vzDspInfo* TOwnedDsp::Find(const vzDspInfo& key) {
  auto it = std::find_if(list_.begin(), list_.end(), [&](const vzDspInfo& d) {
    return d.DspHandle == key.DspHandle && d.Channel == key.Channel;
  });
  return it == list_.end() ? nullptr : &*it;
}

vzDspInfo* TOwnedDsp::Put(const vzDspInfo& rec, bool* added) {
  if (vzDspInfo* found = Find(rec)) {
    // Only the rectangle is refreshed; every other field of the existing copy is kept.
    found->DspRect = rec.DspRect;
    *added = false;
    return found;
  }
  list_.push_back(rec);
  *added = true;
  return &list_.back();
}

void TOwnedDsp::Erase(const vzDspInfo* rec) {
  list_.remove_if([rec](const vzDspInfo& d) { return &d == rec; });
}

void TOwnedDsp::ForEach(const std::function<void(vzDspInfo&)>& fn) {
  for (vzDspInfo& d : list_) fn(d);
}

}  // namespace vzsdk
