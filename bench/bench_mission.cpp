// The mission scene: the cost of one frame once a mission is under way (controller,
// HUD, sounds and the rest of the authored scene), and of loading the whole scene.
#include <benchmark/benchmark.h>

#include "bench_nav_cache.h"

#include "content/MissionScene.h"
#include "content/MissionTerrain.h"
#include "enemies/navmeshagent.h"
#include "mission/GameManager.h"
#include "platform/prefs.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

std::unique_ptr<engine::World> MissionWorld(int mission, int tank, bool nav_cache = true) {
  bench_nav_cache(nav_cache);
  auto world = engine::World::fresh_run();
  RegisterMissionScene(*world);
  world->prefs().set_int("LevelNo", mission);
  world->prefs().set_int("Healths", 2);
  world->prefs().set_int("Airstrikes", 1);
  ProfileStore::SelectTank(tank);
  return world;
}

// Frames after loading (and any intro) are over. Mission 10 also asks for its
// completion-zone check every frame, which keeps ten seconds of requests pending.
void BM_MissionFrame(benchmark::State& state) {
  const int mission = static_cast<int>(state.range(0));
  auto world = MissionWorld(mission, 3);
  world->load_scene_now("Levels");
  for (int i = 0; i < 60 * 40; ++i) world->step(kFrame);
  for (auto _ : state) world->step(kFrame);
  state.SetLabel("mission " + std::to_string(mission));
}
// Mission 15 is the busiest: twelve targets, every gun alerted from the start, three
// chasers on their way and two gunships; mission 9 runs its convoy and chasers.
BENCHMARK(BM_MissionFrame)->Arg(4)->Arg(9)->Arg(10)->Arg(12)->Arg(15)->Unit(benchmark::kMicrosecond);

// Mission 15 in the thick of it: every gun alerted, the chasers arrived and firing, the
// gunships overhead. The tank's health is topped up by hand between frames, so that the
// fight goes on for as long as the benchmark runs.
void BM_BusiestMissionFrame(benchmark::State& state) {
  auto world = MissionWorld(15, 0);
  world->load_scene_now("Levels");
  GameManager* gm = GameManager::Instance();
  const auto keep_fighting = [&] {
    if (engine::Image* health = gm->Player_health.get()) health->set_fill_amount(1.f);
    if (engine::Image* health = gm->Player_healthMain.get()) health->set_fill_amount(1.f);
  };
  for (int i = 0; i < 60 * 30; ++i) {
    keep_fighting();
    world->step(kFrame);
  }
  for (auto _ : state) {
    keep_fighting();
    world->step(kFrame);
  }
  state.SetLabel(std::to_string(world->find_all<navmeshagent>().size()) + " chasers");
}
BENCHMARK(BM_BusiestMissionFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A full load of the scene: the old one torn down, the new one authored, woken and started,
// with the navigation mesh of the mission's ground, built (second arg 0) or read back from
// the cache (1). Mission 9's ground is the largest.
void BM_MissionSceneLoad(benchmark::State& state) {
  const int mission = static_cast<int>(state.range(0));
  auto world = MissionWorld(mission, 5, state.range(1) != 0);
  world->load_scene_now("Levels");
  for (auto _ : state) {
    world->load_scene_now("Levels");
    world->step(kFrame);  // the end of frame reclaims what the load destroyed
  }
  state.SetLabel("mission " + std::to_string(mission) + (state.range(1) ? ", cached" : ", built"));
}
BENCHMARK(BM_MissionSceneLoad)->ArgsProduct({{5, 9, 15}, {0, 1}})->Unit(benchmark::kMillisecond);

// A mission's ground worked out from its layout: the first load of the mission scene
// makes this for every mission.
void BM_MissionGroundMade(benchmark::State& state) {
  const MissionLayout& layout = MissionLayoutFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    MissionTerrain ground(layout);
    benchmark::DoNotOptimize(ground.field());
  }
}
BENCHMARK(BM_MissionGroundMade)->Arg(4)->Arg(15)->Unit(benchmark::kMicrosecond);

}  // namespace
