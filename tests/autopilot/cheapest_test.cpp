// The cheapest of many choices, looked at floor first: the same choice a look at every one
// in order gives (the first of equals, none at the limit), with the dear full costs worked
// out only for choices that could still win.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "autopilot/Cheapest.h"

namespace {

// A choice as the search sees it: floors a step at a time, then its cost; dropped at a
// step, it is no choice.
struct Choice {
  std::vector<float> floors;  // the first is known at once
  float cost = 0;
  int dropped_at = -1;  // the closer look that finds it is no choice
};

// A look at every choice in order: the first one cheaper than all before it.
std::optional<size_t> EveryOne(const std::vector<Choice>& choices, float limit) {
  std::optional<size_t> best;
  float best_cost = limit;
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i].dropped_at < 0 && choices[i].cost < best_cost) {
      best = i;
      best_cost = choices[i].cost;
    }
  return best;
}

std::optional<size_t> FloorFirst(const std::vector<Choice>& choices, float limit, int* full_looks = nullptr) {
  std::vector<float> floors;
  for (const Choice& c : choices) floors.push_back(c.floors.front());
  std::vector<size_t> looks(choices.size(), 0);
  return autopilot::Cheapest(floors, limit, [&](size_t i) -> std::optional<autopilot::Closer> {
    const Choice& c = choices[i];
    const size_t step = ++looks[i];
    if (c.dropped_at == static_cast<int>(step)) return std::nullopt;
    if (step < c.floors.size()) return autopilot::Closer{c.floors[step], false};
    if (full_looks) ++*full_looks;
    return autopilot::Closer{c.cost, true};
  });
}

TEST(Cheapest, GivesTheChoiceALookAtEveryOneGives) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<Choice> choices;
    std::optional<size_t> best;
  };
  const std::vector<Case> cases = {
      {"none", {}, std::nullopt},
      {"the lowest floor is not the cheapest", {{{1}, 500}, {{2}, 3}, {{4}, 4}}, 1},
      {"equal costs: the first in the list", {{{1}, 7}, {{0}, 7}, {{2}, 7}}, 0},
      {"equal floors, the later one cheaper", {{{5}, 9}, {{5}, 6}}, 1},
      {"a closer floor passes another choice", {{{1, 8}, 8}, {{3}, 4}}, 1},
      {"dropped on a closer look", {{{1, 2}, 2, 1}, {{3}, 5}}, 1},
      {"every one dropped", {{{1}, 2, 1}, {{3}, 5, 1}}, std::nullopt},
      {"at the limit counts for nothing", {{{1}, 100}, {{100}, 100}}, std::nullopt},
      {"a cost that is not a number never counts", {{{1}, nan}, {{2}, 50}}, 1},
      {"a floor that is not a number never counts", {{{nan}, nan}, {{2}, 50}}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EveryOne(c.choices, 100), c.best) << c.name;
    EXPECT_EQ(FloorFirst(c.choices, 100), c.best) << c.name;
  }
}

TEST(Cheapest, AgreesWithALookAtEveryOneOnManyLists) {
  std::mt19937 rng(7);
  // Whole numbers from a short range: many equal floors and costs.
  std::uniform_int_distribution<int> value(0, 12), gap(0, 3), steps(0, 2), drop(0, 9);
  for (int list = 0; list < 2000; ++list) {
    std::vector<Choice> choices(static_cast<size_t>(value(rng)));
    for (Choice& c : choices) {
      float f = static_cast<float>(value(rng));
      c.floors = {f};
      for (int s = steps(rng); s > 0; --s) c.floors.push_back(f += static_cast<float>(gap(rng)));
      c.cost = f + static_cast<float>(gap(rng));
      if (drop(rng) == 0) c.dropped_at = 1 + steps(rng) % static_cast<int>(c.floors.size());
    }
    ASSERT_EQ(FloorFirst(choices, 14), EveryOne(choices, 14)) << "list " << list;
  }
}

TEST(Cheapest, WorksOutNoFullCostOnceAFloorLoses) {
  // Spots by distance: the nearest has a shot, so none further off is looked at in full.
  std::vector<Choice> choices;
  for (int i = 0; i < 144; ++i)
    choices.push_back({{static_cast<float>(100 - i % 50)}, static_cast<float>(100 - i % 50)});
  int full = 0;
  EXPECT_EQ(FloorFirst(choices, 1e30f, &full), 49u);
  EXPECT_EQ(full, 1);
}

}  // namespace
