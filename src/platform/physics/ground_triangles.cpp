// The ground's triangles under a box, as Bullet's height field gives them to contact
// tests: every tank wheel, hull and shell near the ground asks for them at every step.
#include "platform/physics/bullet_scene.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>

namespace engine::physics_detail {

namespace {

btHeightfieldTerrainShape::Range up_range(btScalar a, btScalar b, btScalar c) {
  return {btMin(a, btMin(b, c)), btMax(a, btMax(b, c))};
}

// The second triangle of a cell is tested against the height range of all four corners,
// as Bullet does.
void widen(btHeightfieldTerrainShape::Range& r, btScalar y) {
  r.min = btMin(r.min, y);
  r.max = btMax(r.max, y);
}

// std::floor and std::ceil for a place on the grid (a few thousand cells at most), without
// the rounding calls: the whole cells below and above it.
int floor_cell(btScalar x) {
  const int i = static_cast<int>(x);
  return static_cast<btScalar>(i) > x ? i - 1 : i;
}
int ceil_cell(btScalar x) {
  const int i = static_cast<int>(x);
  return static_cast<btScalar>(i) < x ? i + 1 : i;
}

}  // namespace

template <class F>
void GroundShape::each_triangle(const btVector3& aabbMin, const btVector3& aabbMax, F&& f) const {
  const btVector3 inverse(1.f / m_localScaling[0], 1.f / m_localScaling[1], 1.f / m_localScaling[2]);
  btVector3 lo = aabbMin * inverse + m_localOrigin;
  btVector3 hi = aabbMax * inverse + m_localOrigin;
  lo.setMax(m_localAabbMin);
  lo.setMin(m_localAabbMax);
  hi.setMax(m_localAabbMin);
  hi.setMin(m_localAabbMax);
  // Bullet walks a cell more on each side than the box reaches, and each triangle there is
  // turned away by the caller's own test against the box. The cells the box reaches, with
  // a sliver for rounding, give the same contacts.
  constexpr btScalar kSliver = 1e-3f;
  const int start_x = btMax(0, floor_cell(lo.getX() - kSliver));
  const int end_x = btMin(m_heightStickWidth - 1, ceil_cell(hi.getX() + kSliver));
  const int start_j = btMax(0, floor_cell(lo.getZ() - kSliver));
  const int end_j = btMin(m_heightStickLength - 1, ceil_cell(hi.getZ() + kSliver));

  const Range wanted(aabbMin[1], aabbMax[1]);
  const int first = m_flipTriangleWinding ? 2 : 0, last = m_flipTriangleWinding ? 0 : 2;
  // A cell whose heights all lie above or below the box holds no triangle to hand over:
  // its bounds (widened, for rays) scaled as its corners are hold both its triangles'.
  if (cell_bounds_.empty()) make_cell_bounds();
  const bool by_cell = m_localScaling.getY() > 0;
  const int width = m_heightStickWidth - 1;
  for (int j = start_j; j < end_j; j++)
    for (int x = start_x; x < end_x; x++) {
      if (by_cell) {
        const CellBounds& cell = cell_bounds_[static_cast<size_t>(j * width + x)];
        const Range up((cell.lo - m_localOrigin.getY()) * m_localScaling.getY(),
                       (cell.hi - m_localOrigin.getY()) * m_localScaling.getY());
        if (!up.overlaps(wanted)) continue;
      }
      btVector3 v[3];
      if (m_flipQuadEdges || (m_useDiamondSubdivision && !((j + x) & 1)) ||
          (m_useZigzagSubdivision && !(j & 1))) {
        v[first] = corner(x, j);
        v[1] = corner(x, j + 1);
        v[last] = corner(x + 1, j + 1);
        Range up = up_range(v[0][1], v[1][1], v[2][1]);
        if (up.overlaps(wanted)) f(v, 2 * x, j);
        v[1] = v[last];
        v[last] = corner(x + 1, j);
        widen(up, v[last][1]);
        if (up.overlaps(wanted)) f(v, 2 * x + 1, j);
      } else {
        v[first] = corner(x, j);
        v[1] = corner(x, j + 1);
        v[last] = corner(x + 1, j);
        Range up = up_range(v[0][1], v[1][1], v[2][1]);
        if (up.overlaps(wanted)) f(v, 2 * x, j);
        v[first] = v[last];
        v[last] = corner(x + 1, j + 1);
        widen(up, v[last][1]);
        if (up.overlaps(wanted)) f(v, 2 * x + 1, j);
      }
    }
}

void GroundShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                      const btVector3& aabbMax) const {
  // Only the ground as this game makes it: heights as floats, y up.
  if (!walks_cells()) {
    btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
    return;
  }
  each_triangle(aabbMin, aabbMax,
                [callback](btVector3* v, int part, int index) { callback->processTriangle(v, part, index); });
}

