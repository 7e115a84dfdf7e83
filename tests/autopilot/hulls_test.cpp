// What of an enemy a shell can strike: every ray that meets a hull part lands inside the
// ball worked out for it, whatever the part's shape, place and scale; what is no hull, or
// not in the physics, gets no ball.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "autopilot/Hulls.h"
#include "platform/physics/physics.h"
#include "platform/world.h"

namespace {

using engine::Collider;
using engine::Object;
using engine::Vec3;

// How far outside its ball a hit may land: the physics' margin on a convex shape.
constexpr float kMargin = 0.05f;

struct HullScene : ::testing::Test {
  std::unique_ptr<engine::World> world = engine::World::fresh_run();
  Object* body = nullptr;

  Object& part(const char* name, Vec3 at, Vec3 euler) {
    Object& o = world->create(name, body);
    o.set_tag("E1");
    o.set_local_position(at);
    o.set_local_euler(euler);
    return o;
  }
  // A turned, tilted and unevenly scaled enemy on a body, with a part of every shape.
  void build() {
    world->build([&] {
      body = &world->create("Enemy");
      body->set_position({4, 2, -3});
      body->set_euler({8, 35, -12});
      body->set_local_scale({1.4f, 0.8f, 1.2f});
      body->add<engine::RigidBody>().is_kinematic = true;
      part("Hull", {0, 0.5f, 0}, {0, 10, 0}).add<Collider>().set_box({3, 1, 5}, {0.2f, 0, -0.3f});
      part("Turret", {0, 1.4f, 0.5f}, {0, 0, 0}).add<Collider>().set_sphere(0.9f, {0.1f, 0.2f, 0});
      part("Gun", {0, 1.5f, 2.2f}, {0, 0, 20}).add<Collider>().set_capsule(0.25f, 2.8f, 2);
      auto wedge = std::make_shared<engine::CollisionMesh>();
      wedge->vertices = {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1.5f}, {0, 1.2f, 0}};
      wedge->indices = {0, 1, 2, 0, 1, 3, 1, 2, 3, 2, 0, 3};
      part("Skirt", {0, -0.2f, -2}, {0, 0, 0}).add<Collider>().set_mesh(wedge);
      // Not hull: a crate carried along, and a part switched off.
      world->create("Crate", body).add<Collider>().set_box({1, 1, 1}, {0, 3, 0});
      part("Spare", {0, 0, 0}, {0, 0, 0}).add<Collider>().set_box({20, 20, 20}).set_enabled(false);
    });
  }
};

TEST_F(HullScene, EveryRayThatMeetsAHullPartLandsInsideItsBall) {
  build();
  std::vector<autopilot::HullBall> balls;
  ASSERT_TRUE(autopilot::AddHullBalls(*body, balls));
  ASSERT_EQ(balls.size(), 4u) << "one for each running hull collider, none for the crate";

  auto& physics = world->system<engine::PhysicsSystem>();
  std::set<std::string> met;
  // Rays from all round, at points spread over the enemy's extent.
  const Vec3 centre = body->position();
  for (int i = 0; i < 24; ++i)
    for (int j = 0; j < 12; ++j)
      for (int k = 0; k < 5; ++k) {
        const float yaw = static_cast<float>(i) * 0.2618f, pitch = -1.3f + static_cast<float>(j) * 0.23f;
        const Vec3 from =
            centre +
            Vec3{std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)} * 20.f;
        const Vec3 at = centre + Vec3{std::sin(static_cast<float>(k * 7 + i)) * 2.f,
                                      std::cos(static_cast<float>(k * 3 + j)) * 1.5f,
                                      std::sin(static_cast<float>(k * 5 + j + i)) * 3.f};
        engine::RaycastHit hit;
        if (!physics.raycast(from, (at - from).normalized(), hit)) continue;
        const Collider* c = hit.collider.get();
        ASSERT_NE(c, nullptr);
        if (autopilot::BodyOf(*c) != body) continue;
        met.insert(c->object().name());
        bool inside = false;
        for (const auto& ball : balls)
          inside = inside || autopilot::ComesNear(hit.point, hit.point, ball, kMargin);
        EXPECT_TRUE(inside) << c->object().name() << " met at " << hit.point.x << " " << hit.point.y << " "
                            << hit.point.z;
      }
  EXPECT_EQ(met, (std::set<std::string>{"Gun", "Hull", "Skirt", "Turret"})) << "every part was met";
}

TEST_F(HullScene, APartShapedAsGroundLeavesTheHullUnbounded) {
  build();
  world->build([&] {
    part("Mound", {0, 0, 0}, {0, 0, 0})
        .add<Collider>()
        .set_height_field(engine::HeightField::flat(3, 3, {1, 1, 1}));
  });
  std::vector<autopilot::HullBall> balls;
  EXPECT_FALSE(autopilot::AddHullBalls(*body, balls));
}

TEST(ComesNear, MeasuresFromTheClosestPointOfTheSegment) {
  const autopilot::HullBall ball{{0, 0, 0}, 1};
  struct Case {
    Vec3 a, b;
    bool near;
  };
  const Case cases[] = {
      {{-5, 1.4f, 0}, {5, 1.4f, 0}, true},       // passes over, within the slack
      {{-5, 1.6f, 0}, {5, 1.6f, 0}, false},      // just beyond it
      {{2, 0, 0}, {6, 0, 0}, false},             // ends short of the ball
      {{1.4f, 0, 0}, {6, 0, 0}, true},           // starts within reach
      {{0.2f, 0.1f, 0}, {0.2f, 0.1f, 0}, true},  // no length, inside
      {{3, 3, 3}, {3, 3, 3}, false},             // no length, outside
      {{-3, -3, 0}, {3, 3, 0}, true},            // through the centre
      {{5, 5, 0}, {1, 1, 0}, true},              // ends by the ball, off every axis
      {{1.2f, 3, 0}, {3, 1.2f, 0}, false},       // across the corner, its box in reach
      {{0, 0, 1.6f}, {0, 0, 4}, false},          // beyond the reach on one axis only
  };
  for (const Case& c : cases)
    EXPECT_EQ(autopilot::ComesNear(c.a, c.b, ball, 0.5f), c.near)
        << c.a.x << " " << c.a.y << " -> " << c.b.x << " " << c.b.y;
}

}  // namespace
