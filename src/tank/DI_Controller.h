#pragma once
// A free-walking test character: walks by the "Horizontal" and "Vertical" axes in its
// own frame, jumps with "Jump" and falls under its own gravity. It stands on whatever
// collider is under its feet (its object's position).
#include "platform/component.h"
#include "platform/math.h"

class DI_Controller : public engine::Behaviour<DI_Controller> {
 public:
  float speed = 6;
  float jumpSpeed = 8;
  float gravity = 20;
  engine::Vec3 moveDirection;

  bool grounded() const { return grounded_; }
  void on_frame() override;

 private:
  // The height of the ground under `feet`, if any is within `reach` below them.
  bool GroundBelow(engine::Vec3 feet, float reach, float& ground_y) const;
  bool grounded_ = false;
};
