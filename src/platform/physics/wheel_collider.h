#pragma once
// A ray-cast suspension wheel on a child object of a body. The wheel hangs below its
// object along the object's down axis, rolls along its forward axis and grips along
// its right axis. Motor and brake torque go in; grounding, spin and load come out.
#include "platform/component.h"
#include "platform/math.h"
#include "platform/physics/physics_types.h"

namespace engine {

class PhysicsSystem;

struct WheelHit {
  Collider* collider = nullptr;
  Vec3 point{};
  Vec3 normal{};
  float force = 0;          // suspension load, newtons
  float forward_slip = 0;   // metres per second the tread slides along the ground
  float sideways_slip = 0;  // metres per second the wheel slides sideways
};

class WheelCollider : public Behaviour<WheelCollider> {
 public:
  Vec3 center{};  // mount point in the object's local space
  float radius = 0.5f;
  float suspension_distance = 0.3f;
  float spring = 35000;         // newtons per metre of compression
  float damper = 4500;          // newtons per metre per second
  float mass = 20;              // spins the wheel up in the air
  float forward_friction = 1;   // grip coefficient along the tread
  float sideways_friction = 1;  // grip coefficient across it
  // How fast a tread spinning beyond its grip slides over the ground; sets how
  // quickly skid steering turns a tracked body.
  float max_slip_speed = 2;
  float wheel_damping = 0.25f;  // newton-metres per radian per second, in the air
  // Share of its load with which a wheel that is neither driven nor rolling holds its
  // place, as a tracked body's gearbox does on a hillside; 0 lets it roll away freely.
  float idle_hold = 0;
  float motor_torque = 0;  // newton-metres, positive drives forward
  float brake_torque = 0;  // newton-metres, opposes spin

  bool is_grounded() const { return grounded_; }
  float rpm() const { return spin_ * 60.f / (2.f * kPi); }
  // Spin angle in degrees, [0, 360).
  float rotation_angle() const { return angle_; }
  // Wheel centre and rotation (spin included) for drawing.
  void world_pose(Vec3& position, Quat& rotation) const;
  bool ground_hit(WheelHit& hit) const;

  void on_enable() override;
  void on_disable() override;

 private:
  friend class PhysicsSystem;
  bool grounded_ = false;
  float spin_ = 0;  // radians per second
  float angle_ = 0;
  float compression_ = 0;  // metres
  WheelHit hit_{};
  Ref<Collider> hit_collider_;
};

}  // namespace engine
