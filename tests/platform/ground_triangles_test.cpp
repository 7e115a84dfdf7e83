// The ground's triangles under a box against Bullet's own: of those that meet the box the
// same ones, corners bit for bit, in the same order, and no others than Bullet's, for boxes
// of every size over and off the grid, with every way Bullet can split a cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/physics/bullet_scene.h"

namespace engine::physics_detail {
namespace {

// The triangles handed over, each as its corners, part and index, and those of them that
// meet the box, which every contact test keeps (the rest it turns away at once).
struct Collect : btTriangleCallback {
  btVector3 lo, hi;
  Collect(btVector3 box_lo, btVector3 box_hi) : lo(box_lo), hi(box_hi) {}
  std::vector<std::vector<uint32_t>> all, meeting;  // corners as bits
  void processTriangle(btVector3* t, int part, int index) override {
    std::vector<uint32_t> seen;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) {
        uint32_t bits = 0;
        std::memcpy(&bits, &t[i][k], sizeof bits);
        seen.push_back(bits);
      }
    seen.push_back(static_cast<uint32_t>(part));
    seen.push_back(static_cast<uint32_t>(index));
    if (TestTriangleAgainstAabb2(t, lo, hi)) meeting.push_back(seen);
    all.push_back(std::move(seen));
  }
};

// Whether every entry of part is in whole, in the same order.
bool in_order_within(const std::vector<std::vector<uint32_t>>& part,
                     const std::vector<std::vector<uint32_t>>& whole) {
  size_t at = 0;
  for (const auto& t : part) {
    while (at < whole.size() && whole[at] != t) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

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
      Collect bullet(lo, hi), ours(lo, hi);
      shape.btHeightfieldTerrainShape::processAllTriangles(&bullet, lo, hi);
      shape.processAllTriangles(&ours, lo, hi);
      ASSERT_EQ(bullet.meeting, ours.meeting) << "box " << i;
      ASSERT_TRUE(in_order_within(ours.all, bullet.all)) << "box " << i;
      met += bullet.meeting.empty() ? 0 : 1;
    }
    EXPECT_GT(met, 700) << "many boxes should meet the ground for the check to mean much";
  }
}

}  // namespace
}  // namespace engine::physics_detail
