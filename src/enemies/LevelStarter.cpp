/*
 * Starts timed activation steps from two engine events, waking and the entry of a matching
 * collider, and hands each step its own pair of lists.
 */
#include "enemies/LevelStarter.h"

#include "mission/GameManager.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace {
// The zone goes this long after its triggered step, so that step has run.
constexpr double kSelfOffAfterStep = 0.2;
}  // namespace

void LevelStarter::on_awake() {
  start_sequence(activeDeactive(0, activator, deactivator));
  start_sequence(activeDeactive(timeOfStartdelay, activatorDelayed, deactivatorDelayed));
}

void LevelStarter::on_trigger_enter(engine::Collider& other) {
  if (!other.object().compare_tag(colliderTag)) return;
  GameManager* gm = GameManager::Instance();
  // Without a GameManager the victory and the tank stop are skipped, but the activation step still
  // runs.
  if (islast && gm) gm->startVictoryWork();
  start_sequence(activeDeactive(timeOfTrigDelay, activatorOnTrig, deactivatorOnTrig));
  // With timeOfTrigDelay at 2 the step is due at 2 s and this call at 2.2 s; switching off any
  // sooner would cancel the waiting step.
  invoke("turnSelfOff", timeOfTrigDelay + kSelfOffAfterStep, [this] { turnSelfOff(); });
  if (shouldStopTrig && gm)
    if (engine::Object* tank = gm->Hvy_Tank.get())
      if (auto* body = tank->get<engine::RigidBody>()) body->is_kinematic = true;
}

void LevelStarter::turnSelfOff() {
  if (shouldselfDest) object().set_active(false);
}
