#pragma once
// The engine's one source of chance. Every roll the game makes comes from the world's
// generator, which a run seeds once at its start: the same seed plays the same run, so
// a headless run or a test repeats exactly.
#include <cstdint>

namespace engine {

class Random {
 public:
  // The seed of a run that names none.
  static constexpr uint64_t kDefaultSeed = 20240611u;

  explicit Random(uint64_t seed = kDefaultSeed) { reseed(seed); }

  void reseed(uint64_t seed);
  uint64_t seed() const { return seed_; }

  // A uniform whole number in [min, max); min itself when the range is empty.
  int range(int min, int max);
  // A uniform real number in [min, max); min itself when the range is empty.
  float range(float min, float max);

 private:
  uint32_t next();

  uint64_t seed_ = 0;
  uint64_t state_ = 0;
  uint64_t stream_ = 0;
};

}  // namespace engine
