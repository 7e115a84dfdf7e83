/*
 * Turns a ground gun towards its target and fires while that target is in range. Entering the
 * trigger raises the alert and starts a firing cycle; leaving lowers it and stops this gun's
 * cycles. The alert is one static flag, so one gun's trigger affects how the others aim, but not
 * whether they fire.
 */
#include "enemies/EnemyShooting.h"

#include "audio/SoundMenager.h"
#include "enemies/FiringCycle.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "platform/animation.h"
#include "platform/physics/collider.h"
#include "platform/world.h"

engine::Static<bool> EnemyShooting::enemyTeritory{false};

namespace {

constexpr double kFirstShotSeconds = 4.0;
// The overhead label hides beyond these distances: close by while the tank is away, from
// far off once it is in range.
constexpr float kLabelHideOutOfRange = 10.f;
constexpr float kLabelHideInRange = 1000.f;
constexpr float kLabelHideMarker = 35.f;
constexpr int kCountdownMission = 12;
constexpr int kForcedFromStandingBelow = 9;
constexpr int kLastMission = 15;

void SetLabelHideDistance(engine::Object& o, float distance) {
  if (auto* label = o.get<engine::HealthLabel>()) label->hide_distance = distance;
}

}  // namespace

void EnemyShooting::on_awake() {
  enemyTeritory = false;
  Ptank = engine::Ref<engine::Object>(world().find_with_tag("Ptank"));
  if (auto* label = object().get<engine::HealthLabel>()) {
    label->hide_distance = kLabelHideOutOfRange;
    label->hide_marker_size = kLabelHideMarker;
  }
  E_fireSound = engine::Ref<engine::AudioSource>(object().get<engine::AudioSource>());
}

void EnemyShooting::on_late_frame() {
  if (enemyTeritory) firing::Face(object(), Ptank);
  const GameManager* mission = GameManager::Instance();
  const int level = mission ? mission->templvl : 0;
  // On mission 12 a count of 8 qualifies and 9 does not. Raising the flag here starts no firing
  // cycle.
  if ((level == kCountdownMission && Complete::EnemyCount < kForcedFromStandingBelow) ||
      level == kLastMission) {
    firing::Face(object(), Ptank);
    enemyTeritory = true;
  }
}

void EnemyShooting::on_trigger_enter(engine::Collider& other) {
  if (!other.object().compare_tag("Ptank")) return;
  enemyTeritory = true;
  Ptank = engine::Ref<engine::Object>(other.object());
  SetLabelHideDistance(object(), kLabelHideInRange);
  start_sequence(eS());
}

void EnemyShooting::on_trigger_exit(engine::Collider& other) {
  if (!other.object().compare_tag("Ptank")) return;
  enemyTeritory = false;
  SetLabelHideDistance(object(), kLabelHideOutOfRange);
  stop_all_sequences();
}

engine::Sequence EnemyShooting::eS() {
  // The delay comes before every round, not just the first: 4 + 3 + 0.01 s puts shots about 4,
  // 11.01 and 18.02 s after entry.
  return firing::Cycle(*this, kFirstShotSeconds,
                       [](EnemyShooting&) { SoundMenager::Play(&SoundMenager::enemytankfire); });
}

void EnemyShooting::Unload() {
  // Clearing the references instead of stopping the sequence lets a running cycle still put its
  // smoke away.
  Bullet_Fire_Pos = {};
  projectile = {};
}
