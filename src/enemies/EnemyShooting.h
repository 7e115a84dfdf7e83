#pragma once
// The gun of a ground enemy. For now only the alert shared by every ground enemy: while
// it is up, the guns face the player's tank and the chasers drive to it.
#include "platform/component.h"
#include "platform/statics.h"

class EnemyShooting : public engine::Behaviour<EnemyShooting> {
 public:
  static engine::Static<bool> enemyTeritory;
};
