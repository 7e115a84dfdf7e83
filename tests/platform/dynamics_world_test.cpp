// The game's dynamics world against one taking Bullet's own steps, fed the same scene:
// scenery, a kinematic mover pushed through it by hand, a box coming to rest on the ground
// and a turret driven on a hinge. After every step both must hold the same bodies, contact
// points (impulses too) and joint.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/physics/bullet_scene.h"

namespace engine::physics_detail {
namespace {

void add_bits(std::vector<uint32_t>& out, const btScalar* v, int n) {
  for (int k = 0; k < n; ++k) {
    uint32_t b = 0;
    std::memcpy(&b, &v[k], sizeof b);
    out.push_back(b);
  }
}
void add(std::vector<uint32_t>& out, const btVector3& v) { add_bits(out, v.m_floats, 3); }
void add(std::vector<uint32_t>& out, const btTransform& t) {
  for (int r = 0; r < 3; ++r) add(out, t.getBasis()[r]);
  add(out, t.getOrigin());
}
void add(std::vector<uint32_t>& out, btScalar v) { add_bits(out, &v, 1); }

// The game's world with Bullet's own steps where it has its own.
struct BulletSteps : DynamicsWorld {
  using DynamicsWorld::DynamicsWorld;
  void saveKinematicState(btScalar dt) override { btDiscreteDynamicsWorld::saveKinematicState(dt); }
};

// One side of the comparison: a world, its scene, and everything a later step reads.
struct Scene {
  btDefaultCollisionConfiguration config;
  std::unique_ptr<ContactDispatcher> dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<DynamicsWorld> world;
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<ColliderRec*> stale;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::unique_ptr<btHingeConstraint> hinge;
  btRigidBody* mover = nullptr;

  explicit Scene(bool ours) {
    dispatcher = std::make_unique<ContactDispatcher>(&config);
    auto w = ours ? std::make_unique<DynamicsWorld>(dispatcher.get(), &broadphase, &solver, &config)
                  : std::make_unique<BulletSteps>(dispatcher.get(), &broadphase, &solver, &config);
    w->bodies = &bodies;
    w->stale_aabbs = &stale;
    world = std::move(w);
    world->setGravity(btVector3(0, -9.81f, 0));
    add_static(btVector3(40, 0.5f, 40), btVector3(0, -0.5f, 0));
    // Scenery the mover drives through and the bodies never reach: most of a mission.
    for (int i = 0; i < 30; ++i)
      add_static(btVector3(0.5f, 1, 0.5f), btVector3(-20.f + 1.5f * static_cast<float>(i), 1, 15));
    mover = add_body(btVector3(1, 0.5f, 2), btVector3(-20, 1, 15), 0, true);
    add_body(btVector3(0.5f, 0.5f, 0.5f), btVector3(5, 0.6f, 0), 2, false);  // drops and rests
    btRigidBody* hull = add_body(btVector3(1.5f, 0.4f, 2), btVector3(-5, 2, 0), 20, false);
    btRigidBody* turret = add_body(btVector3(0.6f, 0.3f, 0.8f), btVector3(-5, 2.8f, 0), 4, false);
    hinge = std::make_unique<btHingeConstraint>(*hull, *turret, btVector3(0, 0.4f, 0), btVector3(0, -0.4f, 0),
                                                btVector3(0, 1, 0), btVector3(0, 1, 0));
    hinge->enableAngularMotor(true, 1.5f, 50);
    world->addConstraint(hinge.get(), true);
    // Bounds as every step works them out (with the contact margin), as the game has them
    // worked out for what it places.
    world->btCollisionWorld::updateAabbs();
  }
  ~Scene() {
    world->removeConstraint(hinge.get());
    for (auto& b : bodies) world->removeRigidBody(b->body.get());
    for (auto& o : statics) world->removeCollisionObject(o.get());
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  void add_static(const btVector3& half, const btVector3& at) {
    shapes.push_back(std::make_unique<btBoxShape>(half));
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shapes.back().get());
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    world->addCollisionObject(o.get());
    statics.push_back(std::move(o));
  }
  btRigidBody* add_body(const btVector3& half, const btVector3& at, btScalar mass, bool kinematic) {
    shapes.push_back(std::make_unique<btBoxShape>(half));
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shapes.back()->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes.back().get(), inertia);
    info.m_startWorldTransform.setOrigin(at);
    auto rec = std::make_unique<BodyRec>();
    rec->body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *rec->body;
    if (kinematic) {
      body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setActivationState(DISABLE_DEACTIVATION);
    }
    body.setSleepingThresholds(kSleepLinear, kSleepAngular);
    world->addRigidBody(&body);
    rec->in_world = true;
    rec->kinematic = kinematic;
    bodies.push_back(std::move(rec));
    return &body;
  }

