/*
 * Turns pushes on a body into running totals, one per mode, which the physics system hands to
 * Bullet and clears at its next step. Nothing here changes the velocity itself, so a velocity read
 * straight after a push is still the old one. Pushes on a kinematic body are dropped at that step.
 */
#include "platform/physics/rigid_body.h"

#include "platform/object.h"
#include "platform/physics/physics_system.h"
#include "platform/world.h"

namespace engine {

void RigidBody::on_enable() { world().system<PhysicsSystem>().attach(*this); }
void RigidBody::on_disable() { world().system<PhysicsSystem>().detach(*this); }

void RigidBody::add_force(Vec3 force, ForceMode mode, Space space) {
  // The rotation is applied at the call, so turning the object before the step does not turn the
  // push.
  if (space == Space::local) force = object().rotation() * force;
  switch (mode) {
    case ForceMode::force:
      pending_.force += force;
      break;
    case ForceMode::acceleration:
      pending_.acceleration += force;
      break;
    case ForceMode::impulse:
      pending_.impulse += force;
      break;
    case ForceMode::velocity_change:
      pending_.velocity_change += force;
      break;
  }
  pending_.any = true;
}

void RigidBody::add_torque(Vec3 torque, ForceMode mode, Space space) {
  if (space == Space::local) torque = object().rotation() * torque;
  switch (mode) {
    case ForceMode::force:
      pending_.torque += torque;
      break;
    case ForceMode::acceleration:
      pending_.angular_acceleration += torque;
      break;
    case ForceMode::impulse:
      pending_.angular_impulse += torque;
      break;
    case ForceMode::velocity_change:
      pending_.angular_velocity_change += torque;
      break;
  }
  pending_.any = true;
}

void RigidBody::add_force_at_position(Vec3 force, Vec3 world_point, ForceMode mode) {
  add_force(force, mode);
  // The turning part: modes that ignore mass still turn by the push a mass would feel.
  const Vec3 arm = world_point - world_center_of_mass();
  const bool massless = mode == ForceMode::acceleration || mode == ForceMode::velocity_change;
  const Vec3 torque = cross(arm, massless ? force * mass : force);
  // The mass is already in the torque, so acceleration goes in as force and velocity_change as
  // impulse: with mass 2, an acceleration of 3 on an arm of 1 across it gives a torque of 6.
  add_torque(torque, mode == ForceMode::acceleration || mode == ForceMode::force ? ForceMode::force
                                                                                 : ForceMode::impulse);
}

void RigidBody::add_explosion_force(float force, Vec3 centre, float radius, float upwards_modifier,
                                    ForceMode mode) {
  const Vec3 at = world_center_of_mass();
  const float d = distance(at, centre);
  if (radius > 0 && d > radius) return;
  // Linear in distance: force 100 with radius 10 at 4 metres pushes with 60.
  const float falloff = radius > 0 ? 1.f - d / radius : 1.f;
  Vec3 dir = (at - (centre - Vec3::up() * upwards_modifier)).normalized();
  // A body exactly at the lowered centre has no direction away from it, so it goes straight up.
  if (dir == Vec3{}) dir = Vec3::up();
  add_force(dir * (force * falloff), mode);
}

Vec3 RigidBody::world_center_of_mass() const {
  const Object& o = object();
  // Rotated but not scaled: the object's scale does not shift the centre of mass.
  return o.position() + o.rotation() * center_of_mass;
}

Vec3 RigidBody::point_velocity(Vec3 world_point) const {
  return velocity + cross(angular_velocity, world_point - world_center_of_mass());
}

}  // namespace engine
