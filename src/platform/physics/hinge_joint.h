#pragma once
// Holds the body on this object to another body (or to the world) so that it can only
// turn about one axis, as a turret on its hull.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/math.h"

namespace engine {

class RigidBody;

class HingeJoint : public Behaviour<HingeJoint> {
 public:
  Ref<RigidBody> connected_body;  // none: held to the world
  Vec3 anchor{};                  // pivot in this object's local space
  Vec3 axis = Vec3::up();         // turning axis in this object's local space
  bool enable_collision = false;  // the two bodies may touch each other
  bool use_limits = false;
  float min_angle = -90;  // degrees
  float max_angle = 90;

  void on_enable() override;
  void on_disable() override;
};

}  // namespace engine
