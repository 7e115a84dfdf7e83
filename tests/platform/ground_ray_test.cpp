// The ground's own ray walk against Bullet's: every answer the same, bit for bit, over
// ground with hills, ridges and steps, for rays from every height and at every angle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/physics/bullet_scene.h"

namespace engine::physics_detail {
namespace {

struct Ground {
  std::vector<float> heights;
  std::unique_ptr<GroundShape> shape;
  btCollisionObject object;

  Ground(int columns, int rows, btVector3 cell, btVector3 at) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.4f, 0.4f);
    heights.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int z = 0; z < rows; ++z)
      for (int x = 0; x < columns; ++x) {
        const float hill = 9.f * std::exp(-((x - 40.f) * (x - 40.f) + (z - 70.f) * (z - 70.f)) / 300.f);
        const float ridge = 5.f * std::exp(-(x - z - 20.f) * (x - z - 20.f) / 40.f);
        const float step = (x > 90 && z < 30) ? 6.f : 0.f;  // a cliff: steep cells
        heights[static_cast<size_t>(z * columns + x)] = hill + ridge + step + noise(rng);
      }
    const auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    shape = std::make_unique<GroundShape>(columns, rows, heights.data(), *lo, *hi, 1, false);
    shape->setLocalScaling(cell);
    shape->buildAccelerator();
    object.setCollisionShape(shape.get());
    object.setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
  }
};

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(GroundRay, AnswersAsBulletDoesForEveryKindOfRay) {
  Ground g(121, 141, {2, 1, 2}, {118, 5, 141});
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> across(-20.f, 260.f), up(-8.f, 40.f), unit(-1.f, 1.f),
      far(0.5f, 400.f);
  int hits = 0;
  const int kRays = 20000;
  for (int i = 0; i < kRays; ++i) {
    const btVector3 from(across(rng), up(rng), across(rng) + 20.f);
    btVector3 dir(unit(rng), unit(rng) * (i % 3 == 0 ? 0.05f : 1.f), unit(rng));  // a third of them grazing
    if (i % 50 == 0) dir = btVector3(0, -1, 0);                                   // straight down
    if (dir.length2() < 1e-6f) continue;
    const btVector3 to = from + dir.normalized() * far(rng);

    btCollisionWorld::ClosestRayResultCallback bullet(from, to), ours(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                    btTransform(btMatrix3x3::getIdentity(), to), &g.object, g.shape.get(),
                                    g.object.getWorldTransform(), bullet);
    ray_test_ground(from, to, g.object, *g.shape, ours);
    ASSERT_EQ(bullet.hasHit(), ours.hasHit()) << "ray " << i;
    if (!bullet.hasHit()) continue;
    ++hits;
    ASSERT_TRUE(same_bits(bullet.m_closestHitFraction, ours.m_closestHitFraction)) << "ray " << i;
    for (int k = 0; k < 3; ++k)
      ASSERT_TRUE(same_bits(bullet.m_hitNormalWorld[k], ours.m_hitNormalWorld[k])) << "ray " << i;
  }
  EXPECT_GT(hits, kRays / 4) << "most of the rays should meet the ground for the check to mean much";
}

}  // namespace
}  // namespace engine::physics_detail
