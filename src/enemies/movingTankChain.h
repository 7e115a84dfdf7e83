#pragma once
// The tread of a moving enemy tank: its texture runs with the clock while the tank's
// navigation agent moves, and the wheels of every enemy turn with it (movingWheels).
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/navigation/nav_mesh_agent.h"

class movingTankChain : public engine::Behaviour<movingTankChain> {
 public:
  engine::Ref<engine::NavMeshAgent> agent;  // the agent it watches

  void on_frame() override;
};
