// Ray casts and sphere overlaps for the game's aiming, explosions and pick-ups.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "platform/physics/bullet_scene.h"

namespace engine {

using namespace physics_detail;

namespace {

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

PhysicsSystem::Impl::SyncStamp PhysicsSystem::Impl::sync_stamp() const {
  return {world.object_moves(), world.hierarchy_version(), Collider::edits(), attachments, sys.gravity()};
}

void PhysicsSystem::Impl::sync_for_query() {
  // Queries see the scene as it is now, hand-moved objects and new colliders included.
  if (!synced || !(*synced == sync_stamp())) {
    sync(last_dt, false);
    synced = sync_stamp();
  }
  dynamics->update_placed_aabbs();
}

bool PhysicsSystem::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, uint32_t layer_mask,
                            QueryTriggers triggers) {
  return raycast(origin, direction, hit, std::numeric_limits<float>::infinity(), layer_mask, triggers);
}

void PhysicsSystem::Impl::moved(btCollisionObject* o) {
  ++scene_version;
  // A long run of changes with no ray cast in between says little: past a point only the
  // latest are kept, and older rays are cast again in full.
  constexpr size_t kMostChanges = 512;
  if (changes.size() >= kMostChanges) {
    const size_t drop = kMostChanges / 2;
    changes_from = changes[drop - 1].version;
    changes.erase(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  changes.push_back({scene_version, o});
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
    const bool same_ray = memo.valid && memo.layers == layers && same_bits(memo.origin, origin) &&
                          same_bits(memo.direction, direction) &&
                          same_bits(memo.max_distance, max_distance) && memo.mask == layer_mask &&
                          memo.triggers == triggers;
    // The same ray through a scene where only a few objects moved: only those are met again.
    if (same_ray && (memo.scene == im.scene_version || im.recast_moved(origin, dir, memo))) {
      if (memo.hit) hit = memo.result;
      return memo.hit;
    }
    if (same_ray) {  // cast again in full, in the place of its old answer
      slot = &memo;
      break;
    }
    const bool current = memo.valid && memo.scene == im.scene_version && memo.layers == layers;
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
  memo.hit = im.cast_ray(origin, dir, max_distance, layer_mask, triggers, memo.result, memo.trace);
  if (memo.hit) hit = memo.result;
  return memo.hit;
}

namespace {

// A long ray mostly meets something near its start (an aim meets the ground or an enemy),
// and a ray over a height field costs as much as the ground it crosses: it is cast a
// stretch at a time, each four times the last, and stops at the first stretch that meets
// something, which is then the closest. Stretches overlap a little, so that nothing that
// begins just at the end of one is missed by both.
constexpr float kFirstStretch = 128, kOverlap = 0.05f;

template <class Visit>
void for_each_stretch(float length, Visit&& visit) {
  float start = 0, stretch = kFirstStretch;
  for (int k = 0;; ++k) {
    const float end = std::min(length, start + stretch);
    if (visit(k, start, end) || end >= length) return;
    start = end - kOverlap;
    stretch *= 4;
  }
}

// Where stretch `stretch` of a ray of this length lies; the last one there is, if the ray
// is shorter.
int stretch_bounds(float length, int stretch, float& start, float& end) {
  int last = -1;
  for_each_stretch(length, [&](int k, float a, float b) {
    start = a;
    end = b;
    last = k;
    return k == stretch;
  });
  return last;
}

// The stretch that met something, as the game sees it.
bool finish(Vec3 origin, Vec3 dir, const RayTrace& t, RaycastHit& hit) {
  if (t.stretch < 0) return false;
  if (!t.collider || !t.collider->alive()) return false;
  float start = 0, end = 0;
  stretch_bounds(t.length, t.stretch, start, end);
  hit.collider = Ref<Collider>(t.collider->c);
  hit.distance = start + t.fraction * (end - start);
  hit.point = origin + dir * hit.distance;
  hit.normal = vec(t.normal.normalized());
  return true;
}

// What the ray met in stretch k, kept in the trace.
void take_hit(RayTrace& trace, int k, const RayHitCallback& ray) {
  trace.stretch = k;
  trace.fraction = ray.m_closestHitFraction;
  trace.object = ray.m_collisionObject;
  trace.collider = ray.collider;
  trace.normal = ray.normal;
}

RayHitCallback ray_callback(uint32_t layer_mask, QueryTriggers triggers) {
  RayHitCallback ray;
  ray.hit_triggers = triggers == QueryTriggers::collide;
  ray.mask = layer_mask;
  return ray;
}

}  // namespace

float PhysicsSystem::Impl::ray_length(Vec3 origin, float max_distance) {
  // Nothing lies beyond the far corner of everything in the world, so the ray ends there.
  btVector3 lo, hi;
  broadphase.getBroadphaseAabb(lo, hi);
  // The farthest corner's distance, by the squares: the root of the largest is the largest root.
  float reach_sq = 0;
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner{(i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z()};
    reach_sq = std::max(reach_sq, (origin - corner).length_sq());
  }
  float reach = std::sqrt(reach_sq);
  constexpr float kFarthest = 1e5f;
  if (!std::isfinite(reach) || reach > kFarthest) reach = kFarthest;
  return std::min(max_distance, reach + 1.f);
}

bool PhysicsSystem::Impl::recast_moved(Vec3 origin, Vec3 dir, RayMemo& memo) {
  // What moved since the ray was cast; a change of make-up, or the object it met among
  // them, and it is cast again in full.
  constexpr size_t kMostMoved = 48;
  std::array<btCollisionObject*, kMostMoved> moved_objects{};
  size_t count = 0;
  const bool known = each_moved_since(memo.scene, [&](btCollisionObject* o) {
    if (o == memo.trace.object || !o->getBroadphaseHandle()) return false;
    if (std::find(moved_objects.begin(), moved_objects.begin() + static_cast<std::ptrdiff_t>(count), o) !=
        moved_objects.begin() + static_cast<std::ptrdiff_t>(count))
      return true;
    if (count == kMostMoved) return false;
    moved_objects[count++] = o;
    return true;
  });
  if (!known) return false;
  // The world's bounds end the ray, and they change as things move at its edges: the
  // answer stands while the stretches up to the one that met something are as before.
  const float length = ray_length(origin, memo.max_distance);
  if (!same_bits(length, memo.trace.length)) {
    if (memo.trace.stretch < 0) return false;
    float a0 = 0, b0 = 0, a1 = 0, b1 = 0;
    const int k0 = stretch_bounds(memo.trace.length, memo.trace.stretch, a0, b0);
    const int k1 = stretch_bounds(length, memo.trace.stretch, a1, b1);
    if (k0 != memo.trace.stretch || k1 != k0 || !same_bits(a0, a1) || !same_bits(b0, b1)) return false;
  }
  // The objects that did not move met nothing before the stretch of the last answer, and
  // nothing closer within it: only the moved ones can come before it.
  RayTrace trace = memo.trace;
  trace.length = length;
  const RayTrace before = memo.trace;
  for_each_stretch(length, [&](int k, float start, float end) {
    if (before.stretch >= 0 && k > before.stretch) return true;
    RayHitCallback ray = ray_callback(memo.mask, memo.triggers);
    if (k == before.stretch) {
      ray.m_closestHitFraction = before.fraction;
      ray.m_collisionObject = before.object;
      ray.collider = before.collider;
      ray.normal = before.normal;
    }
    const btVector3 from = bt(origin + dir * start), to = bt(origin + dir * end);
    for (size_t i = 0; i < count; ++i) {
      if (ray.m_closestHitFraction == 0) break;
      ray_test_object(from, to, *moved_objects[i], ray);
    }
    if (!ray.hasHit()) return false;
    take_hit(trace, k, ray);
    return true;
  });
  memo.trace = trace;
  memo.scene = scene_version;
  memo.hit = finish(origin, dir, trace, memo.result);
  return true;
}

bool PhysicsSystem::Impl::cast_ray(Vec3 origin, Vec3 dir, float max_distance, uint32_t layer_mask,
                                   QueryTriggers triggers, RaycastHit& hit, RayTrace& trace) {
  trace = RayTrace{};
  trace.length = ray_length(origin, max_distance);
  for_each_stretch(trace.length, [&](int k, float start, float end) {
    RayHitCallback ray = ray_callback(layer_mask, triggers);
    dynamics->closest_ray(bt(origin + dir * start), bt(origin + dir * end), ray);
    if (!ray.hasHit()) return false;
    take_hit(trace, k, ray);
    return true;
  });
  return finish(origin, dir, trace, hit);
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
