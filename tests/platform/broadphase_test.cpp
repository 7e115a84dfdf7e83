// The game's broad phase. Its placing against Bullet's own, fed the same objects placed by
// hand: small moves inside the margin and out of it, teleports, objects left alone long
// enough to pass to the fixed tree and then moved again. After every step both must hold
// the same pairs in the same order, the same trees, stages and counters. Then what it does
// at a pass of its own: objects placed by hand stay in the moving tree while they move, and
// no pair of objects that meet is missed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <utility>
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
  ours.lookahead = 0;  // leaves padded by Bullet's margin alone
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
  // Bullet's own pass on both: here only the placing is compared.
  bullet.calculateOverlappingPairs(&dispatcher);
  ours.btDbvtBroadphase::calculateOverlappingPairs(&dispatcher);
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
    ours.btDbvtBroadphase::calculateOverlappingPairs(&dispatcher);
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

bool in_fixed_tree(const btBroadphaseProxy* p) {
  return static_cast<const btDbvtProxy*>(p)->stage == btDbvtBroadphase::STAGECOUNT;
}

// A truck driven by hand past a row of crates that never move.
TEST(Broadphase, KeepsAnObjectPlacedByHandInTheMovingTreeWhileItMoves) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  Broadphase bp;
  std::vector<btBroadphaseProxy*> crates;
  for (int i = 0; i < 6; ++i) {
    const btVector3 lo(4.f * i, 0, 0);
    crates.push_back(
        bp.createProxy(lo, lo + btVector3(1, 1, 1), BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, &dispatcher));
  }
  btVector3 lo(-3, 0, 0.2f);
  const btVector3 size(1.5f, 1, 0.6f);
  btBroadphaseProxy* truck = bp.createProxy(lo, lo + size, BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, &dispatcher);
  for (int pass = 0; pass < 4; ++pass) bp.calculateOverlappingPairs(&dispatcher);
  ASSERT_TRUE(in_fixed_tree(truck)) << "what was never placed goes to the fixed tree";
  for (const btBroadphaseProxy* c : crates) ASSERT_TRUE(in_fixed_tree(c));

  // Placed once a frame, between two passes, as the game places it, each step beyond the
  // leaf's margin: it never falls into the fixed tree, its leaf reaching ahead mostly holds
  // it, and it meets each crate.
  std::set<int> met;
  int leaf_moves = 0;
  const int frames = 240;
  for (int frame = 0; frame < frames; ++frame) {
    lo += btVector3(0.1f, 0, 0);
    const btDbvtVolume before = static_cast<btDbvtProxy*>(truck)->leaf->volume;
    bp.setAabb(truck, lo, lo + size, &dispatcher);
    const btDbvtVolume& after = static_cast<btDbvtProxy*>(truck)->leaf->volume;
    if (after.Mins() != before.Mins() || after.Maxs() != before.Maxs()) ++leaf_moves;
    for (int pass = 0; pass < 2; ++pass) {
      bp.calculateOverlappingPairs(&dispatcher);
      ASSERT_FALSE(in_fixed_tree(truck)) << "frame " << frame;
    }
    const btBroadphasePairArray& pairs = bp.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      const btBroadphaseProxy* other = pairs[i].m_pProxy0 == truck ? pairs[i].m_pProxy1 : pairs[i].m_pProxy0;
      const auto at = std::find(crates.begin(), crates.end(), other);
      if (at != crates.end()) met.insert(static_cast<int>(at - crates.begin()));
    }
  }
  EXPECT_EQ(met.size(), crates.size());
  EXPECT_LT(leaf_moves, frames / 2);
  for (const btBroadphaseProxy* c : crates) EXPECT_TRUE(in_fixed_tree(c)) << "the truck moves no crate";

  // Stood still for a while, it goes to the fixed tree; moved again, a little at a time inside
  // the margin, it leaves it and stays out.
  for (int pass = 0; pass < Broadphase::kStillPasses / 2; ++pass) {
    bp.calculateOverlappingPairs(&dispatcher);
    ASSERT_FALSE(in_fixed_tree(truck)) << "pass " << pass;
  }
  for (int pass = 0; pass < Broadphase::kStillPasses; ++pass) bp.calculateOverlappingPairs(&dispatcher);
  EXPECT_TRUE(in_fixed_tree(truck));
  for (int frame = 0; frame < 10; ++frame) {
    lo += btVector3(0, 0, 0.02f);
    bp.setAabb(truck, lo, lo + size, &dispatcher);
    for (int pass = 0; pass < 2; ++pass) bp.calculateOverlappingPairs(&dispatcher);
    ASSERT_FALSE(in_fixed_tree(truck)) << "frame " << frame;
  }

  bp.destroyProxy(truck, &dispatcher);
  for (btBroadphaseProxy* c : crates) bp.destroyProxy(c, &dispatcher);
}

