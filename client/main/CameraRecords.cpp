/*
 * Turns command-line cameras into device records of group 1, in panes numbered by the order of the
 * accepted cameras. It then picks the smallest layout that shows them and saves both files.
 */
#include "CameraRecords.h"

#include <string>

#include "class_DevLst.h"

int SplitNumFor(int n) {
  // Example: 5 panes give 9, 17 give 25, and 37 up to 64 give 64.
  for (const int s : {1, 4, 9, 16, 25, 36, 64}) {
    if (n <= s) return s;
  }
  return 64;
}

bool PlaceCameraRecords(TDevLst& lst, const std::vector<TLiveCamera>& cameras) {
  if (cameras.empty()) return true;
  int pane = 0;
  for (const TLiveCamera& c : cameras) {
    if (pane == vz::kMaxPaneIndex) break;
    auto r = TDevLst::NewRecord();
    const std::string name = c.Host + ":" + std::to_string(c.Port);
    vz::SetField(r->DevName, name);
    // Addresses and credentials are never cut: one that does not fit is left out.
    if (!vz::IsDeviceAddress(c.Host) || !vz::SetField(r->SvrIP, c.Host) || !vz::SetField(r->DevIP, c.Host) ||
        !vz::SetField(r->UserName, c.User) || !vz::SetField(r->Password, c.Password) || c.Port < 1 ||
        c.Port > 65535) {
      // A skipped camera takes no pane, so the accepted cameras keep consecutive pane numbers.
      continue;
    }
    r->DataPort = static_cast<uint16_t>(c.Port);
    r->DevType = vz::kOwnDevType;
    r->IsActiveAudio = 1;
    r->PlayGroup = 1;
    r->PlayIndex = static_cast<uint16_t>(++pane);
    lst.AddOrReplace(std::move(r));
  }
  lst.Groups[1].Used = true;
  lst.Groups[1].SplitNum = SplitNumFor(pane);  // one pane per camera, as asked
  // Both saves run even when the first fails; the result is false when either fails.
  const bool groups = lst.SaveGroups();
  return lst.SaveDevices() && groups;
}