namespace {

// A solid box against the ground: Bullet's convex-concave test step for step (the same
// manifold, the same triangles in the same order, each turned away by the same tests),
// with the cells read in place. A triangle that passes Bullet's early out but lies clear
// of the box along one of the box's own axes by more than the contact threshold skips
// the closest-point search, which would find it too far to note.
class BoxOnGround final : public btActivatingCollisionAlgorithm {
 public:
  BoxOnGround(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* box,
              const btCollisionObjectWrapper* ground, bool swapped)
      : btActivatingCollisionAlgorithm(ci, box, ground),
        manifold_(m_dispatcher->getNewManifold(box->getCollisionObject(), ground->getCollisionObject())),
        swapped_(swapped) {
    m_dispatcher->clearManifold(manifold_);
  }
  ~BoxOnGround() override {
    m_dispatcher->clearManifold(manifold_);
    m_dispatcher->releaseManifold(manifold_);
  }

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    const btCollisionObjectWrapper* box = swapped_ ? b : a;
    const btCollisionObjectWrapper* ground = swapped_ ? a : b;
    const auto& shape = *static_cast<const GroundShape*>(ground->getCollisionShape());
    const auto& box_shape = *static_cast<const btBoxShape*>(box->getCollisionShape());
    const btScalar margin = shape.getMargin();
    out->setPersistentManifold(manifold_);

    // The ground lies unturned, as the game places it: the box in its frame is then only
    // shifted, the numbers the full product gives (up to the sign of a zero).
    const btTransform& ground_at = ground->getWorldTransform();
    const btTransform& box_at = box->getWorldTransform();
    const btTransform box_in_ground =
        unturned(ground_at.getBasis())
            ? btTransform(box_at.getBasis(), box_at.getOrigin() - ground_at.getOrigin())
            : ground_at.inverse() * box_at;
    btVector3 lo, hi;
    box_shape.getAabb(box_in_ground, lo, hi);
    const btScalar extra = margin + out->m_closestPointDistanceThreshold;
    hi += btVector3(extra, extra, extra);
    lo -= btVector3(extra, extra, extra);
    manifold_->setBodies(box->getCollisionObject(), ground->getCollisionObject());

