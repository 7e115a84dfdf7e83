// The physics system: the order of one fixed step, and the bookkeeping of the
// components that join and leave the simulation.
#include "platform/physics/physics_system.h"

#include <algorithm>

#include "platform/physics/bullet_scene.h"

namespace engine {

using namespace physics_detail;

namespace physics_detail {

// A body's tag names it directly; a collider with its own object leads to its owner, which is null
// when it is static.
BodyRec* owner_of(const btCollisionObject* o) {
  const auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
  if (!tag) return nullptr;
  return tag->body ? tag->body : tag->collider ? tag->collider->owner : nullptr;
}

// Finds which collider a contact point belongs to. A body with one solid ignores the index; with
// three solids, index 2 gives the third, while -1 or 3 gives null. This relies on solids having
// the same order as the compound's children.
ColliderRec* collider_of(const btCollisionObject* o, int child_index) {
  const auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
  if (!tag) return nullptr;
  if (tag->collider) return tag->collider;
  if (!tag->body) return nullptr;
  const auto& solids = tag->body->solids;
  if (solids.size() == 1) return solids.front();
  if (child_index >= 0 && static_cast<size_t>(child_index) < solids.size())
    return solids[static_cast<size_t>(child_index)];
  return nullptr;
}

btCollisionAlgorithm* TriggerSphereBox::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                 const btCollisionObjectWrapper* a,
                                                                 const btCollisionObjectWrapper* b) {
  // An object without contact response is a trigger; one on either side is enough to choose the
  // exact test.
  const bool trigger =
      !a->getCollisionObject()->hasContactResponse() || !b->getCollisionObject()->hasContactResponse();
  return trigger ? exact.CreateCollisionAlgorithm(ci, a, b) : general->CreateCollisionAlgorithm(ci, a, b);
}

namespace {
bool shapeless_body(const btCollisionObject* o) {
  const auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
  return tag && tag->body && tag->body->solids.empty();
}
}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
  const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
  const BodyRec* ba = owner_of(oa);
  const BodyRec* bb = owner_of(ob);
  if (!ba && !bb) return false;
  if (ba == bb) return false;
  // A body of trigger volumes alone (a shell in flight) has no shape of its own: only its
  // volumes meet anything. Its own pairs would only join it to the islands of the bodies
  // it passes, and wake them.
  if (shapeless_body(oa) || shapeless_body(ob)) return false;
  // Solid shapes of which neither side moves by itself (static or kinematic) have nothing
  // to solve and no contact to tell: a kinematic body driving through the scenery costs
  // no narrow phase. A body that turns kinematic or dynamic re-enters the world, and its
  // pairs are looked at again.
  const bool moves = (ba && ba->dynamic()) || (bb && bb->dynamic());
  return moves || !oa->hasContactResponse() || !ob->hasContactResponse();
}

// Limits spin before the base class turns the bodies by it, so the base call has to stay last.
void DynamicsWorld::integrateTransforms(btScalar dt) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    const auto* tag = static_cast<const ObjectTag*>(body->getUserPointer());
    if (!tag || !tag->body) continue;
    const btVector3 w = body->getAngularVelocity();
    const btScalar len = w.length();
    // Scaling the whole vector keeps the turning axis: with a cap of 7, a spin of length 14 is
    // halved. The test for len > 0 guards the division.
    if (len > tag->body->cap && len > 0) body->setAngularVelocity(w * (tag->body->cap / len));
  }
  btDiscreteDynamicsWorld::integrateTransforms(dt);
}

void DynamicsWorld::saveKinematicState(btScalar dt) {
  // Every rigid body in the world is one of these (the colliders placed on their own are
  // plain collision objects), and none has a motion state.
  for (const auto& b : *bodies) {
    btRigidBody* body = b->body.get();
    if (body && b->in_world && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
      body->saveKinematicState(dt);
  }
}

void DynamicsWorld::updateAabbs() {
  // A sleeping body lies where its bounds were last worked out.
  for (const auto& b : *bodies)
    if (b->body && b->in_world && (b->body->isActive() || b->aabb_stale)) {
      updateSingleAabb(b->body.get());
      b->aabb_stale = false;
    }
  update_placed_aabbs();
}

// Refreshes only what is marked stale, unlike updateAabbs, which also takes every awake body.
void DynamicsWorld::update_placed_aabbs() {
  for (const auto& b : *bodies)
    if (b->aabb_stale && b->body && b->in_world) {
      updateSingleAabb(b->body.get());
      b->aabb_stale = false;
    }
  for (ColliderRec* r : *stale_aabbs) {
    if (r->object && r->in_world) updateSingleAabb(r->object.get());
    // The flag is cleared even for a collider outside the world, because the list is emptied below
    // and remove_collider uses the flag to tell whether the list holds it.
    r->aabb_stale = false;
  }
  stale_aabbs->clear();
}

}  // namespace physics_detail

