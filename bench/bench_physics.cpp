// One physics step with tank-like bodies (16 wheels each) and 200 shells in flight.
#include <benchmark/benchmark.h>

#include "bench_terrain.h"

#include <cmath>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/world.h"

using namespace engine;

namespace {

constexpr int kShells = 200;

struct Battlefield {
  std::unique_ptr<World> world = World::fresh_run();
  // One inner list per tank, in the order the tanks were added.
  std::vector<std::vector<WheelCollider*>> left, right;
  std::vector<Object*> shells;

  explicit Battlefield(int tanks) {
    world->build([&] {
      // 1 km of gently rolling ground.
      make_rolling_ground(*world);
      // Rows of ten tanks, 25 m apart both ways: tank 23 stands at x = 3 * 25 - 112 = -37 and z =
      // 2 * 25 - 50 = 0.
      for (int t = 0; t < tanks; ++t)
        add_tank({static_cast<float>(t % 10) * 25 - 112, 3, static_cast<float>(t / 10) * 25 - 50});
      for (int s = 0; s < kShells; ++s) {
        Object& o = world->create("Shell");
        o.add<Collider>().set_sphere(0.1f);
        auto& rb = o.add<RigidBody>();
        rb.mass = 20;
        rb.use_gravity = false;
        // At 250 m/s a shell covers 5 m in a 0.02 s step, fifty times its own radius, so checking
        // only the end positions could miss what lies between.
        rb.continuous_collision = true;
        shells.push_back(&o);
      }
    });
    launch();
    // This second also carries the shells about 250 m outwards before timing starts.
    for (int i = 0; i < 50; ++i) world->step(0.02);  // settle the suspensions
  }

  void add_tank(Vec3 at) {
    Object& hull = world->create("Tank");
    hull.set_position(at);
    auto& rb = hull.add<RigidBody>();
    rb.mass = 10000;
    rb.center_of_mass = {0, -0.6f, 0};
    hull.add<Collider>().set_box({3, 1.2f, 6.5f});
    Object& turret = world->create("Turret", &hull);
    turret.set_local_position({0, 0.9f, 0});
    turret.add<Collider>().set_box({2, 0.6f, 2.5f});
    // The new lists must exist before the wheel loop, which appends to the last one on each side.
    left.emplace_back();
    right.emplace_back();
    for (int side = 0; side < 2; ++side)
      for (int i = 0; i < 8; ++i) {
        Object& o = world->create("Wheel", &hull);
        // Eight wheels a side, from z = -2.8 to 2.8 along the hull.
        o.set_local_position({side == 0 ? -1.4f : 1.4f, -0.5f, -2.8f + 0.8f * static_cast<float>(i)});
        auto& w = o.add<WheelCollider>();
        w.radius = 0.45f;
        w.suspension_distance = 0.35f;
        w.motor_torque = side == 0 ? 1500.f : 1000.f;  // wide circles
        (side == 0 ? left : right).back().push_back(&w);
      }
  }

  // Shells fly level, high over the field, so that all of them stay in flight.
  void launch() {
    for (size_t s = 0; s < shells.size(); ++s) {
      // 200 steps of 0.0314 rad make about one full turn, so the shells start evenly spread on a
      // 50 m circle and fly straight outwards, at ten heights from 30 to 39 m.
      const float a = static_cast<float>(s) * 0.0314f;
      shells[s]->set_position({std::cos(a) * 50, 30 + static_cast<float>(s % 10), std::sin(a) * 50});
      // Position and velocity are both set afresh on the same objects, so a relaunch leaves the
      // number of bodies unchanged.
      shells[s]->get<RigidBody>()->velocity = Vec3{std::cos(a), 0, std::sin(a)} * 250.f;
    }
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  Battlefield field(static_cast<int>(state.range(0)));
  int since_launch = 0;
  for (auto _ : state) {
    field.world->step(0.02);
    if (++since_launch == 80) {  // 400 m out: bring them back
      state.PauseTiming();
      field.launch();
      since_launch = 0;
      state.ResumeTiming();
    }
  }
  state.counters["bodies"] = static_cast<double>(field.world->system<PhysicsSystem>().body_count());
  state.counters["wheels"] = static_cast<double>(state.range(0) * 16);
}
BENCHMARK(BM_PhysicsStep)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
