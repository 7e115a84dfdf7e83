#pragma once
// A mission zone without an end: one activation step when it wakes (after
// timeDelayStart), and one more each time a collider tagged colliderTag enters it (after
// timeDelayrig). Its steps belong to its object: switching the zone off cancels those
// still waiting.
#include <string>

#include "enemies/ActivationStep.h"
#include "platform/component.h"

class activatorDeactivator : public engine::Behaviour<activatorDeactivator> {
 public:
  std::string colliderTag;
  ActivationList deactivator;
  ActivationList activator;
  ActivationList deactivatorTrig;
  ActivationList activatorTrig;
  float timeDelayStart = 0;
  float timeDelayrig = 0;

  void on_awake() override;
  void on_trigger_enter(engine::Collider& other) override;
};
