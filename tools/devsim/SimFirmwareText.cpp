// DevSim::SetFirmwareVersionText: the software version a device reports in
// its device information (the text field at +20 of the 180-byte record),
// for checking clients that choose a command form by firmware version.
#include "DevSim.h"
#include "SimBytes.h"
#include "SimDevice.h"
#include "SimLayout.h"
#include "SimState.h"

namespace vzsim {

bool DevSim::SetFirmwareVersionText(int device, const std::string& version) {
  SimDevice* d = Dev(device);
  if (d == nullptr || version.size() >= 20) return false;
  d->Modify([&](SimState& s) {
    PutText(s.cfg.data(), s.cfg.size(), layout::kInfoAt + 20, 20, version);
    return true;
  });
  return true;
}

}  // namespace vzsim
