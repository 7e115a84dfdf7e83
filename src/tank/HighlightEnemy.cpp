/*
 * Casts the aim ray each frame and turns what it meets into an outline, an airstrike target in
 * MissileAttack's shared state, and steps of missions 2 and 3. The mission steps depend on the
 * mission number, the enemy count and one-shot flags that on_start rearms. Holding the tank still
 * works by making its hull kinematic, so each hold needs a later release. Two smaller behaviours
 * follow: a ray that only outlines, and a wall shown on contact.
 */
#include "tank/HighlightEnemy.h"

#include "enemies/E1health.h"
#include "enemies/MissileAttack.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "mission/LevelsFunctions.h"
#include "mission/MissionLists.h"
#include "platform/animation.h"
#include "platform/object_list.h"
#include "platform/physics/physics.h"
#include "platform/world.h"
#include "tank/AimRay.h"
#include "tank/HVY_TouchInput.h"

engine::Static<engine::Ref<HighlightEnemy>> HighlightEnemy::instance;
engine::Static<bool> HighlightEnemy::disabletutFire{false};

namespace {

using aim::AimedAt;
using aim::SetOutline;

// Looked up afresh on each call; without a mission or a tank the result is null and
// SetHullKinematic does nothing.
engine::RigidBody* HullBody() {
  GameManager* mission = GameManager::Instance();
  engine::Object* tank = mission ? mission->Hvy_Tank.get() : nullptr;
  return tank ? tank->get<engine::RigidBody>() : nullptr;
}

void SetHullKinematic(bool kinematic) {
  if (engine::RigidBody* hull = HullBody()) hull->is_kinematic = kinematic;
}

// Without a GameManager this gives 0, which matches none of the mission checks below.
int Mission() {
  GameManager* mission = GameManager::Instance();
  return mission ? mission->templvl : 0;
}

}  // namespace

void HighlightEnemy::on_awake() { instance = engine::Ref<HighlightEnemy>(this); }

void HighlightEnemy::on_start() {
  onceForFire = false;
  // This flag is static and outlives the component, so a new start has to clear it.
  disabletutFire = false;
  once_de_activator = true;
  once_activator = true;
}

void HighlightEnemy::hittank(engine::Object& tank) {
  MissileAttack::Enemy_Targets = engine::Ref<engine::Object>(tank);
  MissileAttack::highlighted = true;
}

void HighlightEnemy::changemat(engine::Material& mat) {
  mat.emission_color = engine::Color::red();
  mat.enable_keyword("_EMISSION");
  MissileAttack::highlighted = true;
}

// Only the keyword is switched off; the red emission colour set by changemat stays on the
// material.
void HighlightEnemy::dontHit(engine::Material& mat, engine::Object& /*thehit*/) {
  mat.disable_keyword("_EMISSION");
}

void HighlightEnemy::ConditionDisable() { SetHullKinematic(false); }

engine::Sequence HighlightEnemy::activeFire() {
  co_await engine::wait(1.0);
  conditioncheck();
}

void HighlightEnemy::conditioncheck() {
  // The mission is checked again here because activeFire calls this a second after the enemy was
  // sighted.
  if (Mission() == 2) LevelsFunctions::OpenGuidedStep(GuidedStep::Aim);
}

void HighlightEnemy::on_frame() {
  if (!E1health::E1Highlight.get()) return;
  const int mission = Mission();

  if (!physics_) physics_ = &world().system<engine::PhysicsSystem>();
  if (const engine::Collider* hit = AimedAt(*physics_, object())) {
    const bool enemy = hit->object().compare_tag("E1");
    if (enemy) {
      // The ray meets a tagged collider, but the outline and the target belong to its parent, the
      // enemy's body.
      Tank = engine::Ref<engine::Object>(hit->object().parent());
      SetOutline(Tank.get(), true);
      if (engine::Object* body = Tank.get()) hittank(*body);
    } else {
      // Tank still holds the last enemy met, so its outline can go once the ray lands on something
      // else. A ray that meets nothing skips this whole block and leaves outline and target as
      // they were.
      SetOutline(Tank.get(), false);
      MissileAttack::highlighted = false;
      MissileAttack::Enemy_Targets = engine::Ref<engine::Object>();
    }
    // Mission 2: the first enemy in the sights opens the guided step after a moment.
    if (!onceForFire && mission == 2 && enemy) {
      start_sequence(activeFire());
      onceForFire = true;
    }
    // Mission 3 with two enemies left: the tank holds still while one is in the sights.
    if (mission == 3 && Complete::EnemyCount.get() == 2) SetHullKinematic(enemy);
  }

  // Mission 3 with one enemy left: release the tank and switch the hints, one step a frame.
  if (mission == 3 && Complete::EnemyCount.get() == 1) {
    auto set = [this](int i, bool on) { engine::lists::set_active(deactive_activator_deactivater, i, on); };
    // The hold above is only updated while two enemies are left, so the hull could stay kinematic
    // when the count drops to one; it is released here. The flags then spread the hints over two
    // frames: the old ones go first, and the airstrike hint comes on the next.
    if (once_de_activator) {
      SetHullKinematic(false);
      set(AimHold::PickupCaption, false);
      set(AimHold::PickupPointer, false);
      set(AimHold::HoldCaption, false);
      once_de_activator = false;
    } else if (once_activator) {
      set(AimHold::CallAirstrike, true);
      once_activator = false;
    }
  }
}

void RayCastoutline::on_frame() {
  if (!physics_) physics_ = &world().system<engine::PhysicsSystem>();
  const engine::Collider* hit = AimedAt(*physics_, object());
  if (hit && hit->object().compare_tag("E1")) SetOutline(hit->object().parent(), true);
}

void BoundaryHighlighting::on_trigger_enter(engine::Collider& other) {
  if (!other.object().compare_tag("Player")) return;
  // Only the renderer is switched; the wall object itself stays active.
  if (engine::Renderer* wall = object().get<engine::Renderer>()) wall->set_enabled(true);
}

void BoundaryHighlighting::on_trigger_exit(engine::Collider& other) {
  if (!other.object().compare_tag("Player")) return;
  if (engine::Renderer* wall = object().get<engine::Renderer>()) wall->set_enabled(false);
}
