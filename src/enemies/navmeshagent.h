#pragma once
// An enemy tank that guards the spot where it starts and chases the player's tank while
// the ground enemies are alerted (EnemyShooting::enemyTeritory), on the navigation agent
// of its own object. The agent's scene settings give its speed, turning and how close it
// stops.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/object.h"
#include "platform/statics.h"

class HVY_TankController;

class navmeshagent : public engine::Behaviour<navmeshagent> {
 public:
  engine::Ref<engine::NavMeshAgent> agent;
  engine::Ref<engine::Object> empty;  // "Tank Guarding Position", made at set-up

  void on_awake() override;
  // The destination is set every frame, so the flag switches it on the next frame.
  void on_frame() override;

 private:
  // The player's drive controller, shared by every chaser and looked up again only once
  // it is gone or switched off.
  static engine::Static<engine::Ref<HVY_TankController>> target_;
};
