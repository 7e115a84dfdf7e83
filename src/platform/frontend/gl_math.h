/*
 * Builds the model, view and projection matrices and applies them to points. They work on column
 * vectors, so a chain reads right to left: projection * view * model takes a model point to clip
 * space.
 */
#pragma once
// Column-major 4x4 matrices for the GL side of the window.
#include <cmath>

#include "platform/math.h"

namespace engine::frontend {

struct Mat4 {
  // Starts as identity, so the builders below set only the entries that differ.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column major
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  // The product applies o first, then this matrix.
  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
        r.at(row, c) = s;
      }
    return r;
  }
  // Leaves out the bottom row, so it suits only matrices without perspective; project keeps w for
  // the others.
  Vec3 transform_point(Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  // x, y, z and w of the projected point.
  void project(Vec3 p, float out[4]) const {
    for (int row = 0; row < 4; ++row)
      out[row] = at(row, 0) * p.x + at(row, 1) * p.y + at(row, 2) * p.z + at(row, 3);
  }

  static Mat4 trs(Vec3 t, Quat q, Vec3 s) {
    Mat4 r;
    // Each column is an axis scaled, then rotated.
    const Vec3 x = q * Vec3{s.x, 0, 0}, y = q * Vec3{0, s.y, 0}, z = q * Vec3{0, 0, s.z};
    r.at(0, 0) = x.x, r.at(1, 0) = x.y, r.at(2, 0) = x.z;
    r.at(0, 1) = y.x, r.at(1, 1) = y.y, r.at(2, 1) = y.z;
    r.at(0, 2) = z.x, r.at(1, 2) = z.y, r.at(2, 2) = z.z;
    r.at(0, 3) = t.x, r.at(1, 3) = t.y, r.at(2, 3) = t.z;
    return r;
  }
  // The scene is left handed (z forward); GL's view space looks down -z.
  static Mat4 view(Vec3 eye, Quat q) {
    const Vec3 r = q * Vec3::right(), u = q * Vec3::up(), f = q * Vec3::forward();
    Mat4 v;
    v.at(0, 0) = r.x, v.at(0, 1) = r.y, v.at(0, 2) = r.z, v.at(0, 3) = -dot(r, eye);
    v.at(1, 0) = u.x, v.at(1, 1) = u.y, v.at(1, 2) = u.z, v.at(1, 3) = -dot(u, eye);
    // Negating forward puts a point 10 units ahead at z -10. This mirrors the space, which
    // reverses triangle winding.
    v.at(2, 0) = -f.x, v.at(2, 1) = -f.y, v.at(2, 2) = -f.z, v.at(2, 3) = dot(f, eye);
    return v;
  }
  static Mat4 perspective(float fov_y_deg, float aspect, float near_clip, float far_clip) {
    const float f = 1.f / std::tan(fov_y_deg * kDeg2Rad * 0.5f);
    Mat4 p;
    p.at(0, 0) = f / aspect;
    p.at(1, 1) = f;
    p.at(2, 2) = (far_clip + near_clip) / (near_clip - far_clip);
    p.at(2, 3) = 2 * far_clip * near_clip / (near_clip - far_clip);
    // Puts -z, the distance ahead, into w. After division by w the near plane lands at -1 and the
    // far plane at 1.
    p.at(3, 2) = -1;
    p.at(3, 3) = 0;
    return p;
  }
  // Maps the box to -1..1 on each axis: with l 0 and r 1280, x 320 becomes -0.5.
  static Mat4 ortho(float l, float r, float b, float t, float n, float f) {
    Mat4 p;
    p.at(0, 0) = 2 / (r - l);
    p.at(1, 1) = 2 / (t - b);
    p.at(2, 2) = -2 / (f - n);
    p.at(0, 3) = -(r + l) / (r - l);
    p.at(1, 3) = -(t + b) / (t - b);
    p.at(2, 3) = -(f + n) / (f - n);
    return p;
  }
};

}  // namespace engine::frontend
