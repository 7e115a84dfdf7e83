/*
 * Ends the mission in victory when a "convey" collider enters this trigger, first making the
 * tank's rigid body kinematic so that physics stops moving it.
 */
#include "enemies/ConveyCompleteLevel.h"

#include "mission/GameManager.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

void ConveyCompleteLevel::on_trigger_enter(engine::Collider& other) {
  if (!other.object().compare_tag("convey")) return;
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (engine::Object* tank = gm->Hvy_Tank.get())
    if (auto* body = tank->get<engine::RigidBody>()) body->is_kinematic = true;
  gm->startVictoryWork();
}
