#pragma once
// The world's physics: owns the simulation, moves bodies each fixed step, reports
// trigger and collision contacts, and answers ray and sphere queries.
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/physics/physics_types.h"
#include "platform/world.h"

namespace engine {

class Collider;
class RigidBody;
class WheelCollider;
class HingeJoint;

class PhysicsSystem : public System {
 public:
  explicit PhysicsSystem(World& world);
  ~PhysicsSystem() override;

  Vec3 gravity() const { return gravity_; }
  void set_gravity(Vec3 g) { gravity_ = g; }

  // Closest collider along the ray on a layer in layer_mask; no length limit.
  bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, uint32_t layer_mask = kAllLayers,
               QueryTriggers triggers = QueryTriggers::ignore);
  bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float max_distance, uint32_t layer_mask,
               QueryTriggers triggers = QueryTriggers::ignore);
  // Every collider touching the sphere, in the order they joined the world.
  std::vector<Collider*> overlap_sphere(Vec3 centre, float radius, uint32_t layer_mask = kAllLayers,
                                        QueryTriggers triggers = QueryTriggers::ignore);

  // Counts, for tests and the runner's dump.
  size_t body_count() const;
  size_t collider_count() const;

  // Called by the components when they start or stop running.
  void attach(RigidBody& body);
  void detach(RigidBody& body);
  void attach(Collider& collider);
  void detach(Collider& collider);
  void attach(WheelCollider& wheel);
  void detach(WheelCollider& wheel);
  void attach(HingeJoint& joint);
  void detach(HingeJoint& joint);

  void physics_step(double dt) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  Vec3 gravity_{0, -9.81f, 0};
};

}  // namespace engine
