#pragma once
// A rigid body on a scene object. The fields are the authored values and the live
// state: the physics system reads them before each step (a change made by the game
// takes effect then) and writes velocity and pose back after it. A dynamic body that has
// been at rest for two seconds sleeps (velocity reads exactly zero) until a force, a
// velocity, a hand move, a driven wheel, a contact or a change of what it rests on wakes it.
#include "platform/component.h"
#include "platform/math.h"
#include "platform/physics/physics_types.h"

namespace engine {

class PhysicsSystem;

class RigidBody : public Behaviour<RigidBody> {
 public:
  float mass = 1;
  float drag = 0;              // linear damping, per second
  float angular_drag = 0.05f;  // angular damping, per second
  bool use_gravity = true;
  bool is_kinematic = false;  // follows its object; forces do nothing
  bool interpolate = false;   // kept for the renderer
  bool continuous_collision = false;
  float max_angular_velocity = 7;  // radians per second
  Vec3 center_of_mass{};           // in the object's axes, metres from its origin
  Vec3 velocity{};                 // world, metres per second
  Vec3 angular_velocity{};         // world, radians per second

  void add_force(Vec3 force, ForceMode mode = ForceMode::force, Space space = Space::world);
  void add_torque(Vec3 torque, ForceMode mode = ForceMode::force, Space space = Space::world);
  void add_force_at_position(Vec3 force, Vec3 world_point, ForceMode mode = ForceMode::force);
  // Push away from centre: full force at the centre, none at radius and beyond (a
  // radius of 0 reaches everywhere). The push starts upwards_modifier metres below
  // the centre, which lifts what it hits.
  void add_explosion_force(float force, Vec3 centre, float radius, float upwards_modifier = 0,
                           ForceMode mode = ForceMode::force);

  Vec3 world_center_of_mass() const;
  // Velocity of a world point fixed to the body.
  Vec3 point_velocity(Vec3 world_point) const;

  void on_enable() override;
  void on_disable() override;

 private:
  friend class PhysicsSystem;
  // Accumulated until the next physics step, world axes.
  struct Pending {
    Vec3 force, acceleration, impulse, velocity_change;
    Vec3 torque, angular_acceleration, angular_impulse, angular_velocity_change;
    bool any = false;
  };
  Pending pending_;
};

}  // namespace engine
