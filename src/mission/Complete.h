#pragma once
// The objective tracker on the enemy group: its direct children are the mission's
// targets. For now only the count the mission controller reads.
#include "platform/component.h"
#include "platform/statics.h"

class Complete : public engine::Behaviour<Complete> {
 public:
  // Targets still standing.
  static engine::Static<int> EnemyCount;
};
