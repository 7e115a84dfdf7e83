/*
 * Publishes the component through a static reference when it awakes, and the static OpenGuidedStep
 * finds its list through that reference. Until then a request to open a step is dropped.
 */
#include "mission/LevelsFunctions.h"

#include "enemies/LevelStarterArg.h"
#include "mission/GameManager.h"
#include "platform/animation.h"

engine::Static<engine::Ref<LevelsFunctions>> LevelsFunctions::instance;

// If another one awakes later, it replaces this one.
void LevelsFunctions::on_awake() { instance = engine::Ref<LevelsFunctions>(this); }

void LevelsFunctions::popup() {
  GameManager* mission = GameManager::Instance();
  engine::Image* bar = mission ? mission->Player_health.get() : nullptr;
  if (!bar) return;
  if (auto* tween = bar->object().get<engine::Tween>()) tween->restart();
}

void LevelsFunctions::OpenGuidedStep(size_t position) {
  LevelsFunctions* steps = Instance();
  // With six entries, positions 0 to 5 pass and 6 is skipped.
  if (!steps || position >= steps->levelFunc.size()) return;
  engine::Object* step = steps->levelFunc[position].get();
  if (!step) return;
  step->set_active(true);
  if (auto* starter = step->get<LevelStarterArg>()) starter->ActiveDeactiveOnClick();
}
