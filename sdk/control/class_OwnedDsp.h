#pragma once
// TOwnedDsp: the control's own copies of display target records that a host
// handed over by address. The players keep the record they are given, not
// a copy, so the control registers these copies: a host's temporary record
// may go as soon as the call returned. One copy per window and channel; the
// copies stay at their addresses until erased. GUI thread only.
#include <QtGlobal>
#include <functional>
#include <list>

#include "vzSDK.h"

namespace vzsdk {

class TOwnedDsp {
 public:
  // Reads the host's record at address; false for a null address.
  static bool ReadHost(qulonglong address, vzDspInfo* out);

  // The copy for rec's window and channel: an existing one gets rec's
  // rectangle (*added false), otherwise a new copy is made (*added true).
  vzDspInfo* Put(const vzDspInfo& rec, bool* added);
  // The copy for key's window and channel; null when none.
  vzDspInfo* Find(const vzDspInfo& key);
  void Erase(const vzDspInfo* rec);
  void ForEach(const std::function<void(vzDspInfo&)>& fn);
  void Clear() { list_.clear(); }
  int Count() const { return static_cast<int>(list_.size()); }

 private:
  std::list<vzDspInfo> list_;
};

}  // namespace vzsdk
