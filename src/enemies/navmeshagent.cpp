/*
 * Gives the agent one of two destinations each frame: the player's tank or a marker left at the
 * start position.
 */
#include "enemies/navmeshagent.h"

#include "enemies/EnemyShooting.h"
#include "platform/world.h"
#include "tank/HVY_TankController.h"

engine::Static<engine::Ref<HVY_TankController>> navmeshagent::target_;

void navmeshagent::on_awake() {
  agent = object().get<engine::NavMeshAgent>();
  // A separate object, so the post stays put while the enemy drives away.
  engine::Object& guard = world().create("Tank Guarding Position");
  guard.set_position(object().position());
  empty = guard;
}

void navmeshagent::on_frame() {
  engine::NavMeshAgent* a = agent.get();
  if (!a || !a->running()) return;
  HVY_TankController* tank = nullptr;
  if (EnemyShooting::enemyTeritory) {
    // If the new search finds nothing, tank stays null and the enemy heads for its post.
    tank = target_.get().get();
    if (!tank || !tank->running()) {
      tank = world().find<HVY_TankController>();
      target_ = tank;
    }
  }
  // Once the player's tank is gone there is nobody to chase: back to the guard post.
  if (tank) a->set_destination(tank->object().position());
  else if (engine::Object* guard = empty.get()) a->set_destination(guard->position());
}
