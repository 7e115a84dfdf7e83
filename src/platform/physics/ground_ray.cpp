// Rays over the height-field ground. Bullet walks every cell under a ray and tests both
// of its triangles, though a ray mostly passes high over the ground and meets it near
// its end. The walk here is Bullet's own (the same cells in the same order, and Bullet's
// triangle test, step for step, where a cell is tested), but a cell the ray passes wholly
// above or below is left out before its corners are read. The answers are Bullet's, bit for bit.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/bullet_scene.h"

namespace engine::physics_detail {

namespace {

// Where the walk stands: the cell just crossed, and the stretch of the ray over it as
// distances along the ray's flat projection.
struct WalkState {
  int x = 0, z = 0;            // the next cell
  int prev_x = 0, prev_z = 0;  // the cell just crossed
  btScalar param = 0;          // where the ray left the cell just crossed
  btScalar prev_param = 0;     // where it entered it
  btScalar flat_length = 0;
  btScalar length = 0;
};

// Every cell the segment's flat projection crosses, from begin to end, in cell units, until
// the action says the rest can be left out. This is Bullet's own grid walk, step for step,
// so that the cells and their order are the ones Bullet would test.
template <class Action>
void walk_cells(const Action& action, const btVector3& begin, const btVector3& end) {
  WalkState rs;
  rs.length = begin.distance(end);
  if (rs.length < 0.0001f) return;
  btScalar dx = end.x() - begin.x();
  btScalar dz = end.z() - begin.z();
  rs.flat_length = btSqrt(dx * dx + dz * dz);
  if (rs.flat_length < 0.0001f) {
    dx = 0;
    dz = 0;
  } else {
    dx /= rs.flat_length;
    dz /= rs.flat_length;
  }
  const int step_x = dx > 0 ? 1 : dx < 0 ? -1 : 0;
  const int step_z = dz > 0 ? 1 : dz < 0 ? -1 : 0;
  const float kNever = 9999999;
  const btScalar delta_x = step_x != 0 ? 1.f / btFabs(dx) : kNever;
  const btScalar delta_z = step_z != 0 ? 1.f / btFabs(dz) : kNever;
  btScalar cross_x = kNever, cross_z = kNever;
  if (step_x == 1) cross_x = (std::ceil(begin.x()) - begin.x()) * delta_x;
  else if (step_x == -1) cross_x = (begin.x() - std::floor(begin.x())) * delta_x;
  if (step_z == 1) cross_z = (std::ceil(begin.z()) - begin.z()) * delta_z;
  else if (step_z == -1) cross_z = (begin.z() - std::floor(begin.z())) * delta_z;
  rs.x = static_cast<int>(std::floor(begin.x()));
  rs.z = static_cast<int>(std::floor(begin.z()));
  // A ray that starts on a cell edge heading back has not been in the cell the floor gives.
  if (cross_x == 0.0) {
    cross_x += delta_x;
    if (step_x == -1) rs.x -= 1;
  }
  if (cross_z == 0.0) {
    cross_z += delta_z;
    if (step_z == -1) rs.z -= 1;
  }
  rs.prev_x = rs.x;
  rs.prev_z = rs.z;
  rs.param = 0;
  while (true) {
    rs.prev_x = rs.x;
    rs.prev_z = rs.z;
    rs.prev_param = rs.param;
    if (cross_x < cross_z) {
      rs.x += step_x;
      rs.param = cross_x;
      cross_x += delta_x;
    } else {
      rs.z += step_z;
      rs.param = cross_z;
      cross_z += delta_z;
    }
    if (rs.param > rs.flat_length) {
      rs.param = rs.flat_length;
      action(rs, begin, end);
      break;
    }
    if (!action(rs, begin, end)) break;
  }
}

}  // namespace

// A ray against the ground's triangles in the shape's frame, met as Bullet's
// btTriangleRaycastCallback meets them, step for step so that the answers are the same
// bit for bit; inline, without its virtual calls, for the wheels' many short rays.
struct GroundRay {
  btVector3 from, to;
  unsigned flags = 0;
  btScalar hit_fraction = 1;  // the closest hit so far
  btCollisionWorld::RayResultCallback& result;
  const btCollisionObject& object;
  const btTransform& at;

