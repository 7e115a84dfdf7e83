#include "enemies/E1health.h"

#include <array>
#include <cstddef>
#include <vector>

#include "enemies/EnemyShooting.h"
#include "enemies/movingTankChain.h"
#include "enemies/navmeshagent.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "mission/LevelsFunctions.h"
#include "mission/MissionLists.h"
#include "mission/PowerGenerator.h"
#include "platform/animation.h"
#include "platform/navigation/navigation.h"
#include "platform/object_list.h"
#include "platform/physics/collider.h"
#include "platform/render.h"
#include "platform/world.h"

engine::Static<bool> E1health::E1Highlight{true};

namespace {

// Missions whose ground guns stay alerted when one of their enemies dies.
constexpr int kKeepsTerritoryA = 8;
constexpr int kKeepsTerritoryB = 9;
constexpr int kGuidedMission = 2;

// When each step of the dying effect runs, in seconds after the kill. The skull goes at
// step 4 and the enemy root at the last one.
constexpr std::array<double, 12> kDyingStepAt = {0.0, 0.4, 0.9, 1.4, 1.9, 2.4, 3.0, 3.6, 4.2, 4.6, 5.0, 5.4};
constexpr size_t kSkullOffStep = 3;
constexpr float kScrollDivisor = 20.f;
constexpr float kFadeDivisor = 6.f;

int Mission() {
  GameManager* gm = GameManager::Instance();
  return gm ? gm->templvl : 0;
}

void DisableAll(std::vector<engine::Collider*>& colliders) {
  for (engine::Collider* c : colliders) c->set_enabled(false);
}

}  // namespace

void E1health::on_awake() {
  E1Highlight = true;
  iskilled = false;
  shader = false;
  display = engine::Ref<engine::HealthLabel>(object().get<engine::HealthLabel>());
  allBodyParts.clear();
  for (engine::Object* part : object().children()) allBodyParts.emplace_back(part);
}

// The pause hides the enemies, which cuts their sequences; their game time stood still
// meanwhile, so a dying enemy that shows again picks up its dying effect where it stood.
void E1health::on_enable() {
  if (shader && !world().scheduler().running(dying_)) dying_ = start_sequence(decrementalpha());
}

void E1health::on_frame() {
  if (engine::HealthLabel* label = display.get()) label->set_health(e1health);
  if (e1health > 0) return;

  engine::Object* real = E_Realtank.get();
  if (real)
    if (auto* gun = real->get<EnemyShooting>()) gun->set_enabled(false);
  StopChasing();
  if (real) {
    if (auto* label = real->get<engine::HealthLabel>()) label->set_enabled(false);
    // The engagement range is the sphere-shaped trigger.
    for (const auto& c : real->components())
      if (auto* col = dynamic_cast<engine::Collider*>(c.get()))
        if (!col->destroyed() && col->is_trigger() && col->shape() == engine::ShapeKind::sphere)
          col->set_enabled(false);
  }
  if (auto* gun = object().get<EnemyShooting>()) gun->Unload();
  const int mission = Mission();
  if (mission != kKeepsTerritoryA && mission != kKeepsTerritoryB) EnemyShooting::enemyTeritory = false;

  std::vector<engine::Collider*> colliders;
  object().get_all_in_children<engine::Collider>(colliders, false);
  DisableAll(colliders);

  killEnemy();
  conditioncheck();
}

void E1health::StopChasing() {
  if (auto* agent = object().get_in_parent<engine::NavMeshAgent>()) agent->set_enabled(false);
  if (auto* chase = object().get_in_parent<navmeshagent>()) chase->set_enabled(false);
}

void E1health::StopTreads() {
  for (size_t part : {size_t{1}, size_t{2}})
    if (engine::Object* tread = object().child(part))
      if (auto* scroll = tread->get<movingTankChain>()) scroll->set_enabled(false);
}

void E1health::killEnemy() {
  if (engine::Object* real = E_Realtank.get())
    if (auto* gun = real->get<EnemyShooting>()) gun->set_enabled(false);
  if (auto* gun = object().get<EnemyShooting>()) gun->Unload();

  // Offset is one running value for the whole enemy: it advances once per part.
  const float dt = static_cast<float>(world().delta_time());
  for (engine::Object* part : object().children()) {
    Offset = Offset + Scroll * (dt / kScrollDivisor);
    auto* renderer = part->get<engine::Renderer>();
    if (!renderer) continue;
    // The part's own copy scrolls; the tint stays on the shared asset and is taken
    // again with each new copy.
    engine::Material& own = dyingMat ? renderer->own_copy_of(dyingMat) : renderer->own_material();
    own.main_texture_offset = Offset;
  }

  if (!shader) {
    if (engine::Object* skull = skullEnemy.get()) {
      skull->set_active(true);
      if (auto* tween = skull->get<engine::Tween>()) tween->restart();
    }
    killed_at_ = world().time();
    dying_steps_done_ = 0;
    dying_ = start_sequence(decrementalpha());
    engine::Object* root = object().parent();
    engine::Object* group = root ? root->parent() : nullptr;
    if (auto* objective = group ? group->get<Complete>() : nullptr) objective->DestroyEnemies();
    GameManager* gm = GameManager::Instance();
    if (gm && gm->DonotGeneratePowers) {
      if (engine::Object* drop = PowerGenerator::Enemy_Targets.get().get())
        drop->set_position(object().position());
      engine::Object* gen_object = powerGen.get();
      if (auto* generator = gen_object ? gen_object->get<PowerGenerator>() : nullptr)
        generator->randomlyGene();
    }
  }
  shader = true;
  StopChasing();
  StopTreads();
}

void E1health::conditioncheck() {
  // Every enemy still dying when one target is left runs the step once; normally that is
  // only the one whose kill left it.
  if (Mission() != kGuidedMission || Complete::EnemyCount != 1 || iskilled) return;
  LevelsFunctions::OpenGuidedStep(GuidedStep::LastEnemy);
  iskilled = true;
}

engine::Sequence E1health::decrementalpha() {
  // Each step is timed from the kill, so the enemy goes 5.4 s after it at any frame rate.
  for (;;) {
    if (dying_steps_done_ > 0) {
      const double wait = killed_at_ + kDyingStepAt[dying_steps_done_] - world().time();
      co_await engine::wait(wait > 0 ? wait : 0);
    }
    if (dying_steps_done_ + 1 == kDyingStepAt.size()) break;
    if (dying_steps_done_ == kSkullOffStep) engine::lists::set_active(skullEnemy, false);
    start_sequence(colorassign());
    ++dying_steps_done_;
  }
  maxalpha = 1.f;
  color.a = 1.f;
  if (dyingMat) dyingMat->color = color;
  engine::Object* root = object().parent();
  world().destroy(root ? *root : object());
}

engine::Sequence E1health::colorassign() {
  co_await engine::next_frame();
  const float dt = static_cast<float>(world().delta_time());
  for (size_t n = 0; n < allBodyParts.size(); ++n) {
    color.r = color.g = color.b = 1.f;
    maxalpha -= dt / kFadeDivisor;
    color.a = maxalpha;
    if (dyingMat) dyingMat->color = color;
  }
}
