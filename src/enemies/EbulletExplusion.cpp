#include "enemies/EbulletExplusion.h"

#include "ads/AdPlacements.h"
#include "audio/BGMusicScript.h"
#include "audio/SoundMenager.h"
#include "enemies/ConveyControl.h"
#include "mission/GameManager.h"
#include "mission/MissionLists.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/object_list.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "profile/TankStats.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_UIDragController.h"

using engine::lists::set_active;
using engine::lists::set_all_active;

engine::Static<engine::Ref<EbulletExplusion>> EbulletExplusion::instance;
engine::Static<int> EbulletExplusion::Adfail{0};

namespace {

constexpr int kConvoyMission = 6;
// The tank burns from a tenth of the bar down; the fill is widened to double first, so a
// stored single-precision 0.1 (a hair above the double 0.1) does not burn.
constexpr double kBurningAt = 0.1;
constexpr double kHitDelay = 0.0001;
constexpr double kFlashSeconds = 0.05;
constexpr double kObstacleDelay = 0.001;
constexpr double kFailDelay = 0.01;
constexpr double kEnemiesOffAgainAfter = 0.5;
// An explosion that plays on by itself is cleared when it has played.
constexpr double kLoopingBlastLingers = 2.0;

void HideMesh(engine::Object& shell) {
  if (auto* mesh = shell.get<engine::Renderer>()) mesh->set_enabled(false);
}

}  // namespace

void EbulletExplusion::on_awake() { instance = engine::Ref<EbulletExplusion>(this); }

void EbulletExplusion::on_trigger_enter(engine::Collider& other) {
  const engine::Object& met = other.object();
  if (met.compare_tag("Player")) {
    struck_player_ = true;
    start_sequence(playerhit());
    CheckArmourConTank1();
    CheckArmourConTank2();
    CheckArmourConTank3();
    CheckArmourConTank4();
    CheckArmourConTank5();
    CheckArmourConTank6();
    CheckArmourConTank7();
    CheckArmourConTank8();
  }
  if (met.compare_tag("OB")) start_sequence(objecthit());

  // Whatever the shell met, the bar is looked at again.
  GameManager* mission = GameManager::Instance();
  const engine::Image* bar = mission ? mission->Player_health.get() : nullptr;
  if (!bar) return;
  const double fill = static_cast<double>(bar->fill_amount());
  if (fill <= kBurningAt) set_active(mission->fireOnTank, true);
  if (fill <= 0) EmptyBar();
}

void EbulletExplusion::EmptyBar() {
  GameManager& mission = *GameManager::Instance();
  set_all_active(mission.Enemies, false);
  HVY_UIDragController::aimpressed = false;
  if (mission.templvl == kConvoyMission)
    if (ConveyControl* convoy = ConveyControl::Instance()) {
      if (engine::Object* lead = convoy->leadVehicle.get())
        if (auto* engine_sound = lead->get<engine::AudioSource>()) engine_sound->set_enabled(false);
      set_active(convoy->WarningTxt, false);
    }
  // After a victory the bar may still empty, but the mission is not lost; and a mission
  // already lost does not end again with every later shell (its sound, its
  // advertisement count).
  if (mission.encapsulation || mission.Lost()) return;
  mission.MarkLost();
  mission.start_sequence(FailSequence());
}

engine::Sequence EbulletExplusion::playerhit() {
  engine::Object& shell = object();
  // It struck: it stays where it hit for its flash instead of flying on, hidden.
  if (auto* body = shell.get<engine::RigidBody>()) {
    body->velocity = {};
    body->is_kinematic = true;
  }
  co_await engine::wait(kHitDelay);
  HideMesh(shell);
  GameManager* mission = GameManager::Instance();
  if (mission) {
    set_active(mission->AllPannels, Panel::HitFlash, true);
    if (engine::Object* pivot = mission->pivot_CamShake.get())
      if (auto* shake = pivot->get<engine::Animation>()) shake->play("shakeCam");
  }
  set_active(explosioneffect, true);
  co_await engine::wait(kFlashSeconds);
  mission = GameManager::Instance();
  if (mission) set_active(mission->AllPannels, Panel::HitFlash, false);
  set_active(explosioneffect, false);
  // Its work is done; a spent shell left in the scene would only cost.
  world().destroy(shell);
}

