// The timeout poll() takes for a deadline, shared by every wait that has one.
#pragma once

#include <algorithm>
#include <chrono>
#include <climits>

namespace taviron::process {

// The milliseconds left until `deadline`, 0 once it has passed. Rounded up:
// rounded down, the last fraction of a millisecond would give poll() a
// timeout of 0 and the wait would spin until the deadline.
inline int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

}  // namespace taviron::process
