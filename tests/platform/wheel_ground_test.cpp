// The wheels' own rays over the height-field ground against Bullet's: the same hit or
// miss, fraction and normal bit for bit, for short rays near cells' diagonals and edges,
// on the cells of a hill and of a cliff, with the triangles already met reused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/physics/wheel_ground.h"
#include "platform/world.h"

namespace engine::physics_detail {
namespace {

struct Ground {
  std::unique_ptr<World> world = World::fresh_run();
  std::vector<float> heights;
  std::unique_ptr<GroundShape> shape;
  btCollisionObject object;
  ColliderRec rec;
  float middle = 0;  // the height at the shape's origin

  Ground(int columns, int rows, btVector3 cell, const btTransform& at, float hill_height = 6) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    heights.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int z = 0; z < rows; ++z)
      for (int x = 0; x < columns; ++x) {
        const float hill =
            hill_height * std::exp(-((x - 20.f) * (x - 20.f) + (z - 25.f) * (z - 25.f)) / 80.f);
        const float step = (x > 30 && z < 12) ? 5.f : 0.f;  // a cliff: steep cells
        heights[static_cast<size_t>(z * columns + x)] = hill + step + noise(rng);
      }
    const auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    middle = (*lo + *hi) / 2;
    shape = std::make_unique<GroundShape>(columns, rows, heights.data(), *lo, *hi, 1, false);
    shape->setLocalScaling(cell);
    shape->buildAccelerator();
    object.setCollisionShape(shape.get());
    object.setWorldTransform(at);
    rec.obj = &world->create("Ground");
    rec.tag = {nullptr, &rec};
    object.setUserPointer(&rec.tag);
  }
};

bool same_bits(const btVector3& a, const btVector3& b) {
  return std::memcmp(&a[0], &b[0], 3 * sizeof(btScalar)) == 0;
}

TEST(WheelGround, ShortRaysMeetTheGroundAsBulletDoes) {
  // Turned and moved, so that the rays go into the ground's own frame and back.
  const btTransform at(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(7, -2, 11));
  Ground g(41, 51, {4, 1, 4}, at);
  const float offsets[] = {-0.05f, -1e-3f, -1e-5f, 0.f, 1e-5f, 1e-3f, 0.05f};
  // Down as a wheel hangs, and up from under the ground, which meets its triangles from below.
  const btVector3 leans[] = {
      {0, -1, 0}, {0.03f, -1, 0.02f}, {-0.1f, -1, 0.05f}, {0.4f, -1, -0.3f}, {0.05f, 1, 0}};
  const int cells[][2] = {{3, 4}, {20, 25}, {18, 22}, {31, 11}, {33, 5}, {39, 49}};
  // Many rays per body, as a tank's wheels cast them, so that triangles are met again.
  WheelGround wheels;
  RayHitCallback wanted;
  ASSERT_TRUE(wheels.start(g.object, *g.shape, wanted));
  int hits = 0, rays = 0, own_way = 0;
  for (const auto& c : cells)
    for (float t = 0.1f; t < 1.f; t += 0.2f)
      for (float off : offsets)
        for (const btVector3& lean : leans) {
          // Across the cell's diagonal from (x + 1, z) to (x, z + 1), and along two of its edges.
          const float u = (1 - t) + off, v = t + off;
          for (const btVector3& p : {btVector3(u, 0, v), btVector3(off, 0, t), btVector3(t, 0, off)}) {
            const float x = static_cast<float>(c[0]) + p.x(), z = static_cast<float>(c[1]) + p.z();
            const float h = g.heights[static_cast<size_t>(c[1] * 41 + c[0])];
            // Half a metre over (or under) the cell's first corner.
            const btVector3 local(x * 4 - 80, h - g.middle + (lean.y() < 0 ? 0.5f : -0.5f), z * 4 - 100);
            const btVector3 from = at * local;
            const btVector3 to = from + lean.normalized() * 1.2f;
            btCollisionWorld::ClosestRayResultCallback bullet(from, to);
            btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                            btTransform(btMatrix3x3::getIdentity(), to), &g.object,
                                            g.shape.get(), at, bullet);
            RayHitCallback ours;
            const btVector3* unit = wheels.cast(from, to, ours);
            ASSERT_EQ(bullet.hasHit(), ours.hasHit()) << "cell " << c[0] << "," << c[1] << " t " << t;
            ++rays;
            if (!bullet.hasHit()) continue;
            ++hits;
            EXPECT_EQ(ours.m_collisionObject, &g.object);
            EXPECT_EQ(ours.collider, &g.rec);
            EXPECT_EQ(bullet.m_closestHitFraction, ours.m_closestHitFraction);
            EXPECT_TRUE(same_bits(bullet.m_hitNormalWorld, ours.normal));
            own_way += unit ? 1 : 0;
            if (unit) {
              EXPECT_TRUE(same_bits(*unit, ours.normal.normalized()));
            }
          }
        }
  EXPECT_GT(hits, rays / 2);
  EXPECT_GT(own_way, hits / 2) << "most hits should be found within their cell";
}