// Objects driven by hand, resting, teleported and taken away while kept: after every pass
// the pair cache holds every pair whose bounds meet and which the filters let through.
TEST(Broadphase, KeptObjectsMissNoPair) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  Broadphase bp;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> across(-30.f, 30.f), size(0.3f, 6.f), step(-0.3f, 0.3f),
      chance(0.f, 1.f);
  struct Obj {
    btBroadphaseProxy* proxy;
    btVector3 lo, hi;
  };
  std::vector<Obj> objs;
  auto add = [&](int i) {
    const btVector3 lo(across(rng), across(rng) * 0.1f, across(rng));
    const btVector3 hi = lo + btVector3(size(rng), size(rng), size(rng));
    const int group = i % 5 == 0 ? 2 : 1, mask = i % 5 == 0 ? 1 : -1;
    objs.push_back({bp.createProxy(lo, hi, BOX_SHAPE_PROXYTYPE, nullptr, group, mask, &dispatcher), lo, hi});
  };
  for (int i = 0; i < 40; ++i) add(i);

  int checked = 0;
  for (int frame = 0; frame < 600; ++frame) {
    // Each object drives for a while and rests for a while, on a rhythm of its own.
    for (size_t i = 0; i < objs.size(); ++i) {
      Obj& o = objs[i];
      if ((frame / (20 + 7 * static_cast<int>(i % 9))) % 3 == 0) continue;
      btVector3 d(step(rng), step(rng) * 0.1f, step(rng));
      if (chance(rng) < 0.01f) d = btVector3(across(rng), 0, across(rng)) - o.lo;
      o.lo += d;
      o.hi += d;
      bp.setAabb(o.proxy, o.lo, o.hi, &dispatcher);
    }
    if (frame % 50 == 25) {  // one goes away, most likely a kept one, and a new one comes
      const auto gone =
          std::find_if(objs.begin(), objs.end(), [](const Obj& o) { return !in_fixed_tree(o.proxy); });
      ASSERT_NE(gone, objs.end());
      bp.destroyProxy(gone->proxy, &dispatcher);
      objs.erase(gone);
      add(frame);
    }
    for (int pass = 0; pass < 2; ++pass) bp.calculateOverlappingPairs(&dispatcher);

    std::set<std::pair<const btBroadphaseProxy*, const btBroadphaseProxy*>> cached;
    const btBroadphasePairArray& pairs = bp.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      cached.insert({pairs[i].m_pProxy0, pairs[i].m_pProxy1});
      cached.insert({pairs[i].m_pProxy1, pairs[i].m_pProxy0});
    }
    for (size_t a = 0; a < objs.size(); ++a)
      for (size_t b = a + 1; b < objs.size(); ++b) {
        const btBroadphaseProxy* pa = objs[a].proxy;
        const btBroadphaseProxy* pb = objs[b].proxy;
        if (!TestAabbAgainstAabb2(objs[a].lo, objs[a].hi, objs[b].lo, objs[b].hi)) continue;
        if (!(pa->m_collisionFilterGroup & pb->m_collisionFilterMask) ||
            !(pb->m_collisionFilterGroup & pa->m_collisionFilterMask))
          continue;
        ASSERT_TRUE(cached.count({pa, pb})) << "frame " << frame << ": " << a << " and " << b << " meet";
        ++checked;
      }
  }
  EXPECT_GT(checked, 1000) << "objects should meet often for the check to mean much";
  for (const Obj& o : objs) bp.destroyProxy(o.proxy, &dispatcher);
}

}  // namespace
}  // namespace engine::physics_detail
