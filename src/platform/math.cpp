/*
 * Holds the longer rotation and angle routines behind the vector and quaternion types. Quaternions
 * are built from euler angles or from a viewing direction, and turned back into angles by
 * to_euler(). rotate_towards() measures the gap with angle_between() and lets slerp() cover a
 * share of it.
 */
#include "platform/math.h"

namespace engine {

Quat Quat::euler(float x_deg, float y_deg, float z_deg) {
  return axis_angle(Vec3::up(), y_deg) * axis_angle(Vec3::right(), x_deg) *
         axis_angle(Vec3::forward(), z_deg);
}

Vec3 Quat::to_euler() const {
  // Inverse of euler(): R = Ry * Rx * Rz.
  const Quat q = normalized();
  const float sinx = 2.f * (q.w * q.x - q.y * q.z);
  float ex, ey, ez;
  // Within about a degree of straight up or down, yaw and roll turn about the same axis and cannot
  // be told apart. The whole turn is given to yaw and roll is set to 0.
  if (std::fabs(sinx) >= 0.9999f) {
    ex = std::copysign(kPi / 2.f, sinx);
    ey = 2.f * std::atan2(q.y, q.w);
    ez = 0.f;
  } else {
    ex = std::asin(sinx);
    ey = std::atan2(2.f * (q.w * q.y + q.x * q.z), 1.f - 2.f * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2.f * (q.w * q.z + q.x * q.y), 1.f - 2.f * (q.x * q.x + q.z * q.z));
  }
  auto wrap = [](float rad) {
    float d = std::fmod(rad * kRad2Deg, 360.f);
    if (d < 0) d += 360.f;
    // A tiny negative angle plus 360 can round to exactly 360 in float, which would break the [0,
    // 360) range.
    if (d >= 360.f) d -= 360.f;
    return d;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
  const Vec3 f = forward.normalized();
  if (f.length_sq() < 1e-12f) return {};
  Vec3 r = cross(up, f);
  // Looking along up leaves no sideways direction, so the world's forward takes its place: f = (0,
  // 1, 0) gives r = (-1, 0, 0).
  if (r.length_sq() < 1e-12f) r = cross(Vec3::forward(), f);
  r = r.normalized();
  const Vec3 u = cross(f, r);
  // Rotation matrix columns r, u, f to quaternion.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float tr = m00 + m11 + m22;
  Quat q;
  // Each branch divides by four times a component that is large enough, which keeps s away from
  // zero. A half turn about Y has trace -1 and m11 = 1, so s = 4 and y = 1.
  if (tr > 0) {
    const float s = std::sqrt(tr + 1.f) * 2.f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.f + m00 - m11 - m22) * 2.f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.f + m11 - m00 - m22) * 2.f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.f + m22 - m00 - m11) * 2.f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quat slerp(Quat a, Quat b, float t) {
  t = clamp01(t);
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation; flipping one makes the blend take the shorter way.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(th) approaches 0, so a normalized straight blend is used. This
  // also keeps a dot product rounded above 1 away from acos.
  if (d > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
  }
  const float th = std::acos(d);
  const float sa = std::sin((1 - t) * th) / std::sin(th);
  const float sb = std::sin(t * th) / std::sin(th);
  return Quat{a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb}
      .normalized();
}

Quat rotate_towards(Quat from, Quat to, float max_degrees) {
  const float angle = angle_between(from, to);
  if (angle <= 1e-4f) return to;
  // With 90 degrees to go and a limit of 30, t is 1/3; the cap at 1 prevents overshooting.
  return slerp(from, to, std::min(1.f, max_degrees / angle));
}

float angle_between(Vec3 a, Vec3 b) {
  const float d = std::sqrt(a.length_sq() * b.length_sq());
  if (d < 1e-12f) return 0.f;
  return std::acos(std::clamp(dot(a, b) / d, -1.f, 1.f)) * kRad2Deg;
}

float signed_angle(Vec3 a, Vec3 b, Vec3 axis) {
  const float u = angle_between(a, b);
  return dot(axis, cross(a, b)) < 0 ? -u : u;
}

float delta_angle(float a, float b) {
  // fmod keeps the sign, so one correction is enough: from 350 to 10 is -340, which becomes 20.
  float d = std::fmod(b - a, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}

}  // namespace engine
