#pragma once
// An authored curve: values at times, read anywhere between them. Scenery props turn or
// bob by one; before the first key and after the last it holds the end values.
#include <algorithm>
#include <vector>

namespace engine {

struct CurveKey {
  double time = 0;  // seconds
  float value = 0;
};

struct Curve {
  std::vector<CurveKey> keys;  // in time order

  static Curve constant(float value) { return {{{0.0, value}}}; }

  // Straight lines between neighbouring keys; 0 for a curve without keys.
  float evaluate(double t) const {
    if (keys.empty()) return 0.f;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    const auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                       [](double at, const CurveKey& k) { return at < k.time; });
    const CurveKey& b = *next;
    const CurveKey& a = *(next - 1);
    const double span = b.time - a.time;
    if (span <= 0) return b.value;
    const double s = (t - a.time) / span;
    return static_cast<float>(a.value + (b.value - a.value) * s);
  }
};

}  // namespace engine
