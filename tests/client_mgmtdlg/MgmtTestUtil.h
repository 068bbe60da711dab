#pragma once
// Records and registries for the device dialog's tests.
#include <memory>
#include <string>

#include "DevLstTestUtil.h"

namespace mgmttest {

// A record named after its key, user "admin", password "pw".
inline std::unique_ptr<TDevRecord> Rec(const std::string& ip, uint16_t port, uint8_t chl, uint16_t group = 0,
                                       uint16_t index = 0, uint8_t type = 11) {
  return devlsttest::Rec(ip, port, chl, vz::DefaultDevName(ip, port, chl), group, index, type);
}

inline uint32_t Add(TDevLst& lst, std::unique_ptr<TDevRecord> r) { return lst.Get(lst.AddOrReplace(std::move(r)))->Id; }

}  // namespace mgmttest
