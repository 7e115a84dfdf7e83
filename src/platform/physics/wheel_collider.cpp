/*
 * Registers a wheel with the physics system while it is enabled, and turns the contact,
 * compression and spin that system writes into a drawing pose and a hit record.
 */
#include "platform/physics/wheel_collider.h"

#include <algorithm>

#include "platform/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/world.h"

namespace engine {

void WheelCollider::on_enable() { world().system<PhysicsSystem>().attach(*this); }
void WheelCollider::on_disable() {
  world().system<PhysicsSystem>().detach(*this);
  // Without this, a disabled wheel would still report its last contact.
  grounded_ = false;
}

void WheelCollider::world_pose(Vec3& position, Quat& rotation) const {
  const Object& o = object();
  const float travel = std::max(suspension_distance, 0.f);
  // Hanging fully out in the air; pushed up by the compression on the ground.
  const float drop = grounded_ ? std::clamp(travel - compression_, 0.f, travel) : travel;
  // Travel 0.3 with compression 0.1 drops the wheel 0.2; compression beyond the travel leaves it
  // at the mount.
  position = o.transform_point(center) - o.up() * drop;
  rotation = o.rotation() * Quat::axis_angle(Vec3::right(), angle_);
}

bool WheelCollider::ground_hit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  // The physics step stores hit_ with a null collider, so the pointer comes from the ref.
  hit.collider = hit_collider_.get();
  return true;
}

}  // namespace engine
