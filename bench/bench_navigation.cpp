// Navigation mesh build for a 1 km field with 200 obstacles, and one crowd update.
#include <benchmark/benchmark.h>

#include "bench_nav_cache.h"
#include "bench_terrain.h"

#include <cmath>
#include <vector>

#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/world.h"

using namespace engine;

namespace {

std::unique_ptr<World> make_field() {
  auto world = World::fresh_run();
  world->build([&] {
    make_rolling_ground(*world);
    // 200 obstacles on a jittered grid: rocks, walls, bunkers.
    for (int i = 0; i < 200; ++i) {
      Object& o = world->create("Obstacle");
      // Twenty columns 48 m apart and ten rows 95 m apart, shifted by a repeatable 0 to 10 m in x
      // and 0 to 16 m in z, which keeps the centres on the ground's ±500 m. Obstacle 21 lands at x
      // = 48 - 456 + 7 = -401 and z = 95 - 430 + 8 = -327.
      const float x = static_cast<float>(i % 20) * 48 - 456 + static_cast<float>((i * 37) % 11);
      const float z = static_cast<float>(i / 20) * 95 - 430 + static_cast<float>((i * 53) % 17);
      o.set_position({x, 1, z});
      o.set_euler({0, static_cast<float>((i * 29) % 90), 0});
      o.add<Collider>().set_box(
          {4.f + static_cast<float>(i % 5) * 2, 4, 3.f + static_cast<float>(i % 3) * 3});
    }
  });
  return world;
}

// Arg 0 builds every time; arg 1 reads back the mesh the first build kept in the cache.
void BM_NavMeshBuild(benchmark::State& state) {
  bench_nav_cache(state.range(0) != 0);
  auto world = make_field();
  auto& nav = world->system<NavigationSystem>();
  nav.build();
  for (auto _ : state) benchmark::DoNotOptimize(nav.build());
  state.counters["tiles"] = static_cast<double>(nav.tile_count());
  state.SetLabel(state.range(0) ? "cached" : "built");
}
BENCHMARK(BM_NavMeshBuild)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavMeshBuild)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AgentsUpdate(benchmark::State& state) {
  bench_nav_cache(true);
  auto world = make_field();
  const int n = static_cast<int>(state.range(0));
  std::vector<NavMeshAgent*> agents;
  // Lanes 14 m apart; the two agents of a lane drive head-on past each other and
  // back, so every agent meets the same traffic whatever the count.
  auto end_of = [](int i, bool far) {
    const float lane = static_cast<float>(i / 2) * 14 - 350;
    const bool first = i % 2 == 0;
    return Vec3{lane, 0, (first == far) ? 60.f : -60.f};
  };
  world->build([&] {
    for (int i = 0; i < n; ++i) {
      Object& o = world->create("Agent");
      o.set_position(end_of(i, false));
      auto& a = o.add<NavMeshAgent>();
      a.speed = 6;
      a.radius = 1.5f;
      agents.push_back(&a);
    }
  });
  auto& nav = world->system<NavigationSystem>();
  nav.build();
  auto goal = [&](int i, bool out) { return end_of(i, out); };
  std::vector<bool> out(static_cast<size_t>(n), true);
  for (int i = 0; i < n; ++i) agents[static_cast<size_t>(i)]->set_destination(goal(i, true));
  for (int i = 0; i < 30; ++i) nav.frame_step(1.0 / 30);  // paths found, everyone moving
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      NavMeshAgent& a = *agents[static_cast<size_t>(i)];
      if (a.arrived()) {
        out[static_cast<size_t>(i)] = !out[static_cast<size_t>(i)];
        a.set_destination(goal(i, out[static_cast<size_t>(i)]));
      }
    }
    nav.frame_step(1.0 / 30);
  }
  state.counters["agents"] = n;
}
BENCHMARK(BM_AgentsUpdate)->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
