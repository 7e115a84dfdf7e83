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

// One ray through Bullet's own test and ours: the same hit or miss, fraction and normal.
// Something met before the ground, at `closest` along the ray, leaves only closer hits.
testing::AssertionResult as_bullet(Ground& g, const btVector3& from, const btVector3& to, bool& hit,
                                   btScalar closest = 1) {
  btCollisionWorld::ClosestRayResultCallback bullet(from, to), ours(from, to);
  bullet.m_closestHitFraction = ours.m_closestHitFraction = closest;
  btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                  btTransform(btMatrix3x3::getIdentity(), to), &g.object, g.shape.get(),
                                  g.object.getWorldTransform(), bullet);
  ray_test_ground(from, to, g.object, *g.shape, ours);
  hit = bullet.hasHit();
  if (bullet.hasHit() != ours.hasHit()) return testing::AssertionFailure() << "hit " << bullet.hasHit();
  if (!hit) return testing::AssertionSuccess();
  if (!same_bits(bullet.m_closestHitFraction, ours.m_closestHitFraction))
    return testing::AssertionFailure()
           << "fraction " << bullet.m_closestHitFraction << " against " << ours.m_closestHitFraction;
  for (int k = 0; k < 3; ++k)
    if (!same_bits(bullet.m_hitNormalWorld[k], ours.m_hitNormalWorld[k]))
      return testing::AssertionFailure() << "normal " << k;
  return testing::AssertionSuccess();
}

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
    bool hit = false;
    ASSERT_TRUE(as_bullet(g, from, to, hit)) << "ray " << i;
    hits += hit ? 1 : 0;
  }
  EXPECT_GT(hits, kRays / 4) << "most of the rays should meet the ground for the check to mean much";
}

// A ray that met something before the ground walks the ground only up to there: rays
// long and short, high and grazing, whose earlier hit lies before, on and past the ground's.
TEST(GroundRay, AnswersAsBulletDoesWhenSomethingCloserWasMetFirst) {
  Ground g(121, 141, {2, 1, 2}, {118, 5, 141});
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> across(-20.f, 260.f), up(-2.f, 30.f), unit(-1.f, 1.f),
      far(20.f, 400.f);
  int hits = 0;
  const int kRays = 5000;
  for (int i = 0; i < kRays; ++i) {
    const btVector3 from(across(rng), up(rng), across(rng) + 20.f);
    const btVector3 dir(unit(rng), -std::fabs(unit(rng)) * (i % 2 == 0 ? 0.05f : 0.5f), unit(rng));
    if (dir.length2() < 1e-6f) continue;
    const btVector3 to = from + dir.normalized() * far(rng);
    bool hit = false;
    ASSERT_TRUE(as_bullet(g, from, to, hit)) << "ray " << i;
    if (!hit) continue;
    ++hits;
    btCollisionWorld::ClosestRayResultCallback alone(from, to);
    ray_test_ground(from, to, g.object, *g.shape, alone);
    const btScalar ground = alone.m_closestHitFraction;
    // Just before the ground's hit, on it, just past it, and well before and after.
    for (const btScalar closest : {ground * 0.5f, std::nextafter(ground, 0.f), ground,
                                   std::nextafter(ground, 1.f), ground + (1 - ground) * 0.5f}) {
      bool still = false;
      ASSERT_TRUE(as_bullet(g, from, to, still, closest)) << "ray " << i << " closest " << closest;
    }
  }
  EXPECT_GT(hits, kRays / 4);
}

// A wheel's short ray stays within one cell, and meets the triangle on its side of the
// cell's diagonal: rays just either side of the diagonal, on it, and on the cell's edges,
// straight down and leaning, over flat cells and the cliff's steep ones.
TEST(GroundRay, ShortRaysAnswerAsBulletDoesOnEitherSideOfACellsDiagonal) {
  Ground g(121, 141, {2, 1, 2}, {118, 5, 141});
  // The grid's corner (0, 0) in the world, and a cell's size.
  const btVector3 origin = btVector3(118, 5, 141) - btVector3(120, 0, 140);
  const float cell = 2;
  const float offsets[] = {-0.01f, -1e-3f, -2e-4f, -1e-5f, 0.f, 1e-5f, 2e-4f, 1e-3f, 0.01f};
  const btVector3 leans[] = {{0, -1, 0}, {0.02f, -1, 0.01f}, {-0.03f, -1, 0.03f}, {0.2f, -1, -0.1f}};
  const int cells[][2] = {{10, 10}, {40, 70}, {60, 40}, {95, 20}, {91, 29}, {3, 120}};
  int hits = 0, rays = 0;
  for (const auto& c : cells)
    for (float t = 0.1f; t < 1.f; t += 0.2f)  // along the diagonal
      for (float off : offsets)
        for (const btVector3& lean : leans) {
          // On the diagonal from (x + 1, z) to (x, z + 1), moved off it across the cell.
          const float u = (1 - t) + off, v = t + off;
          for (const btVector3& at : {btVector3(u, 0, v), btVector3(off, 0, t), btVector3(t, 0, off)}) {
            const btVector3 top = origin + btVector3((static_cast<float>(c[0]) + at.x()) * cell, 20,
                                                     (static_cast<float>(c[1]) + at.z()) * cell);
            // From well above the ground down past it, and a wheel's short reach ending on it.
            for (float reach : {40.f, 0.8f}) {
              const float start = reach > 1 ? 20.f : 5.f + g.heights[static_cast<size_t>(c[1] * 121 + c[0])];
              const btVector3 from(top.x(), start, top.z());
              const btVector3 to = from + lean.normalized() * reach;
              bool hit = false;
              ASSERT_TRUE(as_bullet(g, from, to, hit))
                  << "cell " << c[0] << "," << c[1] << " t " << t << " off " << off;
              hits += hit ? 1 : 0;
              ++rays;
            }
          }
        }
  EXPECT_GT(hits, rays / 3);
}

}  // namespace
}  // namespace engine::physics_detail
