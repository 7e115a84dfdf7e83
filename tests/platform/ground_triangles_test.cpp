// The ground's triangles under a box against Bullet's own: of those that meet the box the
// same ones, corners bit for bit, in the same order, and no others than Bullet's, for boxes
// of every size over and off the grid, with every way Bullet can split a cell. And a solid
// box's contacts with the ground against those of Bullet's own convex-concave test.
#include <gtest/gtest.h>

#include <algorithm>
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

// A manifold's points as bits: where, how deep, along what, from which triangle.
std::vector<uint32_t> point_bits(const btPersistentManifold& m) {
  std::vector<uint32_t> out;
  auto add = [&](const btVector3& v) {
    for (int k = 0; k < 3; ++k) {
      uint32_t bits = 0;
      std::memcpy(&bits, &v[k], sizeof bits);
      out.push_back(bits);
    }
  };
  for (int i = 0; i < m.getNumContacts(); ++i) {
    const btManifoldPoint& p = m.getContactPoint(i);
    add(p.m_localPointA);
    add(p.m_localPointB);
    add(p.m_positionWorldOnB);
    add(p.m_normalWorldOnB);
    add({p.getDistance(), static_cast<btScalar>(p.m_index1), static_cast<btScalar>(p.getLifeTime())});
  }
  return out;
}

// Bumpy ground of 33 x 33 heights up to 1.5 m on 2 m cells, one of them raised to `hill`
// if given, laid at (3, 0.75, -2) and turned by `tilt`.
struct BumpyGround {
  std::vector<float> heights;
  GroundShape shape;
  btCollisionObject object;
  BumpyGround(std::mt19937& rng, float hill, const btQuaternion& tilt)
      : heights(bumps(rng, hill)), shape(33, 33, heights.data(), 0.f, std::max(1.5f, hill), 1, false) {
    shape.setLocalScaling({2, 1, 2});
    object.setCollisionShape(&shape);
    object.setWorldTransform(btTransform(tilt, {3, 0.75f, -2}));
  }
  static std::vector<float> bumps(std::mt19937& rng, float hill) {
    std::uniform_real_distribution<float> bumpy(0.f, 1.5f);
    std::vector<float> h(33 * 33);
    for (float& v : h) v = bumpy(rng);
    if (hill > 0) h[30 * 33 + 30] = hill;
    return h;
  }
};

// Bullet's own algorithm for a pair with the ground and ours, in either order of the pair,
// run side by side over the same passes.
struct SideBySide {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDispatcherInfo info;
  btCollisionObjectWrapper body_wrap, ground_wrap;
  const btCollisionObjectWrapper *first, *second;
  btCollisionAlgorithm *bullet = nullptr, *ours = nullptr;

  template <class Ours>
  SideBySide(btCollisionObject& body, btCollisionObject& ground, bool swapped, Ours&& make_ours)
      : body_wrap(nullptr, body.getCollisionShape(), &body, body.getWorldTransform(), -1, -1),
        ground_wrap(nullptr, ground.getCollisionShape(), &ground, ground.getWorldTransform(), -1, -1),
        first(swapped ? &ground_wrap : &body_wrap),
        second(swapped ? &body_wrap : &ground_wrap) {
    btCollisionAlgorithmConstructionInfo ci(&dispatcher, 0);
    bullet = config
                 .getCollisionAlgorithmCreateFunc(first->getCollisionShape()->getShapeType(),
                                                  second->getCollisionShape()->getShapeType())
                 ->CreateCollisionAlgorithm(ci, first, second);
    ours = make_ours(ci, *this);
  }
  ~SideBySide() {
    for (btCollisionAlgorithm* algo : {bullet, ours}) {
      if (!algo) continue;
      algo->~btCollisionAlgorithm();
      dispatcher.freeCollisionAlgorithm(algo);
    }
  }
  // One pass of both; their manifolds after it.
  void pass(btManifoldArray& theirs, btManifoldArray& mine) {
    for (btCollisionAlgorithm* algo : {bullet, ours}) {
      btManifoldResult result(first, second);
      algo->processCollision(first, second, info, &result);
    }
    bullet->getAllContactManifolds(theirs);
    ours->getAllContactManifolds(mine);
  }
};

const btQuaternion kTilts[] = {btQuaternion::getIdentity(), btQuaternion(btVector3(1, 0, 0.5f), 0.15f)};