  void triangle(const btVector3& vert0, const btVector3& vert1, const btVector3& vert2, int part, int index) {
    const btVector3 v10 = vert1 - vert0, v20 = vert2 - vert0;
    btVector3 normal = v10.cross(v20);
    btScalar distance = 0;
    bool behind = false;
    if (!ray_meets_triangle(vert0, vert1, vert2, normal, vert0.dot(normal), from, to,
                            (flags & btTriangleRaycastCallback::kF_FilterBackfaces) != 0, hit_fraction,
                            distance, behind))
      return;
    normal.normalize();
    if ((flags & btTriangleRaycastCallback::kF_KeepUnflippedNormal) == 0 && behind) normal = -normal;
    // The hit to the ray's result, in the world's frame.
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = part;
    info.m_triangleIndex = index;
    btCollisionWorld::LocalRayResult hit(&object, &info, at.getBasis() * normal, distance);
    hit_fraction = result.addSingleResult(hit, true);
  }
};

struct GroundShape::CellTest {
  const GroundShape& shape;
  GroundRay& ray;
  int width = 0, length = 0;  // cells
  // Where along the walk (in its flat distance) the ray may come within the heights of
  // the patch walked: outside it, no cell need be looked at, and past it the walk ends.
  btScalar band_from = -std::numeric_limits<btScalar>::infinity();
  btScalar band_to = std::numeric_limits<btScalar>::infinity();
  btScalar rise = 0;  // height gained per unit of the walk's flat distance
  // The whole ray's flat length, and how far along it this walk begins: past the closest
  // hit so far, no cell can bring a closer one, and the walk ends there.
  btScalar ray_flat = std::numeric_limits<btScalar>::infinity();
  btScalar walk_from = 0;

  btVector3 corner(int x, int z) const { return shape.corner(x, z); }

  // Bullet's two triangles of a cell, in Bullet's order.
  void test(int x, int z) const {
    if (x < 0 || z < 0 || x >= width || z >= length) return;
    const btVector3 a = corner(x, z), b = corner(x, z + 1), c = corner(x + 1, z), d = corner(x + 1, z + 1);
    ray.triangle(a, b, c, x, z);
    ray.triangle(c, b, d, x, z);
  }

  // A ray within one cell, as a wheel's is: a triangle the ray stays wholly beyond, across
  // the cell's diagonal, is left out. The margin is more than the triangle test's tolerance
  // for a point past an edge (a ten-thousandth of the product of two sides, over the edge).
  void test_alone(int x, int z) const {
    if (x < 0 || z < 0 || x >= width || z >= length) return;
    const btVector3 a = corner(x, z), b = corner(x, z + 1), c = corner(x + 1, z), d = corner(x + 1, z + 1);
    const btVector3& scale = shape.m_localScaling;
    if (!(scale.x() > 0 && scale.z() > 0)) {
      ray.triangle(a, b, c, x, z);
      ray.triangle(c, b, d, x, z);
      return;
    }
    // Which side of the diagonal, in cells: below zero the first triangle's, above it the second's.
    const auto side = [&](const btVector3& p) {
      return (p.x() - a.x()) / scale.x() + (p.z() - a.z()) / scale.z() - 1;
    };
    const btScalar s0 = side(ray.from), s1 = side(ray.to);
    const btScalar margin = shape.diagonal_margin(static_cast<size_t>(z * width + x));
    if (std::min(s0, s1) <= margin) ray.triangle(a, b, c, x, z);
    if (std::max(s0, s1) >= -margin) ray.triangle(c, b, d, x, z);
  }

