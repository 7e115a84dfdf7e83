// Keeping Bullet in step with the scene: which body each collider belongs to, shapes,
// poses set by hand, authored body values, and the poses written back after a step.
#include <algorithm>
#include <cmath>

#include "platform/object.h"
#include "platform/physics/bullet_scene.h"

namespace engine {

using namespace physics_detail;

namespace physics_detail {

Pose relative_pose(const Object& o, const Object& top) {
  Pose rel{};
  const Object* cur = &o;
  while (cur != &top && cur->parent()) {
    const Object* p = cur->parent();
    rel = Pose{scale(p->lossy_scale(), cur->local_position()), cur->local_rotation()} * rel;
    cur = p;
  }
  return rel;
}

PlaceStamp top_stamp(const Object& top) {
  PlaceStamp stamp;
  stamp.hierarchy = top.world().hierarchy_version();
  stamp.scale = top.lossy_scale();
  return stamp;
}

PlaceStamp place_stamp(const Object& o, const Object& top, PlaceStamp stamp) {
  for (const Object* cur = &o; cur && cur != &top; cur = cur->parent()) stamp.locals += cur->local_version();
  return stamp;
}

PlaceStamp place_stamp(const Object& o, const Object& top) { return place_stamp(o, top, top_stamp(top)); }

}  // namespace physics_detail

namespace {

constexpr float kMinSize = 1e-4f;

Vec3 abs_vec(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float max3(Vec3 v) { return std::max(v.x, std::max(v.y, v.z)); }

bool running_body(const RigidBody* rb) { return rb && rb->running(); }

ShapeKey key_of(const Collider& c, bool on_body) {
  ShapeKey k;
  k.kind = c.shape();
  k.size = c.size();
  k.radius = c.radius();
  k.height = c.height();
  k.direction = c.direction();
  k.data = c.shape() == ShapeKind::mesh           ? static_cast<const void*>(c.mesh().get())
           : c.shape() == ShapeKind::height_field ? static_cast<const void*>(c.height_field().get())
                                                  : nullptr;
  k.scale = c.object().lossy_scale();
  k.convex = on_body && c.shape() == ShapeKind::mesh;
  return k;
}

// The collider's own settings against those its stand-alone object was made from, as far
// as its kind of shape reads them; the scale and the kind of body it sits on are the
// caller's to compare.
bool unchanged(const Collider& c, const StillStatic& s) {
  if (c.shape() != s.kind || c.is_trigger() != s.trigger || !same_bits(c.center(), s.center) ||
      !same_bits(c.friction(), s.friction) || !same_bits(c.bounciness(), s.bounciness))
    return false;
  switch (c.shape()) {
    case ShapeKind::box:
      return same_bits(c.size(), s.size);
    case ShapeKind::sphere:
      return same_bits(c.radius(), s.radius);
    case ShapeKind::capsule:
      return same_bits(c.radius(), s.radius) && same_bits(c.height(), s.height) &&
             c.direction() == s.direction;
    case ShapeKind::mesh:
      return c.mesh().get() == s.data;
    case ShapeKind::height_field:
      return c.height_field().get() == s.data;
  }
  return false;
}

// A stand-alone collider just synced, as the next sync checks it. Written in place, field
// by field: the record is read again at once, and a copy built beside it would wait for
// its own narrow writes. Nothing else is read while it is not valid; its grouping stays.
void keep_still(StillStatic& s, const ColliderRec& r, const OwnerStamp& stamp) {
  if (!r.bound || r.owner || !r.synced_valid || !(r.owner_stamp == stamp)) {
    s.valid = false;
    return;
  }
  const Collider& c = *r.c;
  s.valid = true;
  s.stamp = stamp;
  s.c = &c;
  s.obj = r.obj;
  s.top = r.top;
  s.top_moves = r.top_moves;
  s.version = r.synced_version;
  s.kind = c.shape();
  s.trigger = c.is_trigger();
  s.direction = c.direction();
  s.center = c.center();
  s.size = c.size();
  s.radius = c.radius();
  s.height = c.height();
  s.friction = c.friction();
  s.bounciness = c.bounciness();
  s.data = r.key.data;
}

// Nothing below the group's object was set by hand since it was sorted, nor the object or
// any of its parents: none of its colliders moved.
bool still(const StillGroup& g) {
  return g.top->subtree_moves() == g.moves && g.top->pose_still_since(g.version);
}

int depth_of(const Object& o) {
  int d = 0;
  for (const Object* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

BodyRec* PhysicsSystem::Impl::find_owner(const Object& o) const {
  for (const Object* at = &o; at; at = at->parent()) {
    auto it = body_by_object.find(at);
    if (it != body_by_object.end() && running_body(it->second->rb)) return it->second;
  }
  return nullptr;
}

void PhysicsSystem::Impl::build_shape(ColliderRec& r) {
  const Collider& c = *r.c;
  const ShapeKey key = key_of(c, r.owner != nullptr);
  const Vec3 s = abs_vec(key.scale);
  // A compound may still point at the old shape until its body is rebuilt later in this sync.
  if (r.shape) retired_shapes.push_back(std::move(r.shape));
  if (r.triangles) retired_meshes.push_back(std::move(r.triangles));
  r.height_field.reset();
  r.shape_offset = {};
  r.key = key;
  switch (c.shape()) {
    case ShapeKind::box: {
      const Vec3 half = abs_vec(scale(c.size(), s)) * 0.5f;
      r.shape = std::make_unique<btBoxShape>(
          btVector3(std::max(half.x, kMinSize), std::max(half.y, kMinSize), std::max(half.z, kMinSize)));
      break;
    }
    case ShapeKind::sphere:
      r.shape = std::make_unique<btSphereShape>(std::max(std::fabs(c.radius()) * max3(s), kMinSize));
      break;
    case ShapeKind::capsule: {
      const int axis = std::clamp(c.direction(), 0, 2);
      const float along = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
      const float across = axis == 0   ? std::max(s.y, s.z)
                           : axis == 1 ? std::max(s.x, s.z)
                                       : std::max(s.x, s.y);
      const float rad = std::max(std::fabs(c.radius()) * across, kMinSize);
      const float straight = std::max(std::fabs(c.height()) * along - 2 * rad, 0.f);
      if (axis == 0) r.shape = std::make_unique<btCapsuleShapeX>(rad, straight);
      else if (axis == 1) r.shape = std::make_unique<btCapsuleShape>(rad, straight);
      else r.shape = std::make_unique<btCapsuleShapeZ>(rad, straight);
      break;
    }
    case ShapeKind::mesh: {
      if (!c.mesh() || c.mesh()->indices.size() < 3) break;
      const auto& m = *c.mesh();
      if (key.convex) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (const Vec3& v : m.vertices) hull->addPoint(bt(scale(v, key.scale)), false);
        hull->recalcLocalAabb();
        r.shape = std::move(hull);
      } else {
        r.triangles = std::make_unique<btTriangleMesh>(true, false);
        const size_t n = m.indices.size() / 3 * 3;
        for (size_t i = 0; i < n; i += 3) {
          const uint32_t a = m.indices[i], b = m.indices[i + 1], d = m.indices[i + 2];
          if (a >= m.vertices.size() || b >= m.vertices.size() || d >= m.vertices.size()) continue;
          r.triangles->addTriangle(bt(scale(m.vertices[a], key.scale)), bt(scale(m.vertices[b], key.scale)),
                                   bt(scale(m.vertices[d], key.scale)), false);
        }
        if (r.triangles->getNumTriangles() == 0) {
          r.triangles.reset();
          break;
        }
        r.shape = std::make_unique<btBvhTriangleMeshShape>(r.triangles.get(), true);
      }
      break;
    }
    case ShapeKind::height_field: {
      const auto& hf = c.height_field();
      if (!hf || hf->columns < 2 || hf->rows < 2 ||
          hf->heights.size() < static_cast<size_t>(hf->columns) * static_cast<size_t>(hf->rows))
        break;
      r.height_field = hf;
      const auto [lo, hi] = std::minmax_element(hf->heights.begin(), hf->heights.end());
      auto shape =
          std::make_unique<GroundShape>(hf->columns, hf->rows, hf->heights.data(), *lo, *hi, 1, false);
      const Vec3 cell = scale(hf->cell_size, key.scale);
      shape->setLocalScaling(bt(cell));
      // Height bounds of 16 by 16 cell patches: a ray passes over a patch it stays above
      // (or below) without testing its triangles.
      shape->buildAccelerator();
      // Bullet centres the grid on its bounds; the game's grid starts at its corner.
      r.shape_offset.p = {cell.x * static_cast<float>(hf->columns - 1) * 0.5f, cell.y * (*lo + *hi) * 0.5f,
                          cell.z * static_cast<float>(hf->rows - 1) * 0.5f};
      r.shape = std::move(shape);
      break;
    }
  }
}

void PhysicsSystem::Impl::unbind(ColliderRec& r) {
  remade();
  if (r.object && !r.owner) statics_changed = true;
  if (r.object && r.in_world) dynamics->removeCollisionObject(r.object.get());
  r.object.reset();
  r.in_world = false;
  if (r.owner && !r.trigger) r.owner->shape_dirty = true;
  r.bound = false;
}

void PhysicsSystem::Impl::bind_standalone(ColliderRec& r) {
  r.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *r.object;
  o.setCollisionShape(r.shape.get());
  int flags = r.owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  if (r.owner) o.setActivationState(DISABLE_DEACTIVATION);
  r.tag = {nullptr, &r};
  o.setUserPointer(&r.tag);
  o.setFriction(r.c->friction());
  o.setRestitution(r.c->bounciness());
  r.friction = r.c->friction();
  r.bounciness = r.c->bounciness();
  const Pose at = r.owner ? world_pose(*r.owner->obj) * r.rel : r.world;
  o.setWorldTransform(at.bt_transform());
  r.placed = at;
  r.placed_valid = true;
  placed(r);  // Bullet's first bounds lack the contact margin that updates add
  if (!r.owner) statics_changed = true;
  dynamics->addCollisionObject(&o, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  r.in_world = true;
  r.bound = true;
  if (!r.owner) rouse(r);
}

OwnerStamp PhysicsSystem::Impl::owner_stamp() const { return {bodies_version, world.hierarchy_version()}; }

void PhysicsSystem::Impl::resolve_colliders() {
  const OwnerStamp stamp = owner_stamp();
  // No collider anywhere had a setting changed since the last look: each one's settings
  // are what its Bullet object was made from.
  const uint64_t edits = Collider::edits();
  const bool settings_still = edits == collider_edits_seen;
  collider_edits_seen = edits;
  const bool grouped = groups_valid && settings_still && groups_stamp == stamp &&
                       groups_size == colliders.size() && groups_next_id == next_id;
  // Nothing anywhere set by hand either: every collider is as the last look found it, and
  // the lists it made stand.
  const uint64_t moved_so_far = world.object_moves();
  const bool untouched = grouped && moved_so_far == object_moves_seen;
  object_moves_seen = moved_so_far;
  if (untouched) return;
  for (auto& b : bodies) b->wanted.clear();
  to_place.clear();
  auto resolve = [&](size_t i) {
    // A stand-alone collider whose object, owner and settings are as at the last sync
    // stays where Bullet has it: most of a mission stands still. Nothing below its root
    // moved: then the object did not either, and it need not be looked at.
    StillStatic& quick = still_statics[i];
    if (quick.valid && quick.stamp == stamp) {
      const unsigned moves = quick.top->subtree_moves();
      if ((moves == quick.top_moves || quick.obj->transform_version() == quick.version) &&
          (settings_still || unchanged(*quick.c, quick))) {
        quick.top_moves = moves;
        return;
      }
    }
    quick.valid = false;
    ColliderRec& r = *colliders[i];
    if (!r.alive()) return;
    const Collider& c = *r.c;
    const Object& o = *r.obj;
    const bool same_owner = r.synced_valid && r.owner_stamp == stamp;
    // A solid part of a body, its settings and its place on the body as at the last sync:
    // what the body's step moved it by is the body's own business.
    if (r.on_body_still && settings_still && same_owner && place_stamp(o, *r.owner->obj) == r.on_body) {
      r.owner->wanted.push_back(&r);
      return;
    }
    r.on_body_still = false;
    const unsigned version = o.transform_version();
    const bool placed_as_before = same_owner && version == r.synced_version && c.center() == r.synced_center;
    BodyRec* owner = same_owner ? r.owner : find_owner(o);
    const bool trigger = c.is_trigger();
    const ShapeKey key = key_of(c, owner != nullptr);
    const bool rebuild = !r.shape || !(key == r.key);
    if (r.bound && (owner != r.owner || trigger != r.trigger || rebuild)) unbind(r);
    r.owner = owner;
    r.trigger = trigger;
    if (rebuild) build_shape(r);
    if (!r.shape) return;
    // Below a body the object's version moves with every step of the body; its place on
    // the body changes only with the local values in between.
    const PlaceStamp on_body = owner ? place_stamp(o, *owner->obj) : PlaceStamp{};
    if (owner ? rebuild || !same_owner || !(on_body == r.on_body) || !(c.center() == r.synced_center)
              : rebuild || !placed_as_before) {
      const Pose local = Pose{scale(c.center(), o.lossy_scale()), Quat{}} * r.shape_offset;
      if (owner) r.rel = relative_pose(o, *owner->obj) * local;
      else r.world = world_pose(o) * local;
      r.on_body = on_body;
      r.synced_version = version;
      r.top = o.root();
      r.top_moves = r.top->subtree_moves();
      r.owner_stamp = stamp;
      r.synced_center = c.center();
      r.synced_valid = true;
    }
    if (owner && !trigger) {
      owner->wanted.push_back(&r);
      r.bound = true;
      r.on_body_still = true;
      return;
    }
    if (!r.bound) {
      bind_standalone(r);
    } else if (r.friction != c.friction() || r.bounciness != c.bounciness()) {
      r.object->setFriction(c.friction());
      r.object->setRestitution(c.bounciness());
      r.friction = c.friction();
      r.bounciness = c.bounciness();
    }
    to_place.push_back(&r);
    if (!owner) keep_still(quick, r, stamp);
  };
  if (!grouped) {
    for (size_t i = 0; i < colliders.size(); ++i) resolve(i);
    sort_still_groups(stamp);
    return;
  }
  // The still colliders below an object under which nothing moved, and above which nothing
  // moved itself, would each be passed over as above: only the others are looked at, in
  // their order.
  to_visit.assign(restless.begin(), restless.end());
  bool group_moved = false;
  for (StillGroup& g : still_groups) {
    g.stirred = !still(g);
    if (!g.stirred) continue;
    to_visit.insert(to_visit.end(), g.members.begin(), g.members.end());
    group_moved = true;
  }
  if (group_moved) std::sort(to_visit.begin(), to_visit.end());
  for (const uint32_t i : to_visit) resolve(i);
  // Sorted again when a collider came to rest or stopped resting, or when a group was not
  // still: its colliders are then grouped one object further down, so that what moves
  // about in a scene ends up in groups of its own.
  bool regroup = false;
  for (const uint32_t i : restless) regroup = regroup || still_statics[i].valid;
  for (StillGroup& g : still_groups) {
    if (!g.stirred) continue;
    for (const uint32_t i : g.members) {
      StillStatic& q = still_statics[i];
      if (!q.valid || q.obj == g.top) {
        regroup = regroup || !q.valid;
        continue;
      }
      q.group_depth = g.depth + 1;
      regroup = true;
    }
    g.moves = g.top->subtree_moves();
    g.version = g.top->transform_version();
  }
  if (regroup) sort_still_groups(stamp);
}

void PhysicsSystem::Impl::sort_still_groups(const OwnerStamp& stamp) {
  restless.clear();
  for (StillGroup& g : still_groups) g.members.clear();
  group_of_top.clear();
  uint32_t used = 0;
  std::vector<const Object*>& path = group_path;
  for (size_t i = 0; i < still_statics.size(); ++i) {
    const StillStatic& q = still_statics[i];
    const auto index = static_cast<uint32_t>(i);
    if (!q.valid || !(q.stamp == stamp)) {
      restless.push_back(index);
      continue;
    }
    // The collider's object and its parents, up to the root.
    path.clear();
    for (const Object* at = q.obj; at; at = at->parent()) path.push_back(at);
    const int depth = std::min(q.group_depth, static_cast<int>(path.size()) - 1);
    const Object* top = path[path.size() - 1 - static_cast<size_t>(depth)];
    const auto [at, fresh] = group_of_top.try_emplace(top, used);
    if (fresh) {
      if (used == still_groups.size()) still_groups.emplace_back();
      StillGroup& g = still_groups[used++];
      g.top = top;
      g.depth = depth;
      g.moves = top->subtree_moves();
      g.version = top->transform_version();
    }
    still_groups[at->second].members.push_back(index);
  }
  still_groups.resize(used);
  groups_valid = true;
  groups_stamp = stamp;
  groups_size = colliders.size();
  groups_next_id = next_id;
}

void PhysicsSystem::Impl::place_standalone(ColliderRec& r) {
  if (!r.object || !r.in_world) return;
  const Pose at = r.owner ? world_pose(*r.owner->obj) * r.rel : r.world;
  if (r.placed_valid && at == r.placed) return;
  // What rested on a solid static object where it was, or is met by it where it now is,
  // moves. A trigger pushes nothing: it only looks at what it meets while it moves.
  const bool solid_static = !r.owner && !r.trigger;
  if (solid_static) {
    if (const btBroadphaseProxy* proxy = r.object->getBroadphaseHandle())
      moved_statics.push_back({proxy->m_aabbMin, proxy->m_aabbMax});
    else statics_changed = true;
  }
  r.placed = at;
  r.placed_valid = true;
  r.object->setWorldTransform(at.bt_transform());
  placed(r);
  if (solid_static) {
    btVector3 lo, hi;
    r.shape->getAabb(r.object->getWorldTransform(), lo, hi);
    moved_statics.push_back({lo, hi});
  }
  if (!r.owner) rouse(r);
}

void PhysicsSystem::Impl::rouse(ColliderRec& r) {
  if (r.roused) return;
  r.roused = true;
  r.object->setActivationState(ACTIVE_TAG);
  roused.push_back(&r);
}

void PhysicsSystem::Impl::settle_statics() {
  for (ColliderRec* r : roused) {
    r->roused = false;
    if (r->object) r->object->setActivationState(ISLAND_SLEEPING);
  }
  roused.clear();
}

void PhysicsSystem::Impl::placed(ColliderRec& r) {
  moved(r.object.get());
  if (r.aabb_stale) return;
  r.aabb_stale = true;
  stale_aabbs.push_back(&r);
}

void PhysicsSystem::Impl::update_mass(BodyRec& b) {
  btRigidBody& body = *b.body;
  if (b.kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
    // Bullet marks a massless body static; a kinematic one must stay awake and moving.
    body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    btVector3 inertia(0, 0, 0);
    if (!b.solids.empty()) b.compound->calculateLocalInertia(b.mass, inertia);
    else inertia = btVector3(1, 1, 1) * (0.1f * b.mass);
    body.setMassProps(b.mass, inertia);
    b.inertia = vec(inertia);
  }
  body.updateInertiaTensor();
}

void PhysicsSystem::Impl::readd(BodyRec& b) {
  remade();
  b.aabb_stale = true;
  if (b.in_world) dynamics->removeRigidBody(b.body.get());
  dynamics->addRigidBody(b.body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  b.in_world = true;
  // A kinematic body follows its object at every step; a dynamic one may sleep.
  b.body->forceActivationState(b.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  b.body->setDeactivationTime(0);
  b.body->setGravity(b.gravity && !b.kinematic ? bt(sys.gravity()) : btVector3(0, 0, 0));
}

void PhysicsSystem::Impl::wake(BodyRec& b) {
  if (!b.body || b.kinematic) return;
  const bool was_asleep = !b.body->isActive();
  b.body->activate(true);
  if (!was_asleep) return;
  // Bodies held together by a joint sleep and wake as one, before their wheels are run.
  for (auto& j : joints) {
    if (!j->constraint) continue;
    if (j->a == &b && j->b) wake(*j->b);
    if (j->b == &b && j->a) wake(*j->a);
  }
}

void PhysicsSystem::Impl::wake_all() {
  for (auto& b : bodies)
    if (b->alive()) wake(*b);
}

void PhysicsSystem::Impl::wake_near(const std::vector<Box>& boxes) {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.alive() || !b.body || b.kinematic) continue;
    const btBroadphaseProxy* proxy = b.body->getBroadphaseHandle();
    if (!proxy) {
      wake(b);
      continue;
    }
    // The body's bounds, and its wheels' rays down to the ground they stand on.
    btVector3 lo = proxy->m_aabbMin, hi = proxy->m_aabbMax;
    for (const WheelRec* w : b.wheels) {
      if (!w->ray_valid) {
        lo.setValue(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
        hi = -lo;
        break;
      }
      lo.setMin(w->from);
      lo.setMin(w->to);
      hi.setMax(w->from);
      hi.setMax(w->to);
    }
    const btVector3 slack(kWakeSlack, kWakeSlack, kWakeSlack);
    lo -= slack;
    hi += slack;
    for (const Box& box : boxes)
      if (TestAabbAgainstAabb2(lo, hi, box.lo, box.hi)) {
        wake(b);
        break;
      }
  }
}

void PhysicsSystem::Impl::rebuild_compound(BodyRec& b) {
  remade();
  b.aabb_stale = true;
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.wanted.size()));
  const Pose to_com = b.com_pose().inverse();
  float friction = 0.6f, bounciness = 0;
  for (ColliderRec* r : b.wanted) {
    compound->addChildShape((to_com * r->rel).bt_transform(), r->shape.get());
    r->child_rel = r->rel;
  }
  if (!b.wanted.empty()) {
    friction = b.wanted.front()->c->friction();
    bounciness = b.wanted.front()->c->bounciness();
  }
  const bool was_in_world = b.in_world;
  if (was_in_world) {
    dynamics->removeRigidBody(b.body.get());
    b.in_world = false;
  }
  b.body->setCollisionShape(b.wanted.empty() ? static_cast<btCollisionShape*>(&b.empty) : compound.get());
  b.compound = std::move(compound);
  b.solids = b.wanted;
  b.body->setFriction(friction);
  b.body->setRestitution(bounciness);
  update_mass(b);
  if (b.ccd) {
    btVector3 lo, hi;
    b.body->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 ext = (hi - lo) * 0.5f;
    const float r = std::max(std::min(ext.x(), std::min(ext.y(), ext.z())), 0.01f);
    b.body->setCcdMotionThreshold(r);
    b.body->setCcdSweptSphereRadius(r * 0.8f);
  }
  if (was_in_world) readd(b);
  b.shape_dirty = false;
}

void PhysicsSystem::Impl::sync_body(BodyRec& b, double dt, bool stepping) {
  RigidBody& rb = *b.rb;
  const Object& o = *b.obj;
  b.depth = depth_of(o);
  b.cap = std::max(rb.max_angular_velocity, 0.f);
  const float mass = std::max(rb.mass, 1e-6f);
  if (!b.body) {
    b.kinematic = rb.is_kinematic;
    b.mass = mass;
    b.com = rb.center_of_mass;
    b.gravity = rb.use_gravity;
    btRigidBody::btRigidBodyConstructionInfo info(b.kinematic ? 0.f : b.mass, nullptr, &b.empty);
    b.body = std::make_unique<btRigidBody>(info);
    b.tag = {&b, nullptr};
    b.body->setUserPointer(&b.tag);
    b.body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    if (b.kinematic)
      b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    b.shape_dirty = true;
  }
  bool readd_needed = false;
  if (rb.is_kinematic != b.kinematic) {
    b.kinematic = rb.is_kinematic;
    int flags = b.body->getCollisionFlags();
    flags = b.kinematic ? (flags | btCollisionObject::CF_KINEMATIC_OBJECT)
                        : (flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    b.body->setCollisionFlags(flags);
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    if (b.kinematic) {
      // A frozen body starts again from rest.
      rb.velocity = rb.angular_velocity = Vec3{};
      b.written_v = b.written_w = Vec3{};
    }
    update_mass(b);
    readd_needed = true;
  }
  if (rb.center_of_mass != b.com) {
    b.com = rb.center_of_mass;
    b.shape_dirty = true;
    b.synced_valid = false;  // the Bullet frame moved: place it again below
  }
  if (rb.continuous_collision != b.ccd) {
    b.ccd = rb.continuous_collision;
    b.shape_dirty = true;
    if (!b.ccd) {
      b.body->setCcdMotionThreshold(0);
      b.body->setCcdSweptSphereRadius(0);
    }
  }
  if (b.shape_dirty || b.wanted != b.solids) {
    rebuild_compound(b);
    wake(b);
  } else {
    for (size_t i = 0; i < b.solids.size(); ++i) {
      ColliderRec& r = *b.solids[i];
      if (r.rel == r.child_rel) continue;
      moved(b.body.get());
      b.aabb_stale = true;
      b.compound->updateChildTransform(static_cast<int>(i), (b.com_pose().inverse() * r.rel).bt_transform(),
                                       true);
      r.child_rel = r.rel;
      wake(b);
    }
  }
  if (!b.kinematic && mass != b.mass) {
    b.mass = mass;
    update_mass(b);
    wake(b);
  }
  if (rb.use_gravity != b.gravity) {
    b.gravity = rb.use_gravity;
    readd_needed = true;
  }
  if (dt != b.damping_dt || rb.drag != b.drag || rb.angular_drag != b.angular_drag) {
    // Per step the velocity keeps 1 - drag * dt of itself; Bullet wants a per-second rate.
    auto rate = [dt](float drag) {
      const double keep = std::clamp(1.0 - static_cast<double>(std::max(drag, 0.f)) * dt, 0.0, 1.0);
      return static_cast<btScalar>(dt > 0 ? 1.0 - std::pow(keep, 1.0 / dt) : 0.0);
    };
    b.body->setDamping(rate(rb.drag), rate(rb.angular_drag));
    b.drag = rb.drag;
    b.angular_drag = rb.angular_drag;
    b.damping_dt = dt;
  }

  // Poses set by hand, and kinematic bodies following their objects.
  const Pose now = world_pose(o);
  if (!b.synced_valid || !(now == b.synced)) {
    const btTransform t = (now * b.com_pose()).bt_transform();
    if (b.kinematic && b.synced_valid) {
      b.body->setWorldTransform(t);  // Bullet derives the kinematic velocity from the move
    } else {
      b.body->setCenterOfMassTransform(t);
      b.body->setInterpolationWorldTransform(t);
    }
    b.synced = now;
    b.synced_valid = true;
    b.aabb_stale = true;
    moved(b.body.get());
    wake(b);
  }

  if (!b.kinematic) {
    if (rb.velocity != b.written_v) {
      b.body->setLinearVelocity(bt(rb.velocity));
      b.written_v = rb.velocity;
      wake(b);
    }
    if (rb.angular_velocity != b.written_w) {
      b.body->setAngularVelocity(bt(rb.angular_velocity));
      b.written_w = rb.angular_velocity;
      wake(b);
    }
  }
  if (stepping && rb.pending_.any) {
    const RigidBody::Pending p = rb.pending_;
    rb.pending_ = {};
    // A push of nothing (a steering torque of zero at every step) leaves a sleeper lying.
    const Vec3 none{};
    const bool pushed = p.force != none || p.acceleration != none || p.impulse != none ||
                        p.velocity_change != none || p.torque != none || p.angular_acceleration != none ||
                        p.angular_impulse != none || p.angular_velocity_change != none;
    if (!b.kinematic && (pushed || b.body->isActive())) {
      if (pushed) wake(b);
      btRigidBody& body = *b.body;
      body.applyCentralForce(bt(p.force + p.acceleration * b.mass));
      body.setLinearVelocity(body.getLinearVelocity() + bt(p.impulse / b.mass + p.velocity_change));
      // Torque as acceleration: scale by the inertia about each body axis.
      const btMatrix3x3& basis = body.getWorldTransform().getBasis();
      const btVector3 alpha_local = basis.transpose() * bt(p.angular_acceleration);
      const btVector3 inv = body.getInvInertiaDiagLocal();
      auto inertia_of = [](btScalar i) { return i > 0 ? 1 / i : btScalar(0); };
      const btVector3 tau_local(alpha_local.x() * inertia_of(inv.x()), alpha_local.y() * inertia_of(inv.y()),
                                alpha_local.z() * inertia_of(inv.z()));
      body.applyTorque(bt(p.torque) + basis * tau_local);
      body.applyTorqueImpulse(bt(p.angular_impulse));
      body.setAngularVelocity(body.getAngularVelocity() + bt(p.angular_velocity_change));
    }
  } else if (stepping) {
    rb.pending_ = {};
  }
  if (!b.in_world || readd_needed) readd(b);
}

void PhysicsSystem::Impl::sync(double dt, bool stepping) {
  if (vec(dynamics->getGravity()) != sys.gravity()) {
    wake_all();  // Bullet gives the new gravity to the bodies awake
    dynamics->setGravity(bt(sys.gravity()));
  }
  resolve_colliders();
  for (auto& b : bodies)
    if (b->alive()) sync_body(*b, dt, stepping);
  sync_joints();
  // Stand-alone objects last, as they ride on bodies just placed.
  for (ColliderRec* r : to_place) place_standalone(*r);
  if (statics_changed) wake_all();
  else if (!moved_statics.empty()) wake_near(moved_statics);
  statics_changed = false;
  moved_statics.clear();
  retired_shapes.clear();
  retired_meshes.clear();
}

void PhysicsSystem::Impl::write_back() {
  std::vector<BodyRec*>& order = write_order;
  order.clear();
  for (auto& b : bodies)
    if (b->alive() && b->in_world) order.push_back(b.get());
  // Parents before children, so that a child's world pose is set against its parent's new
  // one; bodies at one depth keep their order. An insertion sort: a scene has few bodies,
  // and it needs no buffer at every step.
  for (size_t i = 1; i < order.size(); ++i)
    for (size_t j = i; j > 0 && order[j - 1]->depth > order[j]->depth; --j) std::swap(order[j - 1], order[j]);
  for (BodyRec* b : order) {
    if (b->kinematic) continue;
    const Pose com_world = Pose::of(b->body->getWorldTransform());
    const Pose pose = com_world * b->com_pose().inverse();
    // A body the step left where it was (asleep, or held) leaves its object alone, and so
    // everything below it keeps its world pose.
    if (!b->written_valid || !(pose == b->written)) {
      moved(b->body.get());
      b->obj->set_position(pose.p);
      b->obj->set_rotation(pose.q);
      b->written = pose;
      b->written_valid = true;
    }
    b->rb->velocity = b->written_v = vec(b->body->getLinearVelocity());
    b->rb->angular_velocity = b->written_w = vec(b->body->getAngularVelocity());
  }
  for (BodyRec* b : order) b->synced = world_pose(*b->obj);
}

}  // namespace engine