    const btScalar threshold =
        manifold_->getContactBreakingThreshold() + out->m_closestPointDistanceThreshold;
    // Worked out at the first triangle that needs them: most passes meet none.
    btMatrix3x3 to_box;
    btVector3 half;
    bool box_known = false;
    shape.each_triangle(lo, hi, [&](btVector3* triangle, int part, int index) {
      if (!TestTriangleAgainstAabb2(triangle, lo, hi)) return;
      if (!box_known) {
        to_box = box_at.getBasis().inverse();
        half = box_shape.getHalfExtentsWithMargin();
        box_known = true;
      }
      // The cheaper test first, in the ground's frame where the triangle already is: a
      // triangle goes on only if it passes both, and most that reach here lie clear of
      // the box along its own up axis.
      if (clear_along_axes(box_in_ground, half, triangle[0], triangle[1], triangle[2], threshold + margin))
        return;
      const btVector3 v0 = ground_at * triangle[0], v1 = ground_at * triangle[1],
                      v2 = ground_at * triangle[2];
      // Bullet's early out: the box wholly on one side of the triangle's plane.
      btVector3 normal = (v1 - v0).cross(v2 - v0);
      normal.normalize();
      {
        const btVector3 point = box_at * box_shape.btBoxShape::localGetSupportingVertex(to_box * normal);
        if (normal.dot(v0) - normal.dot(point) > threshold) return;
      }
      normal *= -1;
      {
        const btVector3 point = box_at * box_shape.btBoxShape::localGetSupportingVertex(to_box * normal);
        if (normal.dot(v0) - normal.dot(point) > threshold) return;
      }
      closest_points(box, ground, triangle, part, index, margin, info, out);
    });
    out->refreshContactPoints();
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;  // the discrete world sweeps fast bodies itself and never asks
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override { manifolds.push_back(manifold_); }

 private:
  // The box (with its margin) and the triangle lie apart along one of the box's axes by
  // more than the threshold and the triangle's margin, with room for rounding (far more
  // than the frame the two are placed in changes): the closest-point search, which takes
  // both margins off the distance, finds them further apart still.
  static bool clear_along_axes(const btTransform& box_at, const btVector3& half, const btVector3& v0,
                               const btVector3& v1, const btVector3& v2, btScalar threshold) {
    constexpr btScalar kRounding = 1e-2f;
    const btVector3 d0 = v0 - box_at.getOrigin(), d1 = v1 - box_at.getOrigin(), d2 = v2 - box_at.getOrigin();
    const btMatrix3x3& basis = box_at.getBasis();
    // The box's up axis first: a box over the ground most often lies clear along it.
    for (const int k : {1, 0, 2}) {
      const btVector3 axis = basis.getColumn(k);
      const btScalar p0 = axis.dot(d0), p1 = axis.dot(d1), p2 = axis.dot(d2);
      const btScalar reach = half[k] + threshold + kRounding;
      if (btMin(p0, btMin(p1, p2)) > reach || btMax(p0, btMax(p1, p2)) < -reach) return true;
    }
    return false;
  }

  // Bullet's own test of the box against one triangle, noting what it finds in out.
  void closest_points(const btCollisionObjectWrapper* box, const btCollisionObjectWrapper* ground,
                      const btVector3* triangle, int part, int index, btScalar margin,
                      const btDispatcherInfo& info, btManifoldResult* out) {
    btTriangleShape shape(triangle[0], triangle[1], triangle[2]);
    shape.setMargin(margin);
    btCollisionObjectWrapper wrap(ground, &shape, ground->getCollisionObject(), ground->getWorldTransform(),
                                  part, index);
    btCollisionAlgorithm* algo =
        out->m_closestPointDistanceThreshold > 0
            ? m_dispatcher->findAlgorithm(box, &wrap, nullptr, BT_CLOSEST_POINT_ALGORITHMS)
            : m_dispatcher->findAlgorithm(box, &wrap, manifold_, BT_CONTACT_POINT_ALGORITHMS);
    {
      const PartAsSide side(*out, *ground->getCollisionObject(), wrap, part, index);
      algo->processCollision(box, &wrap, info, out);
    }
    algo->~btCollisionAlgorithm();
    m_dispatcher->freeCollisionAlgorithm(algo);
  }

  btPersistentManifold* manifold_;
  bool swapped_;
};

}  // namespace

btCollisionAlgorithm* box_on_ground(btCollisionAlgorithmConstructionInfo& ci,
                                    const btCollisionObjectWrapper* box,
                                    const btCollisionObjectWrapper* ground, bool swapped) {
  const auto* shape = dynamic_cast<const GroundShape*>(ground->getCollisionShape());
  if (!shape || !shape->walks_cells()) return nullptr;
  void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BoxOnGround));
  return new (memory) BoxOnGround(ci, box, ground, swapped);
}

}  // namespace engine::physics_detail
