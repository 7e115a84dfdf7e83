// The ground's triangles under a box against Bullet's own: the same triangles, corners
// bit for bit, in the same order, for boxes of every size over and off the grid, with
// every way Bullet can split a cell.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/physics/bullet_scene.h"

namespace engine::physics_detail {
namespace {

struct Collect : btTriangleCallback {
  std::vector<float> seen;  // each triangle's corners, then its part and index
  void processTriangle(btVector3* t, int part, int index) override {
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) seen.push_back(t[i][k]);
    seen.push_back(static_cast<float>(part));
    seen.push_back(static_cast<float>(index));
  }
};

TEST(GroundTriangles, AreBulletsOwnForEveryBoxAndEverySplit) {
  const int columns = 61, rows = 47;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> bumpy(-3.f, 9.f);
  std::vector<float> heights(static_cast<size_t>(columns * rows));
  for (float& h : heights) h = bumpy(rng);
  enum Split { kPlain, kFlipped, kDiamond, kZigzag, kWindingFlipped };
  for (const Split split : {kPlain, kFlipped, kDiamond, kZigzag, kWindingFlipped}) {
    SCOPED_TRACE(testing::Message() << "split " << split);
    GroundShape shape(columns, rows, heights.data(), -3.f, 9.f, 1, split == kFlipped);
    shape.setLocalScaling({4, 1, 4});
    if (split == kDiamond) shape.setUseDiamondSubdivision();
    if (split == kZigzag) shape.setUseZigzagSubdivision();
    if (split == kWindingFlipped) shape.setFlipTriangleWinding(true);
    std::uniform_real_distribution<float> across(-140.f, 140.f), up(-8.f, 14.f), size(0.f, 12.f);
    int met = 0;
    for (int i = 0; i < 3000; ++i) {
      const btVector3 lo(across(rng), up(rng), across(rng));
      const btVector3 hi = lo + btVector3(size(rng), size(rng) * (i % 4 == 0 ? 0.1f : 1.f), size(rng));
      Collect bullet, ours;
      shape.btHeightfieldTerrainShape::processAllTriangles(&bullet, lo, hi);
      shape.processAllTriangles(&ours, lo, hi);
      ASSERT_EQ(bullet.seen.size(), ours.seen.size()) << "box " << i;
      ASSERT_EQ(std::memcmp(bullet.seen.data(), ours.seen.data(), bullet.seen.size() * sizeof(float)), 0)
          << "box " << i;
      met += bullet.seen.empty() ? 0 : 1;
    }
    EXPECT_GT(met, 1000) << "most boxes should meet the ground for the check to mean much";
  }
}

}  // namespace
}  // namespace engine::physics_detail
