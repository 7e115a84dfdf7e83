// The ground under a body's wheels, for their suspension rays (see wheel_ground.h).
#include "platform/physics/wheel_ground.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace engine::physics_detail {

namespace {

bool same_bits3(const btVector3& a, const btVector3& b) {
  for (int i = 0; i < 3; ++i)
    if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return false;
  return true;
}

}  // namespace

bool WheelGround::start(const btCollisionObject& o, const GroundShape& shape, const RayHitCallback& ray) {
  const btVector3& scale = shape.m_localScaling;
  const auto* tag = static_cast<const ObjectTag*>(o.getUserPointer());
  // A ground of its own (not a part of a body) with cells of a size: the general ray
  // otherwise.
  if (!tag || !tag->collider || !(scale.x() > 0 && scale.z() > 0)) return false;
  btAssert(shape.m_heightDataType == PHY_FLOAT && shape.m_upAxis == 1 && !shape.m_flipQuadEdges &&
           !shape.m_useDiamondSubdivision);
  if (shape.cell_bounds_.empty()) shape.make_cell_bounds();
  const btMatrix3x3& basis = o.getWorldTransform().getBasis();
  const bool same_basis = [&] {
    for (int i = 0; i < 3; ++i)
      if (!same_bits3(basis[i], basis_[i])) return false;
    return true;
  }();
  if (shape_ != &shape || heights_ != shape.m_heightfieldDataFloat || sticks_x_ != shape.m_heightStickWidth ||
      sticks_z_ != shape.m_heightStickLength || !same_bits3(scaling_, scale) ||
      !same_bits3(origin_, shape.m_localOrigin) || !same_basis) {
    for (Cell& seen : cells_) seen.key = -1;
    next_ = 0;
    shape_ = &shape;
    heights_ = shape.m_heightfieldDataFloat;
    sticks_x_ = shape.m_heightStickWidth;
    sticks_z_ = shape.m_heightStickLength;
    scaling_ = scale;
    origin_ = shape.m_localOrigin;
    basis_ = basis;
  }
  object_ = &o;
  // The ray's filter, as it would take each hit on this ground: the same for every one.
  ColliderRec* c = tag->collider;
  const bool kept = (ray.mask & layer_bit(c->obj->layer())) && (ray.hit_triggers || !c->trigger);
  collider_ = kept ? c : nullptr;
  to_local_ = o.getWorldTransform().inverse();
  return true;
}

WheelGround::Cell& WheelGround::cell(int x, int z) {
  const GroundShape& s = *shape_;
  const int width = s.m_heightStickWidth - 1;
  const int64_t key = static_cast<int64_t>(z) * width + x;
  const float* row = heights_ + static_cast<ptrdiff_t>(z) * s.m_heightStickWidth + x;
  const std::array<btScalar, 4> heights{row[0], row[1], row[s.m_heightStickWidth],
                                        row[s.m_heightStickWidth + 1]};
  const auto same_heights = [&](const Cell& c) {
    for (size_t i = 0; i < heights.size(); ++i)
      if (std::bit_cast<uint32_t>(heights[i]) != std::bit_cast<uint32_t>(c.heights[i])) return false;
    return true;
  };
  for (Cell& c : cells_)
    if (c.key == key && same_heights(c)) return c;
  Cell& c = cells_[next_];
  next_ = (next_ + 1) % cells_.size();
  c.key = key;
  c.heights = heights;
  // The margin is more than the triangle test's tolerance for a point past an edge (a
  // ten-thousandth of the product of two sides, over the edge), in cells.
  const btVector3& scale = s.m_localScaling;
  const GroundShape::CellBounds bounds = s.cell_bounds_[static_cast<size_t>(key)];
  const btScalar spread = (bounds.hi - bounds.lo) * scale.y();
  c.margin =
      1e-4f * (scale.x() * scale.x() + scale.z() * scale.z() + spread * spread) / (scale.x() * scale.z()) +
      1e-3f;
  for (Triangle& t : c.halves) t.made = false;
  return c;
}

