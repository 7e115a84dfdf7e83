#include "autopilot/Hulls.h"

#include <algorithm>
#include <cmath>

#include "platform/object.h"
#include "platform/physics/collider.h"

namespace autopilot {

namespace {

constexpr const char* kHullTag = "E1";
// Far more than a float's rounding of a point anywhere on a battlefield (a few km).
constexpr float kClearOfBox = 0.05f;

// How far the shape reaches from its centre, in the object's local units scaled: the
// physics builds it from the same numbers (a box's half size, a capsule's half length).
bool Reach(const engine::Collider& c, engine::Vec3 scale, float& reach) {
  const engine::Vec3 s{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  const float most = std::max({s.x, s.y, s.z});
  switch (c.shape()) {
    case engine::ShapeKind::box:
      reach = engine::scale(c.size(), s).length() * 0.5f;
      return true;
    case engine::ShapeKind::sphere:
      reach = std::fabs(c.radius()) * most;
      return true;
    case engine::ShapeKind::capsule:
      reach = std::max(std::fabs(c.height()) * 0.5f, std::fabs(c.radius())) * most;
      return true;
    case engine::ShapeKind::mesh:
      reach = 0;
      if (c.mesh())
        for (const engine::Vec3& v : c.mesh()->vertices)
          reach = std::max(reach, engine::scale(v, s).length());
      return true;
    case engine::ShapeKind::height_field:
      return false;
  }
  return false;
}

}  // namespace

const engine::Object* BodyOf(const engine::Collider& c) {
  const engine::Object& o = c.object();
  if (!o.compare_tag(kHullTag)) return nullptr;
  return o.parent();
}

bool AddHullBalls(const engine::Object& body, std::vector<HullBall>& out) {
  // Asked for every enemy near each shell's flight: the list is kept, not made anew.
  thread_local std::vector<engine::Collider*> colliders;
  for (const engine::Object* part : body.children()) {
    // Those on a part that is off are not in the physics; those further down are
    // another body's.
    if (!part || !part->compare_tag(kHullTag) || !part->active_in_hierarchy()) continue;
    colliders.clear();
    part->get_all<engine::Collider>(colliders);
    for (const engine::Collider* c : colliders) {
      // One that does not run is not in the physics.
      if (!c->running()) continue;
      float reach = 0;
      if (!Reach(*c, part->lossy_scale(), reach)) return false;
      out.push_back({part->transform_point(c->center()), reach});
    }
  }
  return true;
}

bool ComesNear(engine::Vec3 a, engine::Vec3 b, const HullBall& ball, float slack) {
  // Most segments of a shell's flight pass far from a hull: clear of the segment's box by
  // more than the rounding of the closest point, the ball is clear of the segment.
  const engine::Vec3 c = ball.centre;
  const float clear = ball.radius + slack + kClearOfBox;
  if (c.x - std::max(a.x, b.x) > clear || std::min(a.x, b.x) - c.x > clear ||
      c.y - std::max(a.y, b.y) > clear || std::min(a.y, b.y) - c.y > clear ||
      c.z - std::max(a.z, b.z) > clear || std::min(a.z, b.z) - c.z > clear)
    return false;
  const engine::Vec3 ab = b - a;
  const float along = ab.length_sq();
  const float t = along > 0 ? std::clamp(engine::dot(ball.centre - a, ab) / along, 0.f, 1.f) : 0.f;
  const float reach = ball.radius + slack;
  return (a + ab * t - ball.centre).length_sq() <= reach * reach;
}

}  // namespace autopilot
