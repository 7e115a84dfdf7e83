// Ray casts and sphere overlaps for the game's aiming, explosions and pick-ups.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/physics/bullet_scene.h"

namespace engine {

using namespace physics_detail;

namespace {

template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Contacts from the narrow phase closer than this count as touching the sphere.
constexpr float kOverlapSlack = 1e-4f;

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* probe = nullptr;
  uint32_t mask = kAllLayers;
  bool hit_triggers = false;
  std::vector<ColliderRec*> found;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!o->getUserPointer()) return false;
    return hit_triggers || o->hasContactResponse();
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > kOverlapSlack) return 0;
    const bool first_is_probe = w0->getCollisionObject() == probe;
    const btCollisionObject* other = first_is_probe ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderRec* c = collider_of(other, first_is_probe ? index1 : index0);
    if (!c || !(mask & layer_bit(c->obj->layer())) || (!hit_triggers && c->trigger)) return 0;
    found.push_back(c);
    return 0;
  }
};

}  // namespace

void PhysicsSystem::Impl::sync_for_query() {
  // Queries see the scene as it is now, hand-moved objects and new colliders included.
  sync(last_dt, false);
  dynamics->update_placed_aabbs();
}

bool PhysicsSystem::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, uint32_t layer_mask,
                            QueryTriggers triggers) {
  return raycast(origin, direction, hit, std::numeric_limits<float>::infinity(), layer_mask, triggers);
}

bool PhysicsSystem::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float max_distance,
                            uint32_t layer_mask, QueryTriggers triggers) {
  Impl& im = *impl_;
  const Vec3 dir = direction.normalized();
  if (dir == Vec3{} || !(max_distance > 0) || !std::isfinite(origin.x) || !std::isfinite(origin.y) ||
      !std::isfinite(origin.z))
    return false;
  im.sync_for_query();
  const uint64_t layers = im.world.layer_version();
  Impl::RayMemo* slot = nullptr;
  for (Impl::RayMemo& memo : im.ray_memos) {
    const bool current = memo.valid && memo.scene == im.scene_version && memo.layers == layers;
    if (current && same_bits(memo.origin, origin) && same_bits(memo.direction, direction) &&
        same_bits(memo.max_distance, max_distance) && memo.mask == layer_mask && memo.triggers == triggers) {
      if (memo.hit) hit = memo.result;
      return memo.hit;
    }
    if (!current && !slot) slot = &memo;  // an answer about a scene gone by is free to take
  }
  if (!slot) {
    slot = &im.ray_memos[im.next_memo];
    im.next_memo = (im.next_memo + 1) % im.ray_memos.size();
  }
  Impl::RayMemo& memo = *slot;
  memo.valid = true;
  memo.scene = im.scene_version;
  memo.layers = layers;
  memo.origin = origin;
  memo.direction = direction;
  memo.max_distance = max_distance;
  memo.mask = layer_mask;
  memo.triggers = triggers;
  memo.hit = im.cast_ray(origin, dir, max_distance, layer_mask, triggers, memo.result);
  if (memo.hit) hit = memo.result;
  return memo.hit;
}

bool PhysicsSystem::Impl::cast_ray(Vec3 origin, Vec3 dir, float max_distance, uint32_t layer_mask,
                                   QueryTriggers triggers, RaycastHit& hit) {
  Impl& im = *this;
  // Nothing lies beyond the far corner of everything in the world, so the ray ends there.
  btVector3 lo, hi;
  im.broadphase.getBroadphaseAabb(lo, hi);
  float reach = 0;
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner{(i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z()};
    reach = std::max(reach, distance(origin, corner));
  }
  constexpr float kFarthest = 1e5f;
  if (!std::isfinite(reach) || reach > kFarthest) reach = kFarthest;
  const float length = std::min(max_distance, reach + 1.f);
  // A long ray mostly meets something near its start (an aim meets the ground or an
  // enemy), and a ray over a height field costs as much as the ground it crosses: cast it
  // a stretch at a time, each four times the last, and stop at the first stretch that
  // meets something, which is then the closest. Stretches overlap a little, so that
  // nothing that begins just at the end of one is missed by both.
  constexpr float kFirstStretch = 64, kOverlap = 0.05f;
  float start = 0, stretch = kFirstStretch;
  for (;;) {
    const float end = std::min(length, start + stretch);
    RayHitCallback ray;
    ray.hit_triggers = triggers == QueryTriggers::collide;
    ray.mask = layer_mask;
    im.dynamics->rayTest(bt(origin + dir * start), bt(origin + dir * end), ray);
    if (ray.hasHit()) {
      if (!ray.collider || !ray.collider->alive()) return false;
      hit.collider = Ref<Collider>(ray.collider->c);
      hit.distance = start + ray.m_closestHitFraction * (end - start);
      hit.point = origin + dir * hit.distance;
      hit.normal = vec(ray.normal.normalized());
      return true;
    }
    if (end >= length) return false;
    start = end - kOverlap;
    stretch *= 4;
  }
}

std::vector<Collider*> PhysicsSystem::overlap_sphere(Vec3 centre, float radius, uint32_t layer_mask,
                                                     QueryTriggers triggers) {
  Impl& im = *impl_;
  std::vector<Collider*> out;
  if (!(radius >= 0) || !std::isfinite(radius)) return out;
  im.sync_for_query();
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(centre)));
  OverlapCallback cb;
  cb.probe = &probe;
  cb.mask = layer_mask;
  cb.hit_triggers = triggers == QueryTriggers::collide;
  im.dynamics->contactTest(&probe, cb);
  std::sort(cb.found.begin(), cb.found.end(),
            [](const ColliderRec* a, const ColliderRec* b) { return a->id < b->id; });
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  for (ColliderRec* c : cb.found)
    if (c->alive() && c->c->running()) out.push_back(c->c);
  return out;
}

}  // namespace engine
