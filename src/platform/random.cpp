#include "platform/random.h"

namespace engine {

namespace {

// Spreads the bits of a small seed (1, 2, 3 ...) over the whole state.
uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace

void Random::reseed(uint64_t seed) {
  seed_ = seed;
  uint64_t x = seed;
  state_ = splitmix(x);
  stream_ = splitmix(x) | 1u;  // the increment must be odd
}

// PCG32 (XSH RR): small, fast and the same on every compiler and library, which the
// standard distributions are not.
uint32_t Random::next() {
  const uint64_t old = state_;
  state_ = old * 6364136223846793005ull + stream_;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int min, int max) {
  if (max <= min) return min;
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
  // Lemire's method: a multiply and, rarely, a retry keep every value equally likely.
  uint64_t m = static_cast<uint64_t>(next()) * span;
  auto low = static_cast<uint32_t>(m);
  if (low < span) {
    const uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      m = static_cast<uint64_t>(next()) * span;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(m >> 32));
}

float Random::range(float min, float max) {
  if (!(max > min)) return min;
  // 24 bits: every value is a float the unit interval can hold exactly.
  const float unit = static_cast<float>(next() >> 8) * (1.f / 16777216.f);
  const float v = min + (max - min) * unit;
  return v < max ? v : min;
}

}  // namespace engine
