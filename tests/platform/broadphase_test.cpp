// The game's broad phase against Bullet's own, fed the same objects placed by hand: small
// moves inside the margin and out of it, teleports, objects left alone long enough to pass
// to the fixed tree and then moved again. After every step both must hold the same pairs
// in the same order, the same trees, stages and counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/physics/bullet_scene.h"

namespace engine::physics_detail {
namespace {

uint32_t bits(btScalar v) {
  uint32_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

void add_box(std::vector<uint32_t>& out, const btDbvtVolume& v) {
  for (int k = 0; k < 3; ++k) out.push_back(bits(v.Mins()[k]));
  for (int k = 0; k < 3; ++k) out.push_back(bits(v.Maxs()[k]));
}

// A tree as its nodes in order, each its bounds and, for a leaf, its proxy's id.
void add_tree(std::vector<uint32_t>& out, const btDbvtNode* n) {
  if (!n) return;
  add_box(out, n->volume);
  if (n->isleaf()) {
    out.push_back(static_cast<uint32_t>(static_cast<btDbvtProxy*>(n->data)->m_uniqueId));
    return;
  }
  add_tree(out, n->childs[0]);
  add_tree(out, n->childs[1]);
}

// All a later step of the broad phase reads.
std::vector<uint32_t> state(const btDbvtBroadphase& bp, const std::vector<btBroadphaseProxy*>& proxies) {
  std::vector<uint32_t> out;
  for (const btDbvt& tree : bp.m_sets) {
    add_tree(out, tree.m_root);
    out.push_back(0xffffffffu);
    out.push_back(static_cast<uint32_t>(tree.m_leaves));
  }
  for (const btDbvtProxy* root : bp.m_stageRoots) {
    for (const btDbvtProxy* p = root; p; p = p->links[1]) out.push_back(static_cast<uint32_t>(p->m_uniqueId));
    out.push_back(0xffffffffu);
  }
  for (const btBroadphaseProxy* p : proxies) {
    out.push_back(static_cast<uint32_t>(static_cast<const btDbvtProxy*>(p)->stage));
    for (int k = 0; k < 3; ++k) out.push_back(bits(p->m_aabbMin[k]));
  }
  const btBroadphasePairArray& pairs = bp.m_paircache->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    out.push_back(static_cast<uint32_t>(pairs[i].m_pProxy0->m_uniqueId));
    out.push_back(static_cast<uint32_t>(pairs[i].m_pProxy1->m_uniqueId));
  }
  for (const unsigned v : {bp.m_updates_call, bp.m_updates_done, static_cast<unsigned>(bp.m_newpairs),
                           static_cast<unsigned>(bp.m_needcleanup), static_cast<unsigned>(bp.m_stageCurrent),
                           static_cast<unsigned>(bp.m_fixedleft)})
    out.push_back(v);
  return out;
}

TEST(Broadphase, PlacesObjectsAsBulletDoes) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase bullet;
  Broadphase ours;
  std::vector<btBroadphaseProxy*> bullet_proxies, our_proxies;

  std::mt19937 rng(11);
  std::uniform_real_distribution<float> across(-60.f, 60.f), size(0.3f, 8.f), nudge(-0.04f, 0.04f),
      step(-1.5f, 1.5f), chance(0.f, 1.f);
  const int count = 48;
  std::vector<btVector3> lo, hi;
  for (int i = 0; i < count; ++i) {
    lo.emplace_back(across(rng), across(rng) * 0.1f, across(rng));
    hi.push_back(lo.back() + btVector3(size(rng), size(rng), size(rng)));
    // A few objects only meet some others, so the pair cache turns pairs away too.
    const int group = i % 5 == 0 ? 2 : 1, mask = i % 5 == 0 ? 1 : -1;
    bullet_proxies.push_back(
        bullet.createProxy(lo[i], hi[i], BOX_SHAPE_PROXYTYPE, nullptr, group, mask, &dispatcher));
    our_proxies.push_back(
        ours.createProxy(lo[i], hi[i], BOX_SHAPE_PROXYTYPE, nullptr, group, mask, &dispatcher));
  }
  bullet.calculateOverlappingPairs(&dispatcher);
  ours.calculateOverlappingPairs(&dispatcher);
  ASSERT_EQ(state(bullet, bullet_proxies), state(ours, our_proxies));

  // Objects of the first third sit still for long stretches: they pass to the fixed tree
  // and leave it again when they move.
  int pairs_seen = 0, fixed_seen = 0;
  for (int frame = 0; frame < 400; ++frame) {
    const bool resting = frame % 60 < 40;
    for (int i = 0; i < count; ++i) {
      if (i < count / 3 && resting) continue;
      const float roll = chance(rng);
      btVector3 d(0, 0, 0);
      if (roll < 0.05f) d = btVector3(across(rng), 0, across(rng)) - lo[i];      // teleport
      else if (roll < 0.45f) d = btVector3(nudge(rng), nudge(rng), nudge(rng));  // inside the margin
      else if (roll < 0.85f) d = btVector3(step(rng), step(rng) * 0.2f, step(rng));
      // else placed again where it is
      lo[i] += d;
      hi[i] += d;
      bullet.setAabb(bullet_proxies[i], lo[i], hi[i], &dispatcher);
      ours.setAabb(our_proxies[i], lo[i], hi[i], &dispatcher);
      // Every tenth frame the objects are compared after each placing, not only at the end.
      if (frame % 10 == 0) {
        ASSERT_EQ(state(bullet, bullet_proxies), state(ours, our_proxies)) << frame << " " << i;
      }
    }
    bullet.calculateOverlappingPairs(&dispatcher);
    ours.calculateOverlappingPairs(&dispatcher);
    ASSERT_EQ(state(bullet, bullet_proxies), state(ours, our_proxies)) << "frame " << frame;
    pairs_seen += bullet.m_paircache->getNumOverlappingPairs();
    fixed_seen += bullet.m_sets[btDbvtBroadphase::FIXED_SET].m_leaves;
  }
  EXPECT_GT(pairs_seen, 400) << "objects should meet often for the check to mean much";
  EXPECT_GT(fixed_seen, 400) << "objects should rest in the fixed tree for the check to mean much";

  for (int i = 0; i < count; ++i) {
    bullet.destroyProxy(bullet_proxies[i], &dispatcher);
    ours.destroyProxy(our_proxies[i], &dispatcher);
  }
}

}  // namespace
}  // namespace engine::physics_detail
