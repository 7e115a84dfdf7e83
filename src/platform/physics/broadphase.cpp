// Placing an object in the broad phase: Bullet's own steps, with the search for its new
// pairs done as a walk of one tree against one leaf. What the broad phase's later steps
// read (its counters, stages and trees) comes out as Bullet leaves it, but for the leaf of
// an object kept in the moving tree, which reaches ahead along its way. Objects placed by
// hand are kept there while they move.
#include "platform/physics/bullet_scene.h"

namespace engine::physics_detail {

namespace {

// The stage lists are linked through the proxies, newest first.
void stage_append(btDbvtProxy* item, btDbvtProxy*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list) list->links[0] = item;
  list = item;
}

void stage_remove(btDbvtProxy* item, btDbvtProxy*& list) {
  if (item->links[0]) item->links[0]->links[1] = item->links[1];
  else list = item->links[1];
  if (item->links[1]) item->links[1]->links[0] = item->links[0];
}

}  // namespace

void Broadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& lo, const btVector3& hi,
                         btDispatcher* /*dispatcher*/) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  ATTRIBUTE_ALIGNED16(btDbvtVolume) aabb = btDbvtVolume::FromMM(lo, hi);
  bool docollide = false;
  if (proxy->stage == STAGECOUNT) {
    // A fixed object that moves joins the moving tree, and stays there while it moves.
    m_sets[FIXED_SET].remove(proxy->leaf);
    proxy->leaf = m_sets[DYNAMIC_SET].insert(aabb, proxy);
    docollide = true;
    kept.push_back({proxy, lo, hi, 0});
    mark_kept(proxy, true);
  } else {
    ++m_updates_call;
    if (Intersect(proxy->leaf->volume, aabb)) {
      // A small move: the leaf only moves if the bounds leave its margin.
      const btVector3 delta = lo - proxy->m_aabbMin;
      btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
      if (delta[0] < 0) velocity[0] = -velocity[0];
      if (delta[1] < 0) velocity[1] = -velocity[1];
      if (delta[2] < 0) velocity[2] = -velocity[2];
      // A kept object moves on as it moved: its leaf reaches ahead by its last move.
      if (lookahead > 0 && is_kept(proxy)) velocity = delta * lookahead;
      if (m_sets[DYNAMIC_SET].update(proxy->leaf, aabb, velocity, gDbvtMargin)) {
        ++m_updates_done;
        docollide = true;
      }
    } else {
      // A teleport.
      m_sets[DYNAMIC_SET].update(proxy->leaf, aabb);
      ++m_updates_done;
      docollide = true;
    }
  }
  stage_remove(proxy, m_stageRoots[proxy->stage]);
  proxy->m_aabbMin = lo;
  proxy->m_aabbMax = hi;
  proxy->stage = m_stageCurrent;
  stage_append(proxy, m_stageRoots[m_stageCurrent]);
  if (docollide) {
    m_needcleanup = true;
    if (!m_deferedcollide) {
      pair_with(m_sets[FIXED_SET].m_root, proxy->leaf);
      pair_with(m_sets[DYNAMIC_SET].m_root, proxy->leaf);
    }
  }
}

bool Broadphase::is_kept(const btDbvtProxy* proxy) const {
  const auto id = static_cast<size_t>(proxy->m_uniqueId);
  return id < kept_by_id.size() && kept_by_id[id];
}

void Broadphase::mark_kept(const btDbvtProxy* proxy, bool on) {
  const auto id = static_cast<size_t>(proxy->m_uniqueId);
  if (id >= kept_by_id.size()) kept_by_id.resize(id + 1, 0);
  kept_by_id[id] = on;
}

void Broadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  if (is_kept(proxy)) {
    std::erase_if(kept, [proxy](const Kept& k) { return k.proxy == proxy; });
    mark_kept(proxy, false);
  }
  btDbvtBroadphase::destroyProxy(absproxy, dispatcher);
}

void Broadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  keep_moving();
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void Broadphase::keep_moving() {
  // The pass moves the stage after the current one to the fixed tree: a kept object in the
  // current stage stays, as a body whose bounds Bullet works out at every pass.
  size_t left = 0;
  for (Kept& k : kept) {
    btDbvtProxy* proxy = k.proxy;
    if (proxy->m_aabbMin == k.lo && proxy->m_aabbMax == k.hi) {
      if (++k.still > kStillPasses) {  // let go, to fall into the fixed tree
        mark_kept(proxy, false);
        continue;
      }
    } else {
      k.lo = proxy->m_aabbMin;
      k.hi = proxy->m_aabbMax;
      k.still = 0;
    }
    if (proxy->stage != m_stageCurrent) {
      stage_remove(proxy, m_stageRoots[proxy->stage]);
      proxy->stage = m_stageCurrent;
      stage_append(proxy, m_stageRoots[m_stageCurrent]);
    }
    kept[left++] = k;
  }
  kept.resize(left);
}

void Broadphase::pair_with(const btDbvtNode* root, const btDbvtNode* leaf) {
  if (!root) return;
  // The leaf's bounds, read once: pairing may reach any memory as far as the compiler knows.
  const btVector3 lmi = leaf->volume.Mins(), lmx = leaf->volume.Maxs();
  auto* const other = static_cast<btDbvtProxy*>(leaf->data);
  // Children go on in order and come off last first, as in Bullet's own walk.
  walk.clear();
  walk.push_back(root);
  do {
    const btDbvtNode* n = walk.back();
    walk.pop_back();
    if (n == leaf) continue;
    const btVector3& mi = n->volume.Mins();
    const btVector3& mx = n->volume.Maxs();
    // Bullet's box test, comparison for comparison.
    if (!((mi.x() <= lmx.x()) && (mx.x() >= lmi.x()) && (mi.y() <= lmx.y()) && (mx.y() >= lmi.y()) &&
          (mi.z() <= lmx.z()) && (mx.z() >= lmi.z())))
      continue;
    if (n->isinternal()) {
      walk.push_back(n->childs[0]);
      walk.push_back(n->childs[1]);
    } else {
      m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(n->data), other);
      ++m_newpairs;
    }
  } while (!walk.empty());
}

}  // namespace engine::physics_detail
