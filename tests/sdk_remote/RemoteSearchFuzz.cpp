// Arbitrary bytes as the device's search replies: cut into 1460-byte packets
// and fed to the listing until it ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "class_RecSearchList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::TRecSearchList list;
  size_t at = 0;
  while (size - at >= vz::kPktSize) {
    vz::TCmdPkt p{};
    vz::PktFromBytes(data + at, vz::kPktSize, p);
    at += vz::kPktSize;
    if (list.Add(p) != vz::TRecSearchList::TStep::More) break;
  }
  list.Finish();
  if (list.Rows().size() > vz::TRecSearchList::kMaxRows) std::abort();
  for (const vz::TRemoteRecEntry& e : list.Rows()) {
    if (e.FileName.size() > vz::rrec::kEntryNameSize) std::abort();
    std::string local;
    if (vz::RemoteDownloadName(e.FileName, local) &&
        (local.find('/') != std::string::npos || local == ".." || local == "." || local.empty())) {
      std::abort();
    }
    vz::RemoteDownloadUrl("127.0.0.1", 80, e.FileName);
  }
  return 0;
}
