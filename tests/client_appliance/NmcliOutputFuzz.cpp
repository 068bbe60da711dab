// nmcli's answers are read back into the network settings dialog: whatever
// they hold, nothing crashes, every field stays within its limit, and what
// is shown as an address is one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "NetCfgNmcli.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The same bytes answer the list and every detail query.
  const vz::TNmcliRunner run = [&](const std::vector<std::string>&) { return vz::TNmcliResult{true, 0, text}; };
  (void)vz::ReadNetCfgAccess(run);
  for (const vz::TNetAdapter& a : vz::ReadNetAdapters(run)) {
    if (a.Description.size() > vz::TNetAdapter::kTextChars || a.InstanceId.size() > vz::TNetAdapter::kTextChars)
      std::abort();
    for (const std::string* s : {&a.IP, &a.Mask, &a.Gateway, &a.DNS1, &a.DNS2})
      if (!s->empty() && !vz::IsIPv4(*s)) std::abort();
    if (!a.Mask.empty() && vz::MaskPrefix(a.Mask) < 1) std::abort();
  }
  return 0;
}
