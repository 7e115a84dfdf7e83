#pragma once
// A step that code or a button sets off: after `timer` seconds it switches `activator` on
// and `deactivator` off. Mission 2's guided steps each carry one, so that opening a step
// pops its hint in and puts the previous one away.
#include "enemies/ActivationStep.h"
#include "platform/component.h"

class LevelStarterArg : public engine::Behaviour<LevelStarterArg> {
 public:
  ActivationList activator;
  ActivationList deactivator;
  float timer = 0;  // seconds

  // Each call starts one more step; they run independently, in the order their waits end.
  void ActiveDeactiveOnClick();
};