  static constexpr btScalar kWiden = 0.05f;
  // How far past the closest hit, in cells, the walk still goes: a hit lies within its
  // cell but for the triangle test's tolerance at the edges, and the walk's start within
  // a patch is found with some rounding.
  static constexpr btScalar kPastHit = 0.25f;

  // Whether the walk, at this distance along it, is already past the closest hit so far.
  bool past_hit(btScalar param) const { return walk_from + param > ray.hit_fraction * ray_flat + kPastHit; }

  // How far beyond its corners' heights a cell may still be met.
  static btScalar slack(btScalar lo, btScalar hi) {
    return kWiden * (hi - lo) + 1e-3f * (1 + std::fabs(hi) + std::fabs(lo));
  }

  // This walk from begin to end over a patch whose heights lie within lo..hi: its band is
  // where the cell test below could pass for some cell of the patch, widened further.
  CellTest over(const btVector3& begin, const btVector3& end, btScalar lo, btScalar hi) const {
    CellTest walk = *this;
    const btScalar dx = end.x() - begin.x(), dz = end.z() - begin.z();
    const btScalar flat = btSqrt(dx * dx + dz * dz);
    if (!(flat > 0.0001f)) return walk;  // straight down: every cell is tested
    const btScalar slack = kWiden * (hi - lo) + 1e-3f * (1 + 2 * (std::fabs(hi) + std::fabs(lo)));
    const btScalar low = lo - slack, high = hi + slack;
    walk.rise = (end.y() - begin.y()) / flat;
    constexpr btScalar kMargin = kWiden + 0.05f;
    if (walk.rise == 0) {
      if (begin.y() < low || begin.y() > high) walk.band_from = walk.band_to = -1;  // none
      return walk;
    }
    btScalar a = (low - begin.y()) / walk.rise, b = (high - begin.y()) / walk.rise;
    if (a > b) std::swap(a, b);
    walk.band_from = a - kMargin;
    walk.band_to = b + kMargin;
    return walk;
  }

  // The cell just crossed, unless the ray stays clear above or below all four corners
  // while it is over the cell. The stretch is widened by a twentieth of a cell and the
  // heights by a twentieth of their spread, more than the triangle test's own tolerance
  // for points on an edge. False once the walk is past its band.
  bool operator()(const WalkState& rs, const btVector3& begin, const btVector3&) const {
    const int x = rs.prev_x, z = rs.prev_z;
    if (rs.prev_param > band_to || past_hit(rs.prev_param)) return false;
    if (rs.param < band_from) return true;
    if (x < 0 || z < 0 || x >= width || z >= length) return true;
    if (rs.flat_length > 0.0001f) {
      const btScalar y0 = begin.y() + rise * (rs.prev_param - kWiden);
      const btScalar y1 = begin.y() + rise * (rs.param + kWiden);
      const CellBounds cell = shape.cell_bounds_[static_cast<size_t>(z * width + x)];
      if (std::min(y0, y1) > cell.hi || std::max(y0, y1) < cell.lo) return true;
    }
    test(x, z);
    return true;
  }
};

// Bullet's chunk pass: a chunk whose height bounds the ray passes over or under is left
// out whole, as Bullet leaves it out.
struct GroundShape::ChunkTest {
  const GroundShape& shape;
  const CellTest& cells;
  btVector3 begin, end, dir;

