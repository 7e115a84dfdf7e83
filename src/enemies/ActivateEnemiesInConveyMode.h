#pragma once
// An ambush on the convoy's route: the player's tank passing through wakes an enemy group
// as it leaves the zone. Passing again wakes the group again, which changes nothing.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"

class ActivateEnemiesInConveyMode : public engine::Behaviour<ActivateEnemiesInConveyMode> {
 public:
  engine::Ref<engine::Object> Enemy;  // the group to wake

  void on_trigger_exit(engine::Collider& other) override;
};
