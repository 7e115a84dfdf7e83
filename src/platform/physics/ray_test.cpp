// Rays through the world, for the wheels and the game's queries alike. Bullet's broad
// phase picks the candidates; a box, the shape of most of a mission and of the tanks'
// bodies, is met by the exact slab test instead of Bullet's iterative cast, which costs
// dozens of times more.
#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/physics/bullet_scene.h"

namespace engine::physics_detail {

namespace {

// Where the segment from `from` along `d`, in the box's own frame, first enters the box:
// the fraction along the segment and the axis of the face it enters through. A segment
// that starts inside or on the box meets nothing, as with Bullet's cast.
bool enter_box(const btVector3& from, const btVector3& d, const btVector3& half, btScalar& fraction,
               int& axis) {
  btScalar enter = 0, leave = 1;
  axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (from[i] < -half[i] || from[i] > half[i]) return false;
      continue;
    }
    const btScalar inv = 1 / d[i];
    btScalar near = (-half[i] - from[i]) * inv, far = (half[i] - from[i]) * inv;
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
  const btCollisionObject* skip;
  std::vector<btCollisionObject*>& out;
  Gather(const btCollisionObject* s, std::vector<btCollisionObject*>& o) : skip(s), out(o) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (o != skip) out.push_back(o);
    return true;
  }
};

}  // namespace

namespace {

// Where the segment from -> to first enters the box placed at `at`, before `closest`: the
// fraction along the segment and the outward normal of the face it enters through.
bool box_hit(const btVector3& from, const btVector3& to, const btTransform& at, const btBoxShape& box,
             btScalar closest, btScalar& fraction, btVector3& normal) {
  // The segment in the box's frame: the basis turned back (transposed) on both ends.
  const btMatrix3x3& basis = at.getBasis();
  const btVector3 rel = from - at.getOrigin(), d = to - from;
  const btVector3 local_from(basis.tdotx(rel), basis.tdoty(rel), basis.tdotz(rel));
  const btVector3 local_d(basis.tdotx(d), basis.tdoty(d), basis.tdotz(d));
  int axis = 0;
  if (!enter_box(local_from, local_d, box.getHalfExtentsWithMargin(), fraction, axis) ||
      !(fraction < closest))
    return false;
  // The face's outward normal is the basis column of that axis, against the ray.
  const btScalar side = local_d[axis] > 0 ? -1 : 1;
  normal = btVector3(basis[0][axis], basis[1][axis], basis[2][axis]) * side;
  return true;
}

bool all_boxes(const btCompoundShape& compound) {
  for (int i = 0; i < compound.getNumChildShapes(); ++i)
    if (compound.getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  return true;
}

}  // namespace

void ray_test_object(const btVector3& from, const btVector3& to, btCollisionObject& o,
                     btCollisionWorld::RayResultCallback& result) {
  if (!result.needsCollision(o.getBroadphaseHandle())) return;
  const btCollisionShape* shape = o.getCollisionShape();
  const btTransform& at = o.getWorldTransform();
  btScalar fraction = 0;
  btVector3 normal;
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    if (box_hit(from, to, at, *static_cast<const btBoxShape*>(shape), result.m_closestHitFraction, fraction,
                normal)) {
      btCollisionWorld::LocalRayResult hit(&o, nullptr, normal, fraction);
      result.addSingleResult(hit, true);
    }
    return;
  }
  // A body made of boxes (a hull, a turret): each part as above, named by its index as
  // Bullet names the parts of a compound. Aim rays start inside the player's own tank.
  if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE &&
      all_boxes(*static_cast<const btCompoundShape*>(shape))) {
    const auto& compound = *static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
      if (!box_hit(from, to, at * compound.getChildTransform(i),
                   *static_cast<const btBoxShape*>(compound.getChildShape(i)), result.m_closestHitFraction,
                   fraction, normal))
        continue;
      btCollisionWorld::LocalShapeInfo part;
      part.m_shapePart = -1;
      part.m_triangleIndex = i;
      btCollisionWorld::LocalRayResult hit(&o, &part, normal, fraction);
      result.addSingleResult(hit, true);
    }
    return;
  }
  // The ground is a GroundShape and nothing derived from one: its type names it at once.
  if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE && typeid(*shape) == typeid(GroundShape)) {
    ray_test_ground(from, to, o, *static_cast<const GroundShape*>(shape), result);
    return;
  }
  const btTransform from_t(btMatrix3x3::getIdentity(), from), to_t(btMatrix3x3::getIdentity(), to);
  btCollisionWorld::rayTestSingle(from_t, to_t, &o, shape, at, result);
}

void gather_in_box(btBroadphaseInterface& broadphase, const btVector3& lo, const btVector3& hi,
                   const btCollisionObject* skip, std::vector<btCollisionObject*>& out) {
  out.clear();
  Gather gather(skip, out);
  broadphase.aabbTest(lo, hi, gather);
}

void DynamicsWorld::rayTest(const btVector3& from, const btVector3& to, RayResultCallback& result) const {
  RayCandidates candidates(from, to, result);
  m_broadphasePairCache->rayTest(from, to, candidates);
}

