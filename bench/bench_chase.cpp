// Twelve enemy tanks chasing the player's tank across the battlefield: each frame the
// tank moves, every chaser sets its destination to it and the crowd re-plans and drives.
// What a mission frame spends on enemy navigation.
#include <benchmark/benchmark.h>

#include "bench_terrain.h"

#include <cmath>
#include <string>
#include <vector>

#include "enemies/EnemyShooting.h"
#include "enemies/navmeshagent.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/world.h"
#include "tank/HVY_TankController.h"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kChasers = 12;

struct Battlefield {
  std::unique_ptr<World> world;
  Object* tank = nullptr;
  double angle = 0;

  // The player's tank drives a 60 m circle at about 10 m/s.
  void drive() {
    angle += 10.0 / 60.0 * kFrame;
    tank->set_position(
        {static_cast<float>(60 * std::cos(angle)), 0.f, static_cast<float>(60 * std::sin(angle))});
  }
};

Battlefield make_battlefield() {
  Battlefield b;
  b.world = World::fresh_run();
  World& w = *b.world;
  w.build([&] {
    make_rolling_ground(w);
    // Cover on the way: rocks and bunkers between the enemies and the player.
    for (int i = 0; i < 40; ++i) {
      Object& o = w.create("Obstacle");
      const float a = static_cast<float>(i) * 0.61f;
      const float r = 90.f + static_cast<float>((i * 37) % 60);
      o.set_position({r * std::cos(a), 1.f, r * std::sin(a)});
      o.add<Collider>().set_box({6.f + static_cast<float>(i % 4) * 2.f, 4.f, 4.f});
    }
    b.tank = &w.create("PlayerTank");
    b.tank->add<HVY_TankController>();
    for (int i = 0; i < kChasers; ++i) {
      Object& enemy = w.create("EnemyTank" + std::to_string(i));
      const float a = static_cast<float>(i) * 6.2831853f / kChasers;
      enemy.set_position({220.f * std::cos(a), 0.f, 220.f * std::sin(a)});
      auto& agent = enemy.add<NavMeshAgent>();
      agent.speed = 9.f;
      agent.acceleration = 12.f;
      agent.radius = 2.f;
      agent.stopping_distance = 25.f;
      enemy.add<navmeshagent>();
    }
  });
  // The grain the mission scene builds its battlefields at.
  NavMeshSettings& settings = w.system<NavigationSystem>().settings();
  settings.cell_size = 1.f;
  settings.agent_radius = 2.f;
  settings.agent_height = 3.f;
  w.system<NavigationSystem>().build();
  EnemyShooting::enemyTeritory = true;
  // Two seconds in: every chaser has its path and is under way.
  for (int i = 0; i < 120; ++i) {
    b.drive();
    w.step(kFrame);
  }
  return b;
}

void BM_TwelveChasersReplanEveryFrame(benchmark::State& state) {
  Battlefield b = make_battlefield();
  for (auto _ : state) {
    b.drive();
    b.world->step(kFrame);
  }
  state.counters["chasers"] = kChasers;
}
BENCHMARK(BM_TwelveChasersReplanEveryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