// The triangles are kept from one body's rays to the next: a ground turned since, or
// another ground in its place, is met as it now is.
TEST(WheelGround, KeepsItsTrianglesOnlyWhileTheGroundStaysAsItWas) {
  Ground hill(41, 51, {4, 1, 4}, btTransform::getIdentity());
  Ground other(41, 51, {4, 1.5f, 4}, btTransform::getIdentity(), -3);
  WheelGround wheels;
  const auto cast_as_bullet = [&](Ground& g) {
    RayHitCallback wanted;
    ASSERT_TRUE(wheels.start(g.object, *g.shape, wanted));
    for (int i = 0; i < 40; ++i) {
      const btVector3 from(static_cast<float>(i % 8) * 1.3f - 5, 12, static_cast<float>(i / 8) * 1.7f - 4);
      const btVector3 to = from + btVector3(0.01f, -20, 0.02f);
      btCollisionWorld::ClosestRayResultCallback bullet(from, to);
      btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                      btTransform(btMatrix3x3::getIdentity(), to), &g.object, g.shape.get(),
                                      g.object.getWorldTransform(), bullet);
      RayHitCallback ours;
      wheels.cast(from, to, ours);
      ASSERT_EQ(bullet.hasHit(), ours.hasHit()) << "ray " << i;
      if (!bullet.hasHit()) continue;
      EXPECT_EQ(bullet.m_closestHitFraction, ours.m_closestHitFraction) << "ray " << i;
      EXPECT_TRUE(same_bits(bullet.m_hitNormalWorld, ours.normal)) << "ray " << i;
    }
  };
  cast_as_bullet(hill);
  cast_as_bullet(hill);  // the same triangles again
  hill.object.setWorldTransform(btTransform(btQuaternion(btVector3(0, 0, 1), 0.05f), btVector3(0, 0.3f, 0)));
  cast_as_bullet(hill);
  cast_as_bullet(other);
  cast_as_bullet(hill);
}

// A cell's heights changed in place, under the cell the last ray came down in: the next
// ray there meets the ground as it now is, not the triangles kept from before.
TEST(WheelGround, MeetsACellAgainOnceItsHeightsChange) {
  Ground g(11, 11, {4, 1, 4}, btTransform::getIdentity());
  WheelGround wheels;
  RayHitCallback wanted;
  ASSERT_TRUE(wheels.start(g.object, *g.shape, wanted));
  // Over cell (5, 5), near the middle of its first triangle.
  const btVector3 from(0.6f, 12, 0.9f), to(0.61f, -12, 0.92f);
  for (float lift : {0.f, -0.2f, 0.2f}) {
    for (int x : {5, 6})
      for (int z : {5, 6}) g.heights[static_cast<size_t>(z * 11 + x)] += lift;
    g.shape->buildAccelerator();
    btCollisionWorld::ClosestRayResultCallback bullet(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                    btTransform(btMatrix3x3::getIdentity(), to), &g.object, g.shape.get(),
                                    g.object.getWorldTransform(), bullet);
    RayHitCallback ours;
    ASSERT_NE(wheels.cast(from, to, ours), nullptr) << "lift " << lift;
    ASSERT_TRUE(bullet.hasHit());
    EXPECT_EQ(bullet.m_closestHitFraction, ours.m_closestHitFraction) << "lift " << lift;
    EXPECT_TRUE(same_bits(bullet.m_hitNormalWorld, ours.normal)) << "lift " << lift;
  }
}

TEST(WheelGround, LeavesTheRayAsItWasWhereTheGroundIsNotToBeMet) {
  Ground g(11, 11, {4, 1, 4}, btTransform::getIdentity());
  const btVector3 from(0, 8, 0), to(0, -8, 0);
  // A trigger ground is passed through; so is one on a layer the ray does not look at.
  struct Case {
    bool trigger;
    uint32_t mask;
  };
  for (const Case c : {Case{true, kAllLayers}, Case{false, 0u}}) {
    g.rec.trigger = c.trigger;
    RayHitCallback ray;
    ray.mask = c.mask;
    WheelGround wheels;
    ASSERT_TRUE(wheels.start(g.object, *g.shape, ray));
    EXPECT_EQ(wheels.cast(from, to, ray), nullptr);
    EXPECT_FALSE(ray.hasHit());
  }
  // Something met closer first stays what the ray holds.
  g.rec.trigger = false;
  RayHitCallback ray;
  ray.m_closestHitFraction = 0.1f;
  WheelGround wheels;
  ASSERT_TRUE(wheels.start(g.object, *g.shape, ray));
  EXPECT_EQ(wheels.cast(from, to, ray), nullptr);
  EXPECT_EQ(ray.m_closestHitFraction, 0.1f);
  EXPECT_EQ(ray.m_collisionObject, nullptr);
}

}  // namespace
}  // namespace engine::physics_detail
