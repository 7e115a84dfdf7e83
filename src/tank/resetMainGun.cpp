/*
 * Turns the turret toward the target a little each frame once a reset has been asked for.
 * resetGunPos only raises resetturret; on_frame does the turning and hides the button for as long
 * as that flag stays up. Reaching the target does not lower the flag, so the turret goes on
 * following it.
 */
#include "tank/resetMainGun.h"

#include "mission/GameManager.h"
#include "mission/LevelsFunctions.h"
#include "mission/MissionLists.h"
#include "platform/math.h"
#include "platform/physics/rigid_body.h"
#include "platform/world.h"
#include "tank/HVY_TouchInput.h"

engine::Static<engine::Ref<resetMainGun>> resetMainGun::instance;
engine::Static<bool> rotateMainGun::shuttleclose{false};

namespace {
constexpr float kResetDegreesPerSecond = 30;
}  // namespace

void resetMainGun::on_awake() { instance = engine::Ref<resetMainGun>(this); }

void resetMainGun::on_start() {
  if (engine::Object* button = Gunrotation.get()) button->set_active(false);
  resetturret = false;
}

void resetMainGun::resetGunPos() {
  resetturret = true;
  GameManager* mission = GameManager::Instance();
  if (!mission || mission->templvl != 2) return;
  LevelsFunctions::OpenGuidedStep(GuidedStep::GunReset);
  // The guided drive starts here: the hull, held still so far, is let go.
  if (engine::Object* tank = mission->Hvy_Tank.get())
    if (auto* body = tank->get<engine::RigidBody>()) body->is_kinematic = false;
}

void resetMainGun::on_frame() {
  if (!resetturret) return;
  if (engine::Object* goal = target.get()) {
    const engine::Vec3 to = goal->position() - object().position();
    // Coinciding positions give no direction to face, so the rotation is left alone.
    if (to.length_sq() > 1e-12f) {
      const engine::Quat facing = engine::Quat::look_rotation(to);
      // At 30 degrees a second, a 0.02 s frame turns at most 0.6 degrees and a half turn takes 6
      // s.
      const float step = kResetDegreesPerSecond * static_cast<float>(world().delta_time());
      object().set_rotation(engine::rotate_towards(object().rotation(), facing, step));
    }
  }
  if (engine::Object* button = Gunrotation.get()) button->set_active(false);
}