namespace {
// Materials meet as the mean of their values, as a designer would expect.
btScalar mean_friction(const btCollisionObject* a, const btCollisionObject* b) {
  // Friction 0.6 against 0.2 gives 0.4, where Bullet's own rule would multiply them to 0.12.
  return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar mean_restitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * 0.5f;
}
}  // namespace

PhysicsSystem::Impl::Impl(PhysicsSystem& owner) : sys(owner), world(owner.world_) {
  dynamics = std::make_unique<DynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
  dynamics->bodies = &bodies;
  dynamics->stale_aabbs = &stale_aabbs;
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  sphere_box.general = config.getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
  box_sphere.general = config.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE);
  box_sphere.exact.m_swapped = true;
  dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphere_box);
  dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &box_sphere);
  size_t next = 0;
  for (const int convex : kTriggerConvexShapes)
    for (const int concave : kTriggerConcaveShapes)
      for (const bool swapped : {false, true}) {
        TriggerConvexConcave& f = trigger_ground[next++];
        const int a = swapped ? concave : convex, b = swapped ? convex : concave;
        f.general = config.getCollisionAlgorithmCreateFunc(a, b);
        f.m_swapped = swapped;
        dispatcher.registerCollisionCreateFunc(a, b, &f);
      }
  other_compound.m_swapped = true;
  for (int other = 0; other < MAX_BROADPHASE_COLLISION_TYPES; ++other) {
    if (other == COMPOUND_SHAPE_PROXYTYPE) continue;  // two compounds keep Bullet's own test
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, other, &compound_other);
    dispatcher.registerCollisionCreateFunc(other, COMPOUND_SHAPE_PROXYTYPE, &other_compound);
  }
  dynamics->setGravity(bt(owner.gravity()));
  gCalculateCombinedFrictionCallback = &mean_friction;
  gCalculateCombinedRestitutionCallback = &mean_restitution;
}

PhysicsSystem::Impl::~Impl() {
  // Bullet must let go of every object before the objects go.
  for (auto& j : joints) release_joint(*j);
  joints.clear();
  for (auto& r : colliders)
    if (r->object && r->in_world) dynamics->removeCollisionObject(r->object.get());
  for (auto& b : bodies)
    if (b->body && b->in_world) dynamics->removeRigidBody(b->body.get());
  wheels.clear();
  colliders.clear();
  still_statics.clear();
  bodies.clear();
  dynamics.reset();
}

// A pair dropped here is gone from touching, so report_contacts sends no trigger_exit for it.
void PhysicsSystem::Impl::forget_pairs(uint64_t id) {
  std::erase_if(touching, [id](const Touch& t) { return t.key.a == id || t.key.b == id; });
}

void PhysicsSystem::Impl::remove_collider(ColliderRec& r) {
  remade();
  if (r.object && r.in_world) {
    dynamics->removeCollisionObject(r.object.get());
    if (!r.owner) wake_all();  // whatever rested on it falls
  }
  r.in_world = false;
  if (r.owner && !r.trigger && r.bound) {
    BodyRec& b = *r.owner;
    if (std::find(b.solids.begin(), b.solids.end(), &r) != b.solids.end()) {
      // The compound still holds this shape: take it out before the shape goes.
      b.wanted = b.solids;
      std::erase(b.wanted, &r);
      rebuild_compound(b);
    }
  }
  for (auto& b : bodies) std::erase(b->wanted, &r);
  if (r.aabb_stale) std::erase(stale_aabbs, &r);
  if (r.roused) std::erase(roused, &r);
  forget_pairs(r.id);
  collider_index.erase(r.c);
  const auto at =
      std::find_if(colliders.begin(), colliders.end(), [&](const auto& p) { return p.get() == &r; });
  if (at != colliders.end()) {
    still_statics.erase(still_statics.begin() + (at - colliders.begin()));
    colliders.erase(at);
  }
}