// A tank hull's box sinking onto bumpy ground, turning and sliding as it goes, in both
// orders of the pair: the persistent manifold holds the same points, bit for bit, after
// every pass as Bullet's own test leaves in its manifold, from well clear to deep in; on
// level ground as the game places it and on ground tilted as a whole.
TEST(GroundTriangles, BoxContactsAreBulletsOwn) {
  std::mt19937 rng(11);
  btBoxShape box_shape({1.6f, 0.5f, 2.8f});
  btCollisionObject box;
  box.setCollisionShape(&box_shape);
  std::uniform_real_distribution<float> turn(-0.3f, 0.3f), drift(-0.4f, 0.4f);
  for (const btQuaternion& tilt : kTilts)
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << "tilted " << (&tilt != kTilts) << ", swapped " << swapped);
      BumpyGround ground(rng, 0, tilt);
      SideBySide pair(box, ground.object, swapped,
                      [&](btCollisionAlgorithmConstructionInfo& ci, SideBySide& p) {
                        return box_on_ground(ci, &p.body_wrap, &p.ground_wrap, swapped);
                      });
      ASSERT_NE(pair.ours, nullptr);
      btVector3 at(4, 4, 1);
      btQuaternion q = btQuaternion::getIdentity();
      int touching = 0;
      for (int pass = 0; pass < 400; ++pass) {
        at += btVector3(drift(rng), pass < 200 ? -0.03f : 0.f, drift(rng));
        q = btQuaternion(turn(rng) * 0.2f, turn(rng), turn(rng)) * q;
        box.setWorldTransform(btTransform(q.normalized(), at));
        btManifoldArray theirs, mine;
        pair.pass(theirs, mine);
        ASSERT_EQ(theirs.size(), 1);
        ASSERT_EQ(mine.size(), 1);
        ASSERT_EQ(point_bits(*theirs[0]), point_bits(*mine[0])) << "pass " << pass;
        touching += theirs[0]->getNumContacts() > 0 ? 1 : 0;
      }
      EXPECT_GT(touching, 100) << "the box should spend a good part of its fall on the ground";
    }
}

// A tank's body of parts (hull, a turned turret up top, a wheel) over bumpy ground with
// one tall hill, sinking from above the hill's top to deep in, turning and sliding, in
// both orders of the pair, on level and on tilted ground: every part's manifold holds the
// same points, bit for bit, after every pass as under Bullet's own compound test.
TEST(GroundTriangles, BodyContactsAreBulletsOwn) {
  std::mt19937 rng(5);
  btBoxShape hull({1.6f, 0.5f, 2.8f}), turret({0.9f, 0.4f, 1.1f});
  btSphereShape wheel(0.45f);
  btCompoundShape body;
  body.addChildShape(btTransform::getIdentity(), &hull);
  body.addChildShape(btTransform(btQuaternion(btVector3(0, 1, 0), 0.6f), {0, 0.9f, -0.3f}), &turret);
  body.addChildShape(btTransform(btQuaternion::getIdentity(), {1.7f, -0.5f, 2.f}), &wheel);
  btCollisionObject tank;
  tank.setCollisionShape(&body);
  std::uniform_real_distribution<float> turn(-0.3f, 0.3f), drift(-0.3f, 0.3f);
  for (const btQuaternion& tilt : kTilts)
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << "tilted " << (&tilt != kTilts) << ", swapped " << swapped);
      BumpyGround ground(rng, 6.f, tilt);
      CompoundPairs pairs;
      pairs.m_swapped = swapped;
      SideBySide pair(tank, ground.object, swapped,
                      [&](btCollisionAlgorithmConstructionInfo& ci, SideBySide& p) {
                        return pairs.CreateCollisionAlgorithm(ci, p.first, p.second);
                      });
      btVector3 at(20, 6, 20);
      btQuaternion q = btQuaternion::getIdentity();
      int touching = 0;
      for (int pass = 0; pass < 300; ++pass) {
        at += btVector3(drift(rng), pass < 200 ? -0.04f : 0.f, drift(rng));
        q = btQuaternion(turn(rng) * 0.2f, turn(rng) * 0.3f, turn(rng) * 0.3f) * q;
        tank.setWorldTransform(btTransform(q.normalized(), at));
        btManifoldArray theirs, mine;
        pair.pass(theirs, mine);
        ASSERT_EQ(theirs.size(), mine.size()) << "pass " << pass;
        bool touched = false;
        for (int m = 0; m < theirs.size(); ++m) {
          ASSERT_EQ(point_bits(*theirs[m]), point_bits(*mine[m])) << "pass " << pass << ", manifold " << m;
          touched = touched || theirs[m]->getNumContacts() > 0;
        }
        touching += touched ? 1 : 0;
      }
      EXPECT_GT(touching, 80) << "the body should spend a good part of its fall on the ground";
    }
}

}  // namespace
}  // namespace engine::physics_detail