namespace {

// Bullet's test of a ray against a tree node's bounds (btRayAabb2, from 0 to the reach),
// with the same answers. Its slabs come out of the same subtractions and products, all
// three at once, and whether they overlap is put together without a branch for each
// comparison: a tree walk's tests go either way at random, and each wrong guess costs
// more than the test. Each slab's near side lies before its far side, so Bullet's
// comparisons in turn come to every near side before every far side.
class BoundsTest {
 public:
  explicit BoundsTest(const RayCandidates& ray) : ray_(ray) {
#if defined(__x86_64__)
    const btVector3& inverse = ray.m_rayDirectionInverse;
    // An inverse too large for a float (a direction of a few denormals) makes slabs of
    // infinities, whose comparisons Bullet's order alone answers.
    exact_ = std::isfinite(inverse.x()) && std::isfinite(inverse.y()) && std::isfinite(inverse.z());
    from_ = _mm_setr_ps(ray.from.x(), ray.from.y(), ray.from.z(), 0);
    inverse_ = _mm_setr_ps(inverse.x(), inverse.y(), inverse.z(), 0);
    const auto flip = [&](int i) { return ray.m_signs[i] ? -1 : 0; };
    flip_ = _mm_castsi128_ps(_mm_setr_epi32(flip(0), flip(1), flip(2), 0));
    xyz_ = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
#endif
  }

  bool meets(const btDbvtAabbMm& box, btScalar reach) const {
#if defined(__x86_64__)
    if (exact_) {
      // The bounds' three numbers, the fourth lane of each (left as it was set) put to 0.
      const __m128 lo = _mm_and_ps(_mm_loadu_ps(box.Mins().m_floats), xyz_);
      const __m128 hi = _mm_and_ps(_mm_loadu_ps(box.Maxs().m_floats), xyz_);
      // The near and far side of each slab, as Bullet picks them by the ray's signs.
      const __m128 near_side = _mm_or_ps(_mm_and_ps(flip_, hi), _mm_andnot_ps(flip_, lo));
      const __m128 far_side = _mm_or_ps(_mm_and_ps(flip_, lo), _mm_andnot_ps(flip_, hi));
      const __m128 enter = _mm_mul_ps(_mm_sub_ps(near_side, from_), inverse_);
      const __m128 leave = _mm_mul_ps(_mm_sub_ps(far_side, from_), inverse_);
      // Every slab entered before every other is left, before the reach, and left past 0.
      const __m128 leave_next = _mm_shuffle_ps(leave, leave, _MM_SHUFFLE(3, 0, 2, 1));
      const __m128 leave_after = _mm_shuffle_ps(leave, leave, _MM_SHUFFLE(3, 1, 0, 2));
      const __m128 all = _mm_and_ps(
          _mm_and_ps(_mm_cmple_ps(enter, leave_next), _mm_cmple_ps(enter, leave_after)),
          _mm_and_ps(_mm_cmplt_ps(enter, _mm_set1_ps(reach)), _mm_cmpgt_ps(leave, _mm_setzero_ps())));
      return (_mm_movemask_ps(all) & 7) == 7;
    }
#endif
    const btVector3 bounds[2] = {box.Mins(), box.Maxs()};
    btScalar enter = 1;
    return btRayAabb2(ray_.from, ray_.m_rayDirectionInverse, ray_.m_signs, bounds, enter, 0, reach);
  }

 private:
  const RayCandidates& ray_;
#if defined(__x86_64__)
  bool exact_ = false;
  __m128 from_, inverse_, flip_;  // flip_: all ones in the lanes where the ray runs backwards
  __m128 xyz_;                    // all ones in the three lanes of a point
#endif
};

}  // namespace

void DynamicsWorld::closest_ray(const btVector3& from, const btVector3& to, RayHitCallback& result) const {
  const auto& broadphase = *static_cast<const btDbvtBroadphase*>(m_broadphasePairCache);
  RayCandidates ray(from, to, result);
  const BoundsTest bounds(ray);
  // A box is only entered from its bounds on: one whose bounds begin past the closest hit so
  // far has nothing closer, nor has anything below it. The slack is for rounding, so that a
  // hit on the bounds themselves is still looked at.
  const btScalar slack = 1e-2f + 1e-4f * ray.m_lambda_max;
  const auto reach = [&] {
    return std::min(ray.m_lambda_max, result.m_closestHitFraction * ray.m_lambda_max + slack);
  };
  // Bullet's walk of its two trees, the moving objects' first, the objects met in its
  // order: the second child's subtree first, then the first's. Both children are tested
  // as their parent is reached, the first against a reach that may since have shrunk: an
  // object it lets through has nothing closer than the hit found by then.
  for (const btDbvt& tree : broadphase.m_sets) {
    const btDbvtNode* node = tree.m_root;
    if (!node || !bounds.meets(node->volume, reach())) continue;
    ray_stack.clear();
    while (true) {
      if (node->isinternal()) {
        const btDbvtNode* first = node->childs[0];
        const btDbvtNode* second = node->childs[1];
        const btScalar far = reach();
        const bool meets_first = bounds.meets(first->volume, far);
        const bool meets_second = bounds.meets(second->volume, far);
        if (meets_first) ray_stack.push_back(first);
        if (meets_second) {
          node = second;
          continue;
        }
      } else {
        ray.process(static_cast<const btBroadphaseProxy*>(node->data));
      }
      if (ray_stack.empty()) break;
      node = ray_stack.back();
      ray_stack.pop_back();
    }
  }
}

}  // namespace engine::physics_detail