// Takes a body out but keeps its colliders' records: they lose their owner and their Bullet
// object, and are left unbound.
void PhysicsSystem::Impl::remove_body(BodyRec& b) {
  remade();
  ++bodies_version;
  // Constraints point at the Bullet body, so they are released before it is removed.
  for (auto& j : joints)
    if (j->a == &b || j->b == &b) release_joint(*j);
  for (auto& r : colliders) {
    if (r->owner != &b) continue;
    if (r->object) {
      if (r->in_world) dynamics->removeCollisionObject(r->object.get());
      r->object.reset();
      r->in_world = false;
    }
    r->bound = false;
    r->owner = nullptr;
  }
  // Wheels outlive the body too, so neither of their pointers may keep its address.
  for (auto& w : wheels) {
    if (w->owner == &b) w->owner = nullptr;
    if (w->found == &b) w->found = nullptr;
  }
  if (b.body && b.in_world) dynamics->removeRigidBody(b.body.get());
  b.in_world = false;
  body_index.erase(b.rb);
  // attach keeps the first body entered for an object, so the entry may belong to another record
  // and is erased only if it is this one.
  if (auto it = body_by_object.find(b.obj); it != body_by_object.end() && it->second == &b)
    body_by_object.erase(it);
  std::erase_if(bodies, [&](const auto& p) { return p.get() == &b; });
}

PhysicsSystem::PhysicsSystem(World& world) : System(world), impl_(std::make_unique<Impl>(*this)) {}

PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::attach(RigidBody& body) {
  if (impl_->body_index.count(&body)) return;
  ++impl_->attachments;
  auto rec = std::make_unique<BodyRec>();
  rec->rb = &body;
  rec->ref = Ref<RigidBody>(body);
  rec->id = impl_->next_id++;
  rec->obj = &body.object();
  ++impl_->bodies_version;
  impl_->body_index.emplace(&body, rec.get());
  impl_->body_by_object.emplace(rec->obj, rec.get());
  impl_->bodies.push_back(std::move(rec));
}

void PhysicsSystem::detach(RigidBody& body) {
  ++impl_->attachments;
  auto it = impl_->body_index.find(&body);
  if (it != impl_->body_index.end()) impl_->remove_body(*it->second);
}

void PhysicsSystem::attach(Collider& collider) {
  if (impl_->collider_index.count(&collider)) return;
  ++impl_->attachments;
  auto rec = std::make_unique<ColliderRec>();
  rec->c = &collider;
  rec->obj = &collider.object();
  rec->ref = Ref<Collider>(collider);
  rec->id = impl_->next_id++;
  impl_->collider_index.emplace(&collider, rec.get());
  impl_->colliders.push_back(std::move(rec));
  impl_->still_statics.emplace_back();
}

void PhysicsSystem::detach(Collider& collider) {
  ++impl_->attachments;
  auto it = impl_->collider_index.find(&collider);
  if (it != impl_->collider_index.end()) impl_->remove_collider(*it->second);
}

void PhysicsSystem::attach(WheelCollider& wheel) {
  if (impl_->wheel_index.count(&wheel)) return;
  ++impl_->attachments;
  auto rec = std::make_unique<WheelRec>();
  rec->w = &wheel;
  rec->ref = Ref<WheelCollider>(wheel);
  rec->id = impl_->next_id++;
  impl_->wheel_index.emplace(&wheel, rec.get());
  impl_->wheels.push_back(std::move(rec));
}

void PhysicsSystem::detach(WheelCollider& wheel) {
  ++impl_->attachments;
  auto it = impl_->wheel_index.find(&wheel);
  if (it == impl_->wheel_index.end()) return;
  WheelRec* rec = it->second;
  impl_->wheel_index.erase(it);
  for (auto& b : impl_->bodies) std::erase(b->wheels, rec);
  std::erase_if(impl_->wheels, [&](const auto& p) { return p.get() == rec; });
}

size_t PhysicsSystem::body_count() const { return impl_->bodies.size(); }
size_t PhysicsSystem::collider_count() const { return impl_->colliders.size(); }

void PhysicsSystem::physics_step(double dt) {
  Impl& im = *impl_;
  im.last_dt = dt;
  im.sync(dt, true);
  im.synced = im.sync_stamp();  // whatever the step moves, it moves by hand after it
  im.apply_wheels(dt);
  for (auto& b : im.bodies) {
    if (!b->body) continue;
    b->pre_v = vec(b->body->getLinearVelocity());
    b->pre_w = vec(b->body->getAngularVelocity());
    b->pre_com = vec(b->body->getWorldTransform().getOrigin());
  }
  im.dynamics->step(static_cast<btScalar>(dt));
  // Contacts as the bodies now stand: a shell stopped at a wall by its sweep touches it
  // now, not one step later and somewhere else.
  im.dynamics->performDiscreteCollisionDetection();
  im.write_back();
  im.finish_wheels(dt);
  im.report_contacts();
  im.settle_statics();
}

}  // namespace engine
