#pragma once
// Small vector maths for the scene: metres, degrees at the edges, radians inside.
#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

// Equal bit for bit, which is what "unchanged" means where a value is kept to skip work:
// a value that stays NaN is unchanged, a zero that turns negative is not.
template <class T>
bool same_bits(const T& a, const T& b) {
  static_assert(sizeof(T) % sizeof(float) == 0, "compared as whole floats");
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.f;
constexpr float kRad2Deg = 180.f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  // Compares exactly, component by component, with no tolerance for rounding.
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  float length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float length_sq() const { return x * x + y * y + z * z; }
  Vec3 normalized() const {
    const float l = length();
    // A vector too short to have a usable direction becomes zero instead of being divided by
    // almost nothing, so callers can test the result for zero length.
    return l > 1e-9f ? *this / l : Vec3{};
  }
  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
// t is not clamped here, unlike in the float version below: t = 1.5 goes half the distance past b.
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vec3 move_towards(Vec3 from, Vec3 to, float max_step) {
  const Vec3 d = to - from;
  const float l = d.length();
  // Lands exactly on the target once it is within one step, so repeated calls neither overshoot
  // nor jitter. From 0 to 10 along one axis with a step of 4, the positions are 4, 8, 10. The
  // length test also avoids dividing by zero.
  return (l <= max_step || l < 1e-9f) ? to : from + d / l * max_step;
}

// Unit quaternion; euler angles in degrees, applied Z then X then Y (yaw outermost),
// so a yaw-pitch-roll triple reads as a tank or camera would describe it.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  // Compares components, not rotations: q and -q turn a vector alike but are unequal here.
  constexpr bool operator==(const Quat&) const = default;
  static constexpr Quat identity() { return {}; }
  static Quat axis_angle(Vec3 axis, float degrees) {
    const Vec3 a = axis.normalized();
    // A quaternion holds half the angle. A turn of 90 degrees about up uses 45, giving about (0,
    // 0.707, 0, 0.707). The axis may have any length, as it is normalized first.
    const float h = degrees * kDeg2Rad * 0.5f;
    const float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  static Quat euler(float x_deg, float y_deg, float z_deg);
  static Quat euler(Vec3 deg) { return euler(deg.x, deg.y, deg.z); }
  static Quat look_rotation(Vec3 forward, Vec3 up = Vec3::up());
  Vec3 to_euler() const;  // degrees, each in [0, 360)
  // Undoes the rotation only for a unit quaternion, since it does not divide by the squared
  // length.
  constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
  Quat normalized() const {
    const float l = std::sqrt(x * x + y * y + z * z + w * w);
    // A quaternion of almost no length falls back to no rotation.
    return l > 1e-9f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
  }
  // The right operand acts first: (a * b) * v equals a * (b * v). Swapping the operands generally
  // gives another rotation.
  constexpr Quat operator*(Quat q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  constexpr Vec3 operator*(Vec3 v) const {
    const Vec3 u{x, y, z};
    // Gives the same result as q * v * conjugate(q) with two cross products and no full quaternion
    // products. It holds for unit quaternions; another length would distort the vector.
    const Vec3 t = cross(u, v) * 2.f;
    return v + t * w + cross(u, t);
  }
};

inline float angle_between(Quat a, Quat b) {
  // The absolute value treats q and -q as one rotation, so the result lies between 0 and 180
  // degrees. The cap at 1 below keeps rounding from pushing acos out of its domain.
  const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 2.f * std::acos(std::min(d, 1.f)) * kRad2Deg;
}
Quat slerp(Quat a, Quat b, float t);
Quat rotate_towards(Quat from, Quat to, float max_degrees);
// Unsigned angle in degrees between two directions.
float angle_between(Vec3 a, Vec3 b);
// Signed angle in degrees from a to b around axis.
float signed_angle(Vec3 a, Vec3 b, Vec3 axis);

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// A NaN fails both comparisons and comes back unchanged.
constexpr float clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline float move_towards(float from, float to, float max_step) {
  // Returns the target itself within reach, so no rounding remains. From 5 towards 0 with a step
  // of 2, the values are 3, 1, 0.
  return std::fabs(to - from) <= max_step ? to : from + (to > from ? max_step : -max_step);
}
// Difference b - a of two angles in degrees, wrapped to (-180, 180].
float delta_angle(float a, float b);

}  // namespace engine