  std::vector<uint32_t> state() const {
    std::vector<uint32_t> out;
    for (const auto& b : bodies) {
      const btRigidBody& r = *b->body;
      add(out, r.getWorldTransform());
      add(out, r.getInterpolationWorldTransform());
      add(out, r.getLinearVelocity());
      add(out, r.getAngularVelocity());
      add(out, r.getInterpolationLinearVelocity());
      add(out, r.getInterpolationAngularVelocity());
      add(out, r.getDeactivationTime());
      out.push_back(static_cast<uint32_t>(r.getActivationState()));
      out.push_back(static_cast<uint32_t>(r.getIslandTag()));
    }
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
      out.push_back(static_cast<uint32_t>(m->getNumContacts()));
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& p = m->getContactPoint(j);
        add(out, p.getPositionWorldOnB());
        add(out, p.m_normalWorldOnB);
        add(out, p.getDistance());
        add(out, p.getAppliedImpulse());
        add(out, p.m_appliedImpulseLateral1);
        add(out, p.m_appliedImpulseLateral2);
        out.push_back(static_cast<uint32_t>(p.getLifeTime()));
      }
    }
    add(out, hinge->getHingeAngle());
    add(out, hinge->getAppliedImpulse());
    return out;
  }

  void step(int frame) {
    // The mover crosses the scenery, turning as it goes, placed by hand before each step.
    btTransform t = mover->getWorldTransform();
    t.setOrigin(t.getOrigin() + btVector3(0.1f, 0, 0.01f * static_cast<float>(frame % 7)));
    t.setRotation(btQuaternion(btVector3(0, 1, 0), 0.02f * static_cast<float>(frame)));
    mover->setWorldTransform(t);
    world->stepSimulation(1.f / 50.f, 0);
  }
};

TEST(DynamicsWorld, StepsAsBulletDoes) {
  Scene bullet(false), ours(true);
  ASSERT_EQ(bullet.state(), ours.state());
  int touching = 0;
  for (int frame = 0; frame < 300; ++frame) {
    bullet.step(frame);
    ours.step(frame);
    const std::vector<uint32_t> want = bullet.state(), got = ours.state();
    size_t first = 0;  // the first word that differs, to find the field quickly
    while (first < want.size() && first < got.size() && want[first] == got[first]) ++first;
    ASSERT_EQ(want, got) << "frame " << frame << ", from word " << first;
    for (int i = 0; i < bullet.dispatcher->getNumManifolds(); ++i)
      touching += bullet.dispatcher->getManifoldByIndexInternal(i)->getNumContacts();
  }
  EXPECT_GT(touching, 300) << "the bodies should rest on the ground for the check to mean much";
  EXPECT_GT(bullet.mover->getLinearVelocity().length(), 1.f) << "the mover's speed comes from its moves";
  EXPECT_EQ(bullet.bodies[1]->body->getActivationState(), ISLAND_SLEEPING) << "the box should come to rest";
}

// Any hit taken as the game's rays take one, without the game's colliders behind it.
struct AnyHit : RayHitCallback {
  bool needsCollision(btBroadphaseProxy*) const override { return true; }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

// The closest-hit walk against Bullet's walk of every object along the ray: the same
// object, fraction and normal. Twin boxes in one place and boxes flush on one face meet a
// ray at the same fraction, and then the one Bullet's order comes to first is the hit.
TEST(DynamicsWorld, ClosestRayMeetsWhatBulletsWalkMeetsFirst) {
  Scene scene(true);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> across(-20.f, 20.f), unit(0.f, 1.f), dir(-1.f, 1.f);
  for (int i = 0; i < 60; ++i) {
    const btVector3 half(0.2f + unit(rng), 0.2f + unit(rng), 0.2f + unit(rng));
    const btVector3 at(across(rng), 3 * unit(rng), across(rng));
    scene.add_static(half, at);
    if (i % 3 == 0) scene.add_static(half, at);                                              // a twin
    if (i % 3 == 1) scene.add_static(half, at + btVector3(0, 2 * half.y() + unit(rng), 0));  // flush in x, z
  }
  for (int frame = 0; frame < 5; ++frame) scene.step(frame);  // both trees filled and rebalanced
  int hits = 0;
  const int kRays = 4000;
  for (int i = 0; i < kRays; ++i) {
    const btVector3 from(across(rng), 4 * unit(rng) - 0.5f, across(rng));
    btVector3 d(dir(rng), dir(rng) * 0.3f, dir(rng));
    if (i % 4 == 1) d[i % 3] = 0;  // along a plane of the axes
    if (i % 8 == 2) {              // along an axis, either way
      d = btVector3(0, 0, 0);
      d[i % 3] = i % 16 < 8 ? 1.f : -1.f;
    }
    if (d.length2() < 1e-6f) continue;
    const btVector3 to = from + d.normalized() * (1 + 40 * unit(rng));
    AnyHit bullet, ours;
    scene.world->rayTest(from, to, bullet);
    scene.world->closest_ray(from, to, ours);
    ASSERT_EQ(bullet.m_collisionObject, ours.m_collisionObject) << "ray " << i;
    if (!bullet.hasHit()) continue;
    ++hits;
    ASSERT_EQ(bullet.m_closestHitFraction, ours.m_closestHitFraction) << "ray " << i;
    ASSERT_EQ(bullet.normal, ours.normal) << "ray " << i;
  }
  EXPECT_GT(hits, kRays / 4) << "most of the rays should meet something for the check to mean much";
}

}  // namespace
}  // namespace engine::physics_detail
