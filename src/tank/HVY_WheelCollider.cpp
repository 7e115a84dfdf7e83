#include "tank/HVY_WheelCollider.h"

#include <vector>

#include "platform/object.h"

namespace {

// Holds on a grade of 0.8, beyond the steepest ground a tank can climb.
constexpr float kTrackHold = 0.8f;

engine::Object* TankRoot(const engine::Object& wheel) {
  engine::RigidBody* hull = wheel.get_in_parent<engine::RigidBody>();
  return hull ? &hull->object() : nullptr;
}

}  // namespace

void HVY_WheelCollider::on_awake() {
  if (!wheelCollider) wheelCollider = object().get<engine::WheelCollider>();
  engine::WheelCollider* wheel = Wheel();
  engine::RigidBody* hull = object().get_in_parent<engine::RigidBody>();
  if (!wheel || !hull) return;
  // Tracks do not freewheel: let go on a hillside, the tank stays where it stopped.
  wheel->idle_hold = kTrackHold;
  // Light wheels spin up freely in the air; the hull's share keeps them from fluttering.
  std::vector<HVY_WheelCollider*> all;
  TankRoot(object())->get_all_in_children(all, true);
  if (!all.empty()) wheel->mass = hull->mass / 10.f / static_cast<float>(all.size());
}

void HVY_WheelCollider::ApplyMotorTorque(float torque, float speed, float maxSpeed) {
  engine::WheelCollider* wheel = Wheel();
  if (!wheel) return;
  wheel->motor_torque = (speed > maxSpeed || !wheel->is_grounded()) ? 0.f : torque;
}

void HVY_WheelCollider::ApplyBrakeTorque(float torque) {
  if (engine::WheelCollider* wheel = Wheel()) wheel->brake_torque = torque;
}

void HVY_WheelCollider::on_physics_step() {
  if (!hull_) hull_ = engine::Ref<engine::RigidBody>(object().get_in_parent<engine::RigidBody>());
  const engine::RigidBody* hull = hull_.get();
  const float vertical_scale = hull ? hull->object().lossy_scale().y : 1.f;
  wheelRPMToSpeed = rpm() * radius() / 2.9f * vertical_scale;
}