  bool operator()(const WalkState& rs, const btVector3&, const btVector3&) const {
    const int x = rs.prev_x, z = rs.prev_z;
    const btScalar chunk_size = static_cast<btScalar>(shape.m_vboundsChunkSize);
    if (cells.past_hit(rs.prev_param * chunk_size)) return false;
    if (x < 0 || z < 0 || x >= shape.m_vboundsGridWidth || z >= shape.m_vboundsGridLength) return true;
    const Range chunk = shape.m_vboundsGrid[x + z * shape.m_vboundsGridWidth];
    btVector3 enter = begin, exit = end;
    if (rs.flat_length > 0.0001f) {
      const btScalar flat_to_3d =
          static_cast<btScalar>(shape.m_vboundsChunkSize) * rs.length / rs.flat_length;
      enter = begin + dir * (rs.prev_param * flat_to_3d);
      exit = begin + dir * (rs.param * flat_to_3d);
      if (enter.y() > chunk.max && exit.y() > chunk.max) return true;
      if (enter.y() < chunk.min && exit.y() < chunk.min) return true;
    }
    CellTest walk = cells.over(enter, exit, chunk.min, chunk.max);
    walk.walk_from = rs.prev_param * chunk_size;
    walk_cells(walk, enter, exit);
    return true;
  }
};

void GroundShape::make_cell_bounds() const {
  const int width = m_heightStickWidth - 1, length = m_heightStickLength - 1;
  cell_bounds_.resize(static_cast<size_t>(width) * static_cast<size_t>(length));
  const auto height = [&](int x, int z) { return m_heightfieldDataFloat[z * m_heightStickWidth + x]; };
  for (int z = 0; z < length; ++z)
    for (int x = 0; x < width; ++x) {
      const btScalar a = height(x, z), b = height(x + 1, z), c = height(x, z + 1), d = height(x + 1, z + 1);
      const btScalar lo = std::min(std::min(a, b), std::min(c, d));
      const btScalar hi = std::max(std::max(a, b), std::max(c, d));
      const btScalar slack = CellTest::slack(lo, hi);
      cell_bounds_[static_cast<size_t>(z * width + x)] = {lo - slack, hi + slack};
    }
}

void GroundShape::cast_ray(GroundRay& ray, const btVector3& from, const btVector3& to) const {
  // The ground is made by the physics system alone: float heights, y up, no flipped or
  // diamond-cut cells.
  btAssert(m_heightDataType == PHY_FLOAT && m_upAxis == 1 && !m_flipQuadEdges && !m_useDiamondSubdivision);
  const btVector3 begin = from / m_localScaling + m_localOrigin;
  const btVector3 end = to / m_localScaling + m_localOrigin;
  if (cell_bounds_.empty()) make_cell_bounds();
  CellTest cells{*this, ray, m_heightStickWidth - 1, m_heightStickLength - 1};
  const int bx = static_cast<int>(std::floor(begin.x())), bz = static_cast<int>(std::floor(begin.z()));
  const int ex = static_cast<int>(std::floor(end.x())), ez = static_cast<int>(std::floor(end.z()));
  if (bx == ex && bz == ez) {  // within one cell, as a ray straight down is
    cells.test_alone(bx, ez);
    return;
  }
  const btVector3 diff = end - begin;
  const btScalar flat2 = diff.x() * diff.x() + diff.z() * diff.z();
  cells.ray_flat = btSqrt(flat2);
  const btScalar chunk = static_cast<btScalar>(m_vboundsChunkSize);
  if (m_vboundsGrid.size() == 0 || flat2 < chunk * chunk) {
    walk_cells(cells.over(begin, end, m_minHeight, m_maxHeight), begin, end);
    return;
  }
  ChunkTest chunks{*this, cells, begin, end, diff.normalized()};
  walk_cells(chunks, begin / chunk, end / chunk);
}

void ray_test_ground(const btVector3& from, const btVector3& to, const btCollisionObject& o,
                     const GroundShape& shape, btCollisionWorld::RayResultCallback& result) {
  const btTransform& at = o.getWorldTransform();
  const btTransform to_local = at.inverse();
  const btVector3 local_from = to_local * from, local_to = to_local * to;
  GroundRay ray{local_from, local_to, result.m_flags, result.m_closestHitFraction, result, o, at};
  shape.cast_ray(ray, local_from, local_to);
}

}  // namespace engine::physics_detail
