// The mission scene: the cost of one frame once a mission is under way (controller,
// HUD, sounds and the rest of the authored scene), and of loading the whole scene.
#include <benchmark/benchmark.h>

#include "content/MissionScene.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

std::unique_ptr<engine::World> MissionWorld(int mission, int tank) {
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
BENCHMARK(BM_MissionFrame)->Arg(4)->Arg(10)->Arg(12)->Unit(benchmark::kMicrosecond);

// A full load of the scene: the old one torn down, the new one authored, woken and started.
void BM_MissionSceneLoad(benchmark::State& state) {
  auto world = MissionWorld(5, 5);
  world->load_scene_now("Levels");
  for (auto _ : state) {
    world->load_scene_now("Levels");
    world->step(kFrame);  // the end of frame reclaims what the load destroyed
  }
}
BENCHMARK(BM_MissionSceneLoad)->Unit(benchmark::kMillisecond);

}  // namespace
