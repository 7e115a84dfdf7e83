// The ground under a body's wheels, for their suspension rays (see wheel_ground.h).
#include "platform/physics/wheel_ground.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace engine::physics_detail {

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
  if (shape_ != &shape || heights_ != shape.m_heightfieldDataFloat || sticks_x_ != shape.m_heightStickWidth ||
      sticks_z_ != shape.m_heightStickLength || !same_bits(scaling_, scale) ||
      !same_bits(origin_, shape.m_localOrigin) || !same_bits(basis_, basis)) {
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
  const btTransform to_local = o.getWorldTransform().inverse();
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 3; ++row)
      to_local_[static_cast<size_t>(column)][static_cast<size_t>(row)] = to_local.getBasis()[row][column];
  for (int i = 0; i < 3; ++i) {
    local_origin_[static_cast<size_t>(i)] = to_local.getOrigin()[i];
    cell_scaling_[static_cast<size_t>(i)] = scale[i];
    cell_origin_[static_cast<size_t>(i)] = shape.m_localOrigin[i];
  }
  // The spare lane divides one by one.
  cell_scaling_[3] = 1;
  return true;
}

WheelGround::Cell& WheelGround::cell(int x, int z) {
  const GroundShape& s = *shape_;
  const int width = s.m_heightStickWidth - 1;
  const int64_t key = static_cast<int64_t>(z) * width + x;
  const float* row = heights_ + static_cast<ptrdiff_t>(z) * s.m_heightStickWidth + x;
  const std::array<btScalar, 4> heights{row[0], row[1], row[s.m_heightStickWidth],
                                        row[s.m_heightStickWidth + 1]};
  // No two cells kept hold one key with the same heights: where the search starts does
  // not change what it finds.
  if (Cell& c = cells_[last_]; c.key == key && same_bits(c.heights, heights)) return c;
  for (size_t i = 0; i < cells_.size(); ++i)
    if (Cell& c = cells_[i]; c.key == key && same_bits(c.heights, heights)) {
      last_ = i;
      return c;
    }
  return new_cell(key, heights);
}

WheelGround::Cell& WheelGround::new_cell(int64_t key, const std::array<btScalar, 4>& heights) {
  const GroundShape& s = *shape_;
  last_ = next_;
  Cell& c = cells_[next_];
  next_ = (next_ + 1) % cells_.size();
  c.key = key;
  c.heights = heights;
  c.margin = s.diagonal_margin(static_cast<size_t>(key));
  for (Triangle& t : c.halves) t.made = false;
  return c;
}

void WheelGround::make_triangle(Triangle& t, int x, int z, int half) {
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
  t.edge_tolerance = edge_tolerance_of(t.normal);
  t.xs = {t.v0.x(), t.v1.x(), t.v2.x(), 0};
  t.ys = {t.v0.y(), t.v1.y(), t.v2.y(), 0};
  t.zs = {t.v0.z(), t.v1.z(), t.v2.z(), 0};
  t.ready = {};
  t.made = true;
}

// The edges v0 v1, v1 v2 and v2 v0 side by side, a lane each: every lane's products and
// sums are the ones inside_triangle works out edge by edge, in its order.
bool WheelGround::inside(const Triangle& t, const btVector3& point) {
#if defined(__x86_64__)
  const __m128 ax = _mm_sub_ps(_mm_load_ps(t.xs.data()), _mm_set1_ps(point.x()));
  const __m128 ay = _mm_sub_ps(_mm_load_ps(t.ys.data()), _mm_set1_ps(point.y()));
  const __m128 az = _mm_sub_ps(_mm_load_ps(t.zs.data()), _mm_set1_ps(point.z()));
  // Each edge's far corner: the next one round.
  const __m128 bx = _mm_shuffle_ps(ax, ax, _MM_SHUFFLE(3, 0, 2, 1));
  const __m128 by = _mm_shuffle_ps(ay, ay, _MM_SHUFFLE(3, 0, 2, 1));
  const __m128 bz = _mm_shuffle_ps(az, az, _MM_SHUFFLE(3, 0, 2, 1));
  const __m128 cx = _mm_sub_ps(_mm_mul_ps(ay, bz), _mm_mul_ps(az, by));
  const __m128 cy = _mm_sub_ps(_mm_mul_ps(az, bx), _mm_mul_ps(ax, bz));
  const __m128 cz = _mm_sub_ps(_mm_mul_ps(ax, by), _mm_mul_ps(ay, bx));
  __m128 d = _mm_add_ps(_mm_mul_ps(cx, _mm_set1_ps(t.normal.x())), _mm_mul_ps(cy, _mm_set1_ps(t.normal.y())));
  d = _mm_add_ps(d, _mm_mul_ps(cz, _mm_set1_ps(t.normal.z())));
  // Ordered: an edge whose test gives no number fails, as it fails there.
  return (_mm_movemask_ps(_mm_cmpge_ps(d, _mm_set1_ps(t.edge_tolerance))) & 7) == 7;
#else
  for (size_t i = 0; i < 3; ++i) {
    const size_t j = (i + 1) % 3;
    const btScalar ax = t.xs[i] - point.x(), ay = t.ys[i] - point.y(), az = t.zs[i] - point.z();
    const btScalar bx = t.xs[j] - point.x(), by = t.ys[j] - point.y(), bz = t.zs[j] - point.z();
    const btScalar d = (ay * bz - az * by) * t.normal.x() + (az * bx - ax * bz) * t.normal.y() +
                       (ax * by - ay * bx) * t.normal.z();
    if (!(d >= t.edge_tolerance)) return false;
  }
  return true;
#endif
}