WheelGround::Triangle& WheelGround::triangle(Cell& c, int x, int z, int half) {
  Triangle& t = c.halves[static_cast<size_t>(half)];
  if (t.made) return t;
  const GroundShape& s = *shape_;
  // Bullet's two triangles of a cell, in Bullet's order: (x, z) (x, z+1) (x+1, z), then
  // (x+1, z) (x, z+1) (x+1, z+1).
  if (half == 0) {
    t.v0 = s.corner(x, z);
    t.v1 = s.corner(x, z + 1);
    t.v2 = s.corner(x + 1, z);
  } else {
    t.v0 = s.corner(x + 1, z);
    t.v1 = s.corner(x, z + 1);
    t.v2 = s.corner(x + 1, z + 1);
  }
  const btVector3 v10 = t.v1 - t.v0, v20 = t.v2 - t.v0;
  t.normal = v10.cross(v20);
  t.plane = t.v0.dot(t.normal);
  t.tolerance = t.normal.length2();
  t.tolerance *= btScalar(-0.0001);
  t.ready = {};
  t.made = true;
  return t;
}

void WheelGround::meet(Triangle& t, const btVector3& from, const btVector3& to, RayHitCallback& ray) {
  btScalar dist_a = t.normal.dot(from);
  dist_a -= t.plane;
  btScalar dist_b = t.normal.dot(to);
  dist_b -= t.plane;
  if (dist_a * dist_b >= btScalar(0.0)) return;  // both ends on one side
  if ((ray.m_flags & btTriangleRaycastCallback::kF_FilterBackfaces) != 0 && dist_a <= btScalar(0.0)) return;
  const btScalar proj_length = dist_a - dist_b;
  const btScalar distance = dist_a / proj_length;
  if (!(distance < ray.m_closestHitFraction)) return;
  btVector3 point;
  point.setInterpolate3(from, to, distance);
  const btVector3 v0p = t.v0 - point, v1p = t.v1 - point;
  if (!(v0p.cross(v1p).dot(t.normal) >= t.tolerance)) return;
  const btVector3 v2p = t.v2 - point;
  if (!(v1p.cross(v2p).dot(t.normal) >= t.tolerance)) return;
  if (!(v2p.cross(v0p).dot(t.normal) >= t.tolerance)) return;
  const size_t below =
      (ray.m_flags & btTriangleRaycastCallback::kF_KeepUnflippedNormal) == 0 && dist_a <= btScalar(0.0);
  if (!t.ready[below]) {
    btVector3 n = t.normal;
    n.normalize();
    if (below) n = -n;
    t.world[below] = object_->getWorldTransform().getBasis() * n;
    t.unit[below] = t.world[below].normalized();
    t.ready[below] = true;
  }
  ray.m_closestHitFraction = distance;
  ray.m_collisionObject = object_;
  ray.collider = collider_;
  ray.normal = t.world[below];
  met_ = &t.unit[below];
}

const btVector3* WheelGround::cast(const btVector3& from, const btVector3& to, RayHitCallback& ray) {
  if (!collider_) return nullptr;  // every hit would be turned away
  const GroundShape& s = *shape_;
  const btVector3 local_from = to_local_ * from, local_to = to_local_ * to;
  const btVector3 begin = local_from / s.m_localScaling + s.m_localOrigin;
  const btVector3 end = local_to / s.m_localScaling + s.m_localOrigin;
  // The cell each end is over, as floor gives it: the ends of a ray far off the ground go
  // the general way.
  const auto cell_of = [](btScalar v, int& i) {
    if (!(v > -1e9f && v < 1e9f)) return false;
    i = static_cast<int>(v);
    if (v < static_cast<btScalar>(i)) --i;
    return true;
  };
  int x = 0, z = 0, end_x = 0, end_z = 0;
  if (!cell_of(begin.x(), x) || !cell_of(begin.z(), z) || !cell_of(end.x(), end_x) ||
      !cell_of(end.z(), end_z) || x != end_x || z != end_z) {
    ray_test_ground(from, to, *object_, s, ray);
    return nullptr;
  }
  if (x < 0 || z < 0 || x >= s.m_heightStickWidth - 1 || z >= s.m_heightStickLength - 1) return nullptr;
  // Which side of the cell's diagonal each end is on, in cells: below zero the first
  // triangle's, above it the second's. A triangle both ends stay beyond by more than the
  // margin is left out, as the general ray leaves it out.
  const btScalar s0 = (begin.x() - static_cast<btScalar>(x)) + (begin.z() - static_cast<btScalar>(z)) - 1;
  const btScalar s1 = (end.x() - static_cast<btScalar>(x)) + (end.z() - static_cast<btScalar>(z)) - 1;
  Cell& c = cell(x, z);
  met_ = nullptr;
  if (std::min(s0, s1) <= c.margin) meet(triangle(c, x, z, 0), local_from, local_to, ray);
  if (std::max(s0, s1) >= -c.margin) meet(triangle(c, x, z, 1), local_from, local_to, ray);
  return met_;
}

}  // namespace engine::physics_detail
