// Search and login replies and the picture stream come from hosts on the
// network: nothing may crash, an address taken is a dotted IPv4 address
// that fits its field, and the unit reader never holds more than its cap.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ApplianceProto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const auto reply = vz::ParseApplianceReply(data, size)) {
    in_addr a{};
    if (reply->Address.size() >= vz::kApplianceAddressBytes || inet_pton(AF_INET, reply->Address.c_str(), &a) != 1 ||
        reply->Port == 0)
      std::abort();
  }
  (void)vz::ParseApplianceLoginReply(data, size);
  vz::TApplianceUnitReader reader(64);
  std::vector<std::vector<uint8_t>> bodies;
  for (size_t at = 0; at < size; at += 5) reader.Feed(data + at, size - at < 5 ? size - at : 5, bodies);
  for (const auto& b : bodies)
    if (b.size() > 64) std::abort();
  return 0;
}