// Lane by lane as btTransform and btVector3 work them out a component at a time: each row's
// products summed in order, plus the origin; then over the scaling, plus the shape's origin.
void WheelGround::into_ground(const btVector3& v, btVector3& local, btVector3& cells) const {
#if defined(__x86_64__)
  __m128 l = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(v.x()), _mm_load_ps(to_local_[0].data())),
                        _mm_mul_ps(_mm_set1_ps(v.y()), _mm_load_ps(to_local_[1].data())));
  l = _mm_add_ps(l, _mm_mul_ps(_mm_set1_ps(v.z()), _mm_load_ps(to_local_[2].data())));
  l = _mm_add_ps(l, _mm_load_ps(local_origin_.data()));
  _mm_storeu_ps(local.m_floats, l);
  _mm_storeu_ps(cells.m_floats, _mm_add_ps(_mm_div_ps(l, _mm_load_ps(cell_scaling_.data())),
                                           _mm_load_ps(cell_origin_.data())));
#else
  for (size_t i = 0; i < 4; ++i) {
    local.m_floats[i] = v.x() * to_local_[0][i] + v.y() * to_local_[1][i] + v.z() * to_local_[2][i];
    local.m_floats[i] += local_origin_[i];
    cells.m_floats[i] = local.m_floats[i] / cell_scaling_[i] + cell_origin_[i];
  }
#endif
}

void WheelGround::meet(Triangle& t, const btVector3& from, const btVector3& to, RayHitCallback& ray) {
  btScalar distance = 0;
  bool behind = false;
  if (!ray_meets_triangle(t.normal, t.plane, from, to,
                          (ray.m_flags & btTriangleRaycastCallback::kF_FilterBackfaces) != 0,
                          ray.m_closestHitFraction, distance, behind,
                          [&](const btVector3& point) { return inside(t, point); }))
    return;
  const size_t below = (ray.m_flags & btTriangleRaycastCallback::kF_KeepUnflippedNormal) == 0 && behind;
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

// The cell each end is over, as floor gives it: the ends of a ray far off the ground go
// the general way. Then which side of the cell's diagonal each end is on, in cells: below
// zero the first triangle's, above it the second's.
bool WheelGround::one_cell(const btVector3& begin, const btVector3& end, int& x, int& z, btScalar& s0,
                           btScalar& s1) {
#if defined(__x86_64__)
  // begin x, begin z, end x, end z side by side, each lane as the one-by-one way has it.
  const __m128 at =
      _mm_shuffle_ps(_mm_loadu_ps(begin.m_floats), _mm_loadu_ps(end.m_floats), _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 near = _mm_and_ps(_mm_cmpgt_ps(at, _mm_set1_ps(-1e9f)), _mm_cmplt_ps(at, _mm_set1_ps(1e9f)));
  if (_mm_movemask_ps(near) != 15) return false;
  __m128i cells = _mm_cvttps_epi32(at);
  cells = _mm_add_epi32(cells, _mm_castps_si128(_mm_cmplt_ps(at, _mm_cvtepi32_ps(cells))));
  alignas(16) std::array<int, 4> c{};
  _mm_store_si128(reinterpret_cast<__m128i*>(c.data()), cells);
  if (c[0] != c[2] || c[1] != c[3]) return false;
  x = c[0];
  z = c[1];
  alignas(16) std::array<btScalar, 4> in{};
  _mm_store_ps(in.data(), _mm_sub_ps(at, _mm_cvtepi32_ps(cells)));
  s0 = in[0] + in[1] - 1;
  s1 = in[2] + in[3] - 1;
  return true;
#else
  const auto cell_of = [](btScalar v, int& i) {
    if (!(v > -1e9f && v < 1e9f)) return false;
    i = static_cast<int>(v);
    if (v < static_cast<btScalar>(i)) --i;
    return true;
  };
  int end_x = 0, end_z = 0;
  if (!cell_of(begin.x(), x) || !cell_of(begin.z(), z) || !cell_of(end.x(), end_x) ||
      !cell_of(end.z(), end_z) || x != end_x || z != end_z)
    return false;
  s0 = (begin.x() - static_cast<btScalar>(x)) + (begin.z() - static_cast<btScalar>(z)) - 1;
  s1 = (end.x() - static_cast<btScalar>(x)) + (end.z() - static_cast<btScalar>(z)) - 1;
  return true;
#endif
}

const btVector3* WheelGround::cast(const btVector3& from, const btVector3& to, RayHitCallback& ray) {
  if (!collider_) return nullptr;  // every hit would be turned away
  const GroundShape& s = *shape_;
  btVector3 local_from, local_to, begin, end;
  into_ground(from, local_from, begin);
  into_ground(to, local_to, end);
  int x = 0, z = 0;
  btScalar s0 = 0, s1 = 0;
  if (!one_cell(begin, end, x, z, s0, s1)) {
    ray_test_ground(from, to, *object_, s, ray);
    return nullptr;
  }
  if (x < 0 || z < 0 || x >= s.m_heightStickWidth - 1 || z >= s.m_heightStickLength - 1) return nullptr;
  // A triangle both ends stay beyond by more than the margin is left out, as the general
  // ray leaves it out.
  Cell& c = cell(x, z);
  met_ = nullptr;
  if (std::min(s0, s1) <= c.margin) meet(triangle(c, x, z, 0), local_from, local_to, ray);
  if (std::max(s0, s1) >= -c.margin) meet(triangle(c, x, z, 1), local_from, local_to, ray);
  return met_;
}

}  // namespace engine::physics_detail
