#pragma once
// The convoy's destination: the first convoy vehicle to roll in wins the mission and the
// player's tank stops there. Later arrivals call the victory again, which is harmless.
#include "platform/component.h"

class ConveyCompleteLevel : public engine::Behaviour<ConveyCompleteLevel> {
 public:
  void on_trigger_enter(engine::Collider& other) override;
};
