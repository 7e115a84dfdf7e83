#pragma once
// Mission 8's moving chain: the belt's texture runs with the clock, and while it runs
// every wheel animation of the scene turns (movingWheels).
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"

class MoveChain_L8_Anim : public engine::Behaviour<MoveChain_L8_Anim> {
 public:
  engine::Ref<engine::Object> agent;  // the chain whose material scrolls

  void on_frame() override;
};
