// An idle mission: the player's tank standing at its start, enemies in place, nobody
// touching the controls. What one frame costs, and how many times faster than real time
// the mission runs headless ("x_real_time": game seconds per second of this machine).
// And the world transforms under it: reads of a deep hierarchy while nothing moves,
// and after its root moved.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "content/MissionScene.h"
#include "platform/prefs.h"
#include "platform/world.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

void BM_IdleMissionFrame(benchmark::State& state) {
  const int mission = static_cast<int>(state.range(0));
  auto world = engine::World::fresh_run();
  RegisterMissionScene(*world);
  world->prefs().set_int("LevelNo", mission);
  world->load_scene_now("Levels");
  for (int i = 0; i < 60 * 20; ++i) world->step(kFrame);  // past the intro, enemies in place
  for (auto _ : state) world->step(kFrame);
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
  state.SetLabel("mission " + std::to_string(mission));
}
BENCHMARK(BM_IdleMissionFrame)->DenseRange(1, 15)->Unit(benchmark::kMicrosecond);

// A chain of objects, each a little turned, scaled and moved against its parent.
std::vector<engine::Object*> Chain(engine::World& world, int depth) {
  std::vector<engine::Object*> chain;
  world.build([&] {
    engine::Object* parent = nullptr;
    for (int i = 0; i < depth; ++i) {
      engine::Object& o = world.create("Link" + std::to_string(i), parent);
      o.set_local_position({0.1f, 1.f, 0.2f});
      o.set_local_euler({3.f, 7.f, 1.f});
      o.set_local_scale({1.01f, 1.f, 0.99f});
      chain.push_back(&o);
      parent = &o;
    }
  });
  return chain;
}

// What a collider or a camera reads of its object every step while nothing moves.
void BM_TransformReadStill(benchmark::State& state) {
  auto world = engine::World::fresh_run();
  const auto chain = Chain(*world, static_cast<int>(state.range(0)));
  const engine::Object& leaf = *chain.back();
  for (auto _ : state) {
    benchmark::DoNotOptimize(leaf.position());
    benchmark::DoNotOptimize(leaf.rotation());
    benchmark::DoNotOptimize(leaf.lossy_scale());
    benchmark::DoNotOptimize(leaf.transform_point({1, 2, 3}));
  }
}
BENCHMARK(BM_TransformReadStill)->Arg(4)->Arg(32);

// The same reads when the root moved since the last read: the chain is worked out again.
void BM_TransformReadAfterRootMoved(benchmark::State& state) {
  auto world = engine::World::fresh_run();
  const auto chain = Chain(*world, static_cast<int>(state.range(0)));
  engine::Object& root = *chain.front();
  const engine::Object& leaf = *chain.back();
  float x = 0;
  for (auto _ : state) {
    root.set_position({x += 0.01f, 0, 0});
    benchmark::DoNotOptimize(leaf.position());
    benchmark::DoNotOptimize(leaf.rotation());
    benchmark::DoNotOptimize(leaf.lossy_scale());
    benchmark::DoNotOptimize(leaf.transform_point({1, 2, 3}));
  }
}
BENCHMARK(BM_TransformReadAfterRootMoved)->Arg(4)->Arg(32);

}  // namespace
