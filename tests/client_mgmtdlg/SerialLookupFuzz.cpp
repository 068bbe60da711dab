// The serial lookup reply comes from a host on the network: nothing may
// crash, and an address taken is a short device address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "DevRecord.h"
#include "SerialLookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* serial : {"5", "4294967295", "0"}) {
    const std::string address = vz::ParseSerialLookupReply(bytes, serial);
    if (address.size() > vz::kLookupAddressChars) std::abort();
    if (!address.empty() && !vz::IsDeviceAddress(address)) std::abort();
  }
  return 0;
}
