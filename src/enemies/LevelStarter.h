#pragma once
// A mission zone that wakes what lies ahead. When it wakes it runs two activation steps
// (at once and after timeOfStartdelay); each time a collider tagged colliderTag enters it
// runs its triggered step after timeOfTrigDelay and may end the mission (islast), stop the
// player's tank (shouldStopTrig) and switch itself off 0.2 s after that step
// (shouldselfDest). Its steps belong to its object: switching the zone off cancels those
// still waiting.
#include <string>

#include "enemies/ActivationStep.h"
#include "platform/component.h"

class LevelStarter : public engine::Behaviour<LevelStarter> {
 public:
  std::string colliderTag;
  ActivationList deactivator;
  ActivationList activator;
  ActivationList deactivatorDelayed;
  ActivationList activatorDelayed;
  ActivationList deactivatorOnTrig;
  ActivationList activatorOnTrig;
  float timeOfTrigDelay = 0;
  bool islast = false;
  bool shouldselfDest = false;
  float timeOfStartdelay = 0;
  bool shouldStopTrig = false;

  void on_awake() override;
  void on_trigger_enter(engine::Collider& other) override;
  void turnSelfOff();
};