engine::Sequence EbulletExplusion::objecthit() {
  co_await engine::wait(kObstacleDelay);
  // A shell that also struck the tank is left to that hit: removing it here would cut the
  // hit short with its flash still showing.
  if (struck_player_) co_return;
  engine::Object& shell = object();
  if (engine::Object* blast = explosioneffect.get()) {
    // The explosion stays where the shell went off, and goes once it has played.
    blast->set_active(true);
    blast->set_parent(nullptr, true);
    const auto* fx = blast->get<engine::ParticleSystem>();
    world().destroy_after(*blast, fx && !fx->loop ? fx->duration : kLoopingBlastLingers);
  }
  HideMesh(shell);
  world().destroy(shell);
}

engine::Sequence EbulletExplusion::FailSequence() {
  co_await engine::wait(kFailDelay);
  GameManager* mission = GameManager::Instance();
  if (!mission) co_return;
  if (engine::AudioSource* music = BGMusicScript::CurrentMusic()) music->set_enabled(false);
  SoundMenager::Play(&SoundMenager::fail);
  set_active(mission->failCamera, true);
  set_active(mission->HvyCamera, false);
  if (engine::Object* tank = mission->Hvy_Tank.get())
    if (auto* drive = tank->get<HVY_TankController>()) drive->engineRunning = false;
  set_all_active(mission->ObjsTo_DeActive, false);
  set_active(mission->Map, false);
  if (engine::Object* fire = mission->fireOnTank.get())
    if (engine::Object* flames = fire->child(0)) flames->set_active(true);
  set_active(mission->AllPannels, Panel::Failure, true);

  co_await engine::wait(kEnemiesOffAgainAfter);
  mission = GameManager::Instance();
  if (!mission) co_return;
  set_all_active(mission->Enemies, false);
  FailureAdvertisement();
}

void EbulletExplusion::activeFail() {
  GameManager* mission = GameManager::Instance();
  if (!mission || mission->Lost()) return;
  mission->MarkLost();
  set_active(mission->AllPannels, Panel::Failure, true);
  set_all_active(mission->Enemies, false);
  SoundMenager::Play(&SoundMenager::fail);
  set_active(mission->Map, false);
  FailureAdvertisement();
}

void EbulletExplusion::FailureAdvertisement() {
  if (GameManager* mission = GameManager::Instance()) AdPlacements::MissionFailed(mission->world(), Adfail);
}

void EbulletExplusion::CheckArmourConTank(int tank) {
  const std::optional<float> share = TankStats::SelectedArmour(tank);
  if (!share) return;
  GameManager* mission = GameManager::Instance();
  if (!mission) return;
  // Each bar loses the share from its own fill; the fill stays within 0 to 1.
  if (engine::Image* health = mission->Player_health.get())
    health->set_fill_amount(health->fill_amount() - *share);
  if (engine::Image* health = mission->Player_healthMain.get())
    health->set_fill_amount(health->fill_amount() - *share);
}

void EbulletExplusion::CheckArmourConTank1() { CheckArmourConTank(1); }
void EbulletExplusion::CheckArmourConTank2() { CheckArmourConTank(2); }
void EbulletExplusion::CheckArmourConTank3() { CheckArmourConTank(3); }
void EbulletExplusion::CheckArmourConTank4() { CheckArmourConTank(4); }
void EbulletExplusion::CheckArmourConTank5() { CheckArmourConTank(5); }
void EbulletExplusion::CheckArmourConTank6() { CheckArmourConTank(6); }
void EbulletExplusion::CheckArmourConTank7() { CheckArmourConTank(7); }
void EbulletExplusion::CheckArmourConTank8() { CheckArmourConTank(8); }
