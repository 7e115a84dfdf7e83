// The ground's triangles under a box, as Bullet's height field gives them to contact
// tests: every tank wheel, hull and shell near the ground asks for them at every step.
#include "platform/physics/bullet_scene.h"

#include <cmath>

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

}  // namespace

void GroundShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                      const btVector3& aabbMax) const {
  // Only the ground as this game makes it: heights as floats, y up.
  if (m_heightDataType != PHY_FLOAT || m_upAxis != 1) {
    btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
    return;
  }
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
  const int start_x = btMax(0, static_cast<int>(std::floor(lo.getX() - kSliver)));
  const int end_x = btMin(m_heightStickWidth - 1, static_cast<int>(std::ceil(hi.getX() + kSliver)));
  const int start_j = btMax(0, static_cast<int>(std::floor(lo.getZ() - kSliver)));
  const int end_j = btMin(m_heightStickLength - 1, static_cast<int>(std::ceil(hi.getZ() + kSliver)));

  const Range wanted(aabbMin[1], aabbMax[1]);
  const int first = m_flipTriangleWinding ? 2 : 0, last = m_flipTriangleWinding ? 0 : 2;
  for (int j = start_j; j < end_j; j++)
    for (int x = start_x; x < end_x; x++) {
      btVector3 v[3];
      if (m_flipQuadEdges || (m_useDiamondSubdivision && !((j + x) & 1)) ||
          (m_useZigzagSubdivision && !(j & 1))) {
        v[first] = corner(x, j);
        v[1] = corner(x, j + 1);
        v[last] = corner(x + 1, j + 1);
        Range up = up_range(v[0][1], v[1][1], v[2][1]);
        if (up.overlaps(wanted)) callback->processTriangle(v, 2 * x, j);
        v[1] = v[last];
        v[last] = corner(x + 1, j);
        widen(up, v[last][1]);
        if (up.overlaps(wanted)) callback->processTriangle(v, 2 * x + 1, j);
      } else {
        v[first] = corner(x, j);
        v[1] = corner(x, j + 1);
        v[last] = corner(x + 1, j);
        Range up = up_range(v[0][1], v[1][1], v[2][1]);
        if (up.overlaps(wanted)) callback->processTriangle(v, 2 * x, j);
        v[first] = v[last];
        v[last] = corner(x + 1, j + 1);
        widen(up, v[last][1]);
        if (up.overlaps(wanted)) callback->processTriangle(v, 2 * x + 1, j);
      }
    }
}

}  // namespace engine::physics_detail
