#pragma once
// The player's airstrike launcher. For now only what the aim shares with it: whether an
// enemy is under the aim, and which one the missile would drop on.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/statics.h"

class MissileAttack : public engine::Behaviour<MissileAttack> {
 public:
  static engine::Static<bool> highlighted;
  static engine::Static<engine::Ref<engine::Object>> Enemy_Targets;  // the body under the aim
};
