// The menu scene: one frame with the hangar open, where every tank's upgrade screen is
// refreshed from the profile (all 32 stat keys), and one with the main menu only.
#include <benchmark/benchmark.h>

#include "content/MenuScene.h"
#include "menu/MainManager.h"
#include "platform/prefs.h"
#include "platform/world.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

std::unique_ptr<engine::World> MenuWorld() {
  auto world = engine::World::fresh_run();
  RegisterMenuScene(*world);
  engine::Prefs& prefs = world->prefs();
  prefs.set_int("claim", 1);
  prefs.set_int("hasCPDisplayed", 3);  // the badge check runs too
  prefs.set_int("coins", 5000);
  // A mix of levels, so that every row of the refresh is taken.
  prefs.set_int("Armour", 1);
  prefs.set_int("Attack", 2);
  prefs.set_int("Speed", 3);
  prefs.set_int("FireSpeed2", 9);
  prefs.set_int("Speed4", 7);  // another tank's value
  world->load_scene_now("Main");
  world->step(kFrame);
  return world;
}

void BM_MenuFrameHangarOpen(benchmark::State& state) {
  auto world = MenuWorld();
  MainManager::Instance()->AllPannelBtns("hanger");
  for (int i = 0; i < 60; ++i) world->step(kFrame);
  for (auto _ : state) world->step(kFrame);
}
BENCHMARK(BM_MenuFrameHangarOpen)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameMainMenu(benchmark::State& state) {
  auto world = MenuWorld();
  for (int i = 0; i < 60; ++i) world->step(kFrame);
  for (auto _ : state) world->step(kFrame);
}
BENCHMARK(BM_MenuFrameMainMenu)->Unit(benchmark::kMicrosecond);

// The eight refreshes alone, as the frame step calls them.
void BM_UpgradeRefresh(benchmark::State& state) {
  auto world = MenuWorld();
  MainManager& mm = *MainManager::Instance();
  for (auto _ : state) {
    mm.UpdtationForTank1();
    mm.UpdtationForTank2();
    mm.UpdtationForTank3();
    mm.UpdtationForTank4();
    mm.UpdtationForTank5();
    mm.UpdtationForTank6();
    mm.UpdtationForTank7();
    mm.UpdtationForTank8();
  }
}
BENCHMARK(BM_UpgradeRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
