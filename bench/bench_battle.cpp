// A busy battle frame in the authored mission scene: fifteen enemies in a ring around the
// player's tank, every one with the tank in its range and firing, their shells in flight,
// and the tank driving in circles among them; physics, the guns' facing, the shells'
// hits and the HUD included. No tank is selected, so the hits take nothing off the health
// bar and the fight goes on for as long as the benchmark runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "content/EnemyAuthoring.h"
#include "content/MissionScene.h"
#include "content/MissionTerrain.h"
#include "enemies/EnemyShooting.h"
#include "mission/GameManager.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "tank/HVY_Settings.h"
#include "tank/HVY_TankController.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kMission = 15;
constexpr int kEnemies = 15;
constexpr float kRingRadius = 50.f;
constexpr float kStray = 15.f;  // farthest the tank's circles may drift from the centre
const engine::Vec2 kRingCentre{96.f, 30.f};

// The mission's enemy group grown to fifteen targets and laid out in a ring.
void BuildRing(engine::World& world) {
  BuildLevelsScene(world);
  world.build([&] {
    GameManager& gm = *world.find_path("GameManager")->get<GameManager>();
    engine::Object& group = *gm.Enemies[kMission - 1];
    while (static_cast<int>(group.child_count()) < kEnemies) {
      engine::Object& root = world.create("Target" + std::to_string(group.child_count() + 1), &group);
      engine::Object& body = world.create("Body", &root);
      body.add<engine::Renderer>().set_material(engine::make_material("EnemyBody"));
    }
    AuthorEnemies(world, gm);
    // On the battlefield's rolling ground, where the mission stands its targets.
    const MissionTerrain& ground = MissionTerrain::For(kMission);
    for (size_t i = 0; i < group.child_count(); ++i) {
      const float angle = static_cast<float>(i) * 2.f * engine::kPi / kEnemies;
      group.child(i)->set_position(ground.on_ground(
          {kRingCentre.x + std::cos(angle) * kRingRadius, kRingCentre.y + std::sin(angle) * kRingRadius}));
    }
  });
}

void BM_BusyBattleFrame(benchmark::State& state) {
  auto world = engine::World::fresh_run();
  world->register_scene(kMissionSceneName, kMissionSceneIndex, BuildRing);
  world->prefs().set_int("LevelNo", kMission);
  HVY_Settings::Instance().controllerType = HVY_Settings::ControllerType::Custom;
  world->load_scene_now("Levels");
  GameManager& gm = *GameManager::Instance();
  while (world->time() < gm.loadingTime + 1.0) world->step(kFrame);

  // The tank keeps the height over the ground it settled at on its start.
  engine::Object& tank = *gm.Hvy_Tank;
  const MissionTerrain& ground = MissionTerrain::For(kMission);
  const float lift = tank.position().y - ground.height_at(tank.position().x, tank.position().z);
  tank.set_position(ground.on_ground(kRingCentre, lift));
  tank.set_rotation({});
  auto& drive = *tank.get<HVY_TankController>();
  drive.gasInput = 0.3f;
  drive.steerInput = 0.8f;
  // A tight circle at about 12 km/h, well inside every gun's range. Every gun is in its
  // cycles once the warm-up is over: the first shells come four seconds after the tank
  // rolls in, then every 7.01 s.
  for (int i = 0; i < 60 * 8; ++i) world->step(kFrame);

  auto shots = [&] {
    int n = 0;
    for (const auto& s : world->sounds()) n += s.clip == "enemytankfire";
    return n;
  };
  const int shots_before = shots();
  int64_t frames = 0;
  // Shells are bodies: their number in flight is what the count of bodies rises by
  // over the tank's own when the guns fire.
  auto& physics = world->system<engine::PhysicsSystem>();
  size_t fewest_bodies = physics.body_count(), most_bodies = fewest_bodies;
  for (auto _ : state) {
    world->step(kFrame);
    fewest_bodies = std::min(fewest_bodies, physics.body_count());
    most_bodies = std::max(most_bodies, physics.body_count());
    if (++frames % 600 == 0) {
      // Off the clock: the tank put back in the ring when its circles have drifted away
      // over the slopes.
      const engine::Vec3 at = tank.position();
      if ((engine::Vec2{at.x, at.z} - kRingCentre).length() > kStray) {
        state.PauseTiming();
        tank.set_position(ground.on_ground(kRingCentre, lift));
        tank.set_rotation({});
        state.ResumeTiming();
      }
    }
  }
  int engaged = 0;
  for (const EnemyShooting* gun : world->find_all<EnemyShooting>())
    if (gun->Ptank && engine::distance(gun->object().position(), tank.position()) < 70.f) ++engaged;
  state.counters["engaged"] = engaged;
  state.counters["game_s"] = static_cast<double>(frames) * kFrame;
  state.counters["shots"] = shots() - shots_before;
  state.counters["most_shells_in_flight"] = static_cast<double>(most_bodies - fewest_bodies);
  state.counters["tank_kmh"] = drive.speed;
}
BENCHMARK(BM_BusyBattleFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
