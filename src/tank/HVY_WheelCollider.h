#pragma once
// One road wheel of the tank: the physics wheel on the same object plus the wheel
// speed the drive controller averages per track.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/physics/physics.h"

class HVY_WheelCollider : public engine::Behaviour<HVY_WheelCollider> {
 public:
  engine::Ref<engine::WheelCollider> wheelCollider;  // the engine wheel; found at wake-up if unset
  float wheelRPMToSpeed = 0;

  engine::WheelCollider* Wheel() const { return wheelCollider.get(); }
  bool isGrounded() const { return Wheel() && Wheel()->is_grounded(); }
  float rpm() const { return Wheel() ? Wheel()->rpm() : 0.f; }
  float radius() const { return Wheel() ? Wheel()->radius : 0.f; }

  // Motor torque is dropped above the speed limit and while the wheel is off the ground.
  void ApplyMotorTorque(float torque, float speed, float maxSpeed);
  void ApplyBrakeTorque(float torque);

  void on_awake() override;
  void on_physics_step() override;

 private:
  // The hull's body, kept from the first look-up: finding it again up the hierarchy at
  // every physics step of every wheel costs more than the rest of the step.
  engine::Ref<engine::RigidBody> hull_;
};
