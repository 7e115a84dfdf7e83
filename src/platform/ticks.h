#pragma once
// Game time is counted in integer nanosecond ticks: summed float seconds drift, and a
// wait of 3 s at 60 frames per second must end on frame 180, not 181.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

// Seconds to ticks. Negative and NaN times are none; very long ones are capped (about
// thirty years) so that sums cannot overflow.
inline int64_t to_ticks(double seconds) {
  if (!(seconds > 0)) return 0;
  return std::llround(std::min(seconds, 1e9) * 1e9);
}

}  // namespace engine
