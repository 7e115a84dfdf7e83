#include "mission/Complete.h"

#include <string>

#include "mission/GameManager.h"
#include "mission/MissionLists.h"
#include "platform/animation.h"
#include "platform/object_list.h"
#include "platform/physics/collider.h"
#include "platform/world.h"
#include "tank/HVY_TankController.h"

using engine::lists::set_active;
using engine::lists::set_all_active;

engine::Static<int> Complete::EnemyCount{0};
engine::Static<int> Complete::final_destroyedunits{0};

namespace {

constexpr int kFlagMission = 7;
constexpr int kConvoyWaveMission = 9;
constexpr int kCountdownMission = 12;
constexpr int kDefendersCalledAt = 4;  // mission 7: targets left when the castle's defenders come out
constexpr int kFirstWaveCalledAt = 4;  // mission 12: targets left when the first wave comes
constexpr int kLastConvoyWave = 5;
constexpr int kNextConvoyWaveSteps = 20;
constexpr int kNextCountdownWaveSteps = 12;
constexpr double kWaveStepSeconds = 3.0;
constexpr int kUnitsPerTarget = 150;

// Enables an authored animation, which plays as it is switched on.
void EnableAnimation(const engine::Ref<engine::Object>& o) {
  if (!o) return;
  if (auto* a = o->get<engine::Animation>()) {
    a->set_enabled(true);
    if (!a->is_playing()) a->play();
  }
}

}  // namespace

// The count is taken as the group wakes with the scene, so that nothing reads the last
// mission's count while the enemies are still hidden by the loading screens.
void Complete::on_awake() {
  EnemyCount = static_cast<int>(object().child_count());
  tempEnemyCount = EnemyCount;
}

void Complete::on_start() {
  world().set_time_scale(1);
  EnemyCount = static_cast<int>(object().child_count());
  i = 0;
  tempEnemyCount = EnemyCount;
}

GameManager* Complete::Mission() const {
  engine::Object* manager = Manager.get();
  return manager ? manager->get<GameManager>() : nullptr;
}

void Complete::StartOnMission(engine::Sequence sequence) {
  if (GameManager* gm = Mission()) gm->start_sequence(std::move(sequence));
}

void Complete::DestroyEnemies() {
  // A report with no target left standing (a second report of the same kill) changes
  // nothing: it would pay for a target twice and replay the flag sequence.
  if (EnemyCount <= 0) return;
  EnemyCount = EnemyCount - 1;
  GameManager* gm = Mission();

  if (EnemyCount <= 0 && gm) {
    if (engine::Object* tank = gm->Hvy_Tank.get())
      if (auto* drive = tank->get<HVY_TankController>()) drive->engineRunning = false;
    gm->startVictoryWork();
  }

  if (gm && gm->templvl == kFlagMission) {
    if (EnemyCount <= 0 && !flag_sequence_started_) {
      flag_sequence_started_ = true;
      StartOnMission(vicFlag());
      set_all_active(gm->ObjsTo_DeActive, false);
      set_active(gm->Map, false);
    }
    if (EnemyCount == kDefendersCalledAt) set_all_active(insideCastleEnemy, true);
  }

  if (EnemyCount < tempEnemyCount && gm) {
    gm->remainingtargetamount += 1;
    if (engine::Text* shown = gm->objsremaining.get())
      shown->text = std::to_string(gm->remainingtargetamount);
  }
  final_destroyedunits = (tempEnemyCount - EnemyCount) * kUnitsPerTarget;
}

// The player's tank rolling into the enemy base starts the reinforcement clock.
void Complete::on_trigger_enter(engine::Collider& other) {
  if (!other.object().compare_tag("Player")) return;
  GameManager* gm = Mission();
  if (!gm) return;
  const int mission = gm->templvl;
  if (mission != kConvoyWaveMission && mission != kCountdownMission) return;
  if (mission == kConvoyWaveMission) set_active(EnemyIndex, Reinforcement::FirstWave, true);
  // One clock per mission: driving out and back in must not make the waves come sooner.
  if (wave_clock_running_) return;
  wave_clock_running_ = true;
  StartOnMission(Timer());
}

engine::Sequence Complete::Timer() {
  const engine::Ref<Complete> self(this);
  GameManager* gm = Mission();
  if (!gm) co_return;
  const int mission = gm->templvl;

  if (mission == kConvoyWaveMission) {
    co_await engine::wait(kWaveStepSeconds);
    if (!self) co_return;
    if (i >= kLastConvoyWave) co_return;  // every wave is out
    timeLeft -= 1;
    if (timeLeft == 0) {
      // No wave beyond the last authored one; the clock ends there.
      if (static_cast<size_t>(i + 1) >= EnemyIndex.size()) co_return;
      timeLeft = kNextConvoyWaveSteps;
      i += 1;
      set_active(EnemyIndex, static_cast<size_t>(i), true);
    }
    StartOnMission(Timer());
  } else if (mission == kCountdownMission) {
    if (EnemyCount == kFirstWaveCalledAt) set_active(EnemyIndex, Reinforcement::FirstWave, true);
    co_await engine::wait(kWaveStepSeconds);
    if (!self) co_return;
    timeLeftfor12 -= 1;
    if (timeLeftfor12 == 0) {
      if (static_cast<size_t>(i + 1) >= EnemyIndex.size()) co_return;
      timeLeftfor12 = kNextCountdownWaveSteps;
      i += 1;
      set_active(EnemyIndex, static_cast<size_t>(i), true);
    }
    StartOnMission(Timer());
  }
}

engine::Sequence Complete::vicFlag() {
  const engine::Ref<Complete> self(this);
  co_await engine::wait(5);
  GameManager* gm = Mission();
  if (!self || !gm) co_return;
  set_active(gm->HvyCamera, false);
  set_active(CameraForFlagAnimation, true);
  co_await engine::wait(5);
  if (!self) co_return;
  set_active(flagPirated, CastleFlag::Enemy, false);
  set_active(flagPirated, CastleFlag::Lowering, true);
  EnableAnimation(ObjectRef(engine::lists::at(flagPirated, CastleFlag::Lowering)));
  co_await engine::wait(5);
  if (!self) co_return;
  set_active(flagvictory, true);
  set_active(flagPirated, CastleFlag::Lowering, false);
  EnableAnimation(flagvictory);
  co_await engine::wait(8);
  if (!self) co_return;
  gm->start_sequence(gm->complete());
}

void Complete::activecom() {
  set_active(completePanel, true);
  world().set_time_scale(0);
}
