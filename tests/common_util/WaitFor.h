#pragma once
// The name the utility and client tests know the kit's wait by.
#include <chrono>

#include "WaitUntil.h"

namespace utiltest {

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return vztest::WaitUntil(condition, limit);
}

}  // namespace utiltest
