#pragma once
// A magnetic effect that outlines the enemy it points at: the aiming ray straight ahead
// of its object. Meeting an enemy outlines it; meeting anything else takes the outline off
// the last enemy met; meeting nothing (the sky) changes nothing.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"

class testmagneticeffect : public engine::Behaviour<testmagneticeffect> {
 public:
  engine::Ref<engine::Object> Tank;  // the body of the last enemy the ray met

  void on_frame() override;
};
