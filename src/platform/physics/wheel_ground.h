#pragma once
// Private to the physics folder: the height-field ground under one body's wheels, met by
// their suspension rays.
#include <array>
#include <cstdint>

#include "platform/physics/bullet_scene.h"

namespace engine::physics_detail {

// A wheel's ray is short and hangs nearly straight down, so that it mostly stays within
// one cell of the ground, and the wheels of a tank mostly stand on a few triangles. Such
// a ray meets the ground as the general ground ray meets it, bit for bit, with what each
// triangle is to any ray (its corners, its plane, its normal as the hit reports it)
// worked out once and kept from step to step while the ground stays as it was. A ray that
// leaves its cell goes the general way.
class WheelGround {
 public:
  // The ground o under the wheels of one body, which ray stands for: false when these
  // rays cannot be cast against it this way. Good for the body's rays of this step; the
  // cells found before stay while o's shape, its heights there and its turn are the same.
  bool start(const btCollisionObject& o, const GroundShape& shape, const RayHitCallback& ray);
  // The ground's part of the ray from -> to, as ray_test_ground gives it. When the ground
  // is what the ray met closest so far, its normal made unit; otherwise null.
  const btVector3* cast(const btVector3& from, const btVector3& to, RayHitCallback& ray);

 private:
  // One of a cell's two triangles, as every ray finds it before the ray itself counts.
  struct Triangle {
    bool made = false;
    btVector3 v0, v1, v2;
    btVector3 normal;             // across the triangle, not unit, as the test reads it
    btScalar plane = 0;           // where the plane lies along normal
    btScalar edge_tolerance = 0;  // how far off an edge a ray still meets it, from normal
    // The corners' x, y and z side by side (v0, v1, v2 and a spare), for the three edges'
    // tests at once.
    alignas(16) std::array<btScalar, 4> xs{}, ys{}, zs{};
    // The hit's normal in the world, for a ray from above (0) and from below (1), and the
    // same made unit; worked out at the first hit of each.
    std::array<btVector3, 2> world, unit;
    std::array<bool, 2> ready{};
  };
  // A cell the rays have come down in: how far past its diagonal a ray may pass and still
  // meet the triangle beyond, and its triangles as far as worked out.
  struct Cell {
    int64_t key = -1;
    std::array<btScalar, 4> heights{};  // at its corners, as the triangles were made from them
    btScalar margin = 0;
    std::array<Triangle, 2> halves;
  };
  Cell& cell(int x, int z);
  Cell& new_cell(int64_t key, const std::array<btScalar, 4>& heights);
  // Mostly made already, by a ray of an earlier step or a wheel before.
  Triangle& triangle(Cell& c, int x, int z, int half) {
    Triangle& t = c.halves[static_cast<size_t>(half)];
    if (!t.made) make_triangle(t, x, z, half);
    return t;
  }
  void make_triangle(Triangle& t, int x, int z, int half);
  // Whether the point on t's plane lies within t, as inside_triangle finds it.
  static bool inside(const Triangle& t, const btVector3& point);
  // A ray's end in the ground's frame, as its inverse transform gives it, and in cells, as
  // the ground's own ray finds them.
  void into_ground(const btVector3& v, btVector3& local, btVector3& cells) const;
  // Whether a ray from begin to end (in cells) stays over one cell, which, and how far
  // each end lies past the cell's diagonal.
  static bool one_cell(const btVector3& begin, const btVector3& end, int& x, int& z, btScalar& s0,
                       btScalar& s1);
  // The test of btTriangleRaycastCallback, step for step, on the ray in the shape's
  // frame: a hit before what the ray met so far is what the ray now holds.
  void meet(Triangle& t, const btVector3& from, const btVector3& to, RayHitCallback& ray);

  const btCollisionObject* object_ = nullptr;
  const GroundShape* shape_ = nullptr;
  // What the cells kept were worked out from, besides their heights.
  const float* heights_ = nullptr;
  int sticks_x_ = 0, sticks_z_ = 0;
  btVector3 scaling_{0, 0, 0}, origin_{0, 0, 0};
  btMatrix3x3 basis_ = btMatrix3x3::getIdentity();
  ColliderRec* collider_ = nullptr;  // null when the ray's filter leaves out every hit
  // Into the ground's frame and on into its cells, by lanes: the basis of the ground's
  // inverse transform by columns, its origin, and the shape's scaling and origin.
  alignas(16) std::array<std::array<btScalar, 4>, 3> to_local_{};
  alignas(16) std::array<btScalar, 4> local_origin_{}, cell_scaling_{}, cell_origin_{};
  // The cells the body's rays have come down in, the oldest given up first.
  std::array<Cell, 16> cells_;
  size_t next_ = 0;
  size_t last_ = 0;                 // the cell found last: the next wheel in the row mostly stands in it too
  const btVector3* met_ = nullptr;  // the unit normal of the ray's hit on the ground
};

}  // namespace engine::physics_detail
