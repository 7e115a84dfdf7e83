#pragma once
// The cheapest of a list of choices whose full cost is dear to work out (a mesh query, a
// ray or two each) but never below a floor known at once: the choice with the lowest floor
// is looked at closer, a step at a time, and one whose floor already loses is never worked
// out. The answer is the one a look at every choice in order would give: the first of the
// cheapest.
#include <cstddef>
#include <functional>
#include <optional>
#include <queue>
#include <vector>

namespace autopilot {

// What a closer look at a choice gives: a floor no lower than the one before, or its
// full cost.
struct Closer {
  float floor = 0;
  bool full = false;
};

// `closer(i)` looks again at choice i (nothing: it is no choice after all); only a cost
// below `limit` counts.
template <class Look>
std::optional<std::size_t> Cheapest(const std::vector<float>& floors, float limit, Look&& closer) {
  struct Entry {
    float floor;
    std::size_t index;
    bool full;
    // The queue's top is its greatest: the lowest floor, the first in the list of equals.
    bool operator<(const Entry& o) const { return floor > o.floor || (floor == o.floor && index > o.index); }
  };
  std::vector<Entry> entries;
  entries.reserve(floors.size());
  // A floor at the limit, or not a number, has a cost that never counts.
  for (std::size_t i = 0; i < floors.size(); ++i)
    if (floors[i] < limit) entries.push_back({floors[i], i, false});
  std::priority_queue<Entry> queue(std::less<Entry>(), std::move(entries));
  while (!queue.empty()) {
    const Entry top = queue.top();
    queue.pop();
    // Every other floor is higher, or as high further down the list: none can beat it.
    if (top.full) return top.index;
    const std::optional<Closer> next = closer(top.index);
    if (next && next->floor < limit) queue.push({next->floor, top.index, next->full});
  }
  return std::nullopt;
}

}  // namespace autopilot
