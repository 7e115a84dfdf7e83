// Rays through the world, for the wheels and the game's queries alike. Bullet's broad
// phase picks the candidates; a box, the shape of most of a mission, is met by the exact
// slab test instead of Bullet's iterative cast, which costs dozens of times more.
#include <utility>
#include <vector>

#include "platform/physics/bullet_scene.h"

namespace engine::physics_detail {

namespace {

// Where the segment from -> to, in the box's own frame, first enters the box: the fraction
// along the segment and the face's outward normal. A segment that starts inside or on the
// box meets nothing, as with Bullet's cast.
bool enter_box(const btVector3& from, const btVector3& to, const btVector3& half, btScalar& fraction,
               btVector3& normal) {
  const btVector3 d = to - from;
  btScalar enter = 0, leave = 1;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (from[i] < -half[i] || from[i] > half[i]) return false;
      continue;
    }
    btScalar near = (-half[i] - from[i]) / d[i], far = (half[i] - from[i]) / d[i];
    if (near > far) std::swap(near, far);
    if (near > enter) {
      enter = near;
      axis = i;
    }
    if (far < leave) leave = far;
    if (enter > leave) return false;
  }
  if (axis < 0) return false;
  fraction = enter;
  normal.setZero();
  normal[axis] = d[axis] > 0 ? -1 : 1;
  return true;
}

struct RayCandidates : btBroadphaseRayCallback {
  btVector3 from, to;
  btCollisionWorld::RayResultCallback& result;

  RayCandidates(const btVector3& a, const btVector3& b, btCollisionWorld::RayResultCallback& r)
      : from(a), to(b), result(r) {
    // What the broad phase's tree walk reads, set up as Bullet sets it up for its own rays.
    btVector3 dir = b - a;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(b - a);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (result.m_closestHitFraction == 0) return false;  // nothing can come closer
    ray_test_object(from, to, *static_cast<btCollisionObject*>(proxy->m_clientObject), result);
    return true;
  }
};

struct Gather : btBroadphaseAabbCallback {
  std::vector<btCollisionObject*>& out;
  explicit Gather(std::vector<btCollisionObject*>& o) : out(o) {}
  bool process(const btBroadphaseProxy* proxy) override {
    out.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

}  // namespace

void ray_test_object(const btVector3& from, const btVector3& to, btCollisionObject& o,
                     btCollisionWorld::RayResultCallback& result) {
  if (!result.needsCollision(o.getBroadphaseHandle())) return;
  const btCollisionShape* shape = o.getCollisionShape();
  const btTransform& at = o.getWorldTransform();
  if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
    const btTransform from_t(btMatrix3x3::getIdentity(), from), to_t(btMatrix3x3::getIdentity(), to);
    btCollisionWorld::rayTestSingle(from_t, to_t, &o, shape, at, result);
    return;
  }
  btScalar fraction = 0;
  btVector3 normal;
  if (!enter_box(at.invXform(from), at.invXform(to), static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(),
                 fraction, normal) ||
      !(fraction < result.m_closestHitFraction))
    return;
  btCollisionWorld::LocalRayResult hit(&o, nullptr, (at.getBasis() * normal).normalized(), fraction);
  result.addSingleResult(hit, true);
}

void gather_in_box(btBroadphaseInterface& broadphase, const btVector3& lo, const btVector3& hi,
                   std::vector<btCollisionObject*>& out) {
  out.clear();
  Gather gather(out);
  broadphase.aabbTest(lo, hi, gather);
}

void DynamicsWorld::rayTest(const btVector3& from, const btVector3& to, RayResultCallback& result) const {
  RayCandidates candidates(from, to, result);
  m_broadphasePairCache->rayTest(from, to, candidates);
}

}  // namespace engine::physics_detail
