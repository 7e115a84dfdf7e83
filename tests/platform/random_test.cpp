// The run's random source: reproducible from its seed, new with every fresh run, and
// fair over its range.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/random.h"
#include "platform/world.h"

namespace {

std::vector<int> Rolls(engine::Random& r, int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(r.range(0, 1000));
  return out;
}

TEST(RandomTest, TheSeedDecidesTheRolls) {
  engine::Random a(7), b(7), c(8);
  const auto first = Rolls(a, 50);
  EXPECT_EQ(first, Rolls(b, 50));
  EXPECT_NE(first, Rolls(c, 50));
  a.reseed(7);
  EXPECT_EQ(Rolls(a, 50), first);
  EXPECT_EQ(a.seed(), 7u);
}

TEST(RandomTest, EveryFreshRunStartsFromItsSeed) {
  engine::WorldConfig config;
  config.seed = 42;
  auto world = engine::World::fresh_run(config);
  EXPECT_EQ(world->random().seed(), 42u);
  const auto first = Rolls(world->random(), 20);
  world = engine::World::fresh_run(config);
  EXPECT_EQ(Rolls(world->random(), 20), first);
  world = engine::World::fresh_run();
  EXPECT_EQ(world->random().seed(), engine::Random::kDefaultSeed);
}

TEST(RandomTest, WholeNumbersStayInTheirRangeAndComeEquallyOften) {
  engine::Random r(3);
  // [1, 3) is the game's typical roll: 1 or 2.
  std::array<int, 4> seen{};
  constexpr int kRolls = 4000;
  for (int i = 0; i < kRolls; ++i) {
    const int v = r.range(1, 3);
    ASSERT_GE(v, 1);
    ASSERT_LT(v, 3);
    ++seen[static_cast<size_t>(v)];
  }
  EXPECT_NEAR(seen[1], kRolls / 2, kRolls / 20);
  EXPECT_NEAR(seen[2], kRolls / 2, kRolls / 20);

  struct Case {
    int min, max, expect;
  };
  // An empty or reversed range gives its minimum; a range of one gives that one.
  for (const Case& c : {Case{5, 5, 5}, Case{5, 2, 5}, Case{-3, -2, -3}})
    EXPECT_EQ(r.range(c.min, c.max), c.expect) << c.min << ".." << c.max;
  for (int i = 0; i < 100; ++i) {
    const int v = r.range(-2147483647 - 1, 2147483647);
    EXPECT_LT(v, 2147483647);
  }
}

TEST(RandomTest, RealNumbersStayBelowTheirTop) {
  engine::Random r(5);
  for (int i = 0; i < 1000; ++i) {
    const float v = r.range(-50.f, 50.f);
    ASSERT_GE(v, -50.f);
    ASSERT_LT(v, 50.f);
  }
  EXPECT_EQ(r.range(2.f, 2.f), 2.f);
}

}  // namespace
