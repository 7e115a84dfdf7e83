// The authored scenes end to end: start-up hands over to the menu, the chosen mission
// loads, its last target falls, and the victory panel's "next" loads the next mission.
// Kills are reported the way an enemy's death reports them; the rest is the player's
// buttons and the game's own clocks.
#include <gtest/gtest.h>

#include <string>

#include "content/MenuScene.h"
#include "content/MissionScene.h"
#include "content/StartupScene.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "platform/prefs.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

TEST(MissionFlow, StartUpMenuMissionLastKillVictoryPanelNext) {
  auto world = engine::World::fresh_run();
  RegisterStartupScene(*world);
  RegisterMenuScene(*world);
  RegisterMissionScene(*world);
  world->ads().configure(engine::Ads::Mode::never_ready);
  world->network().override_reachable(true);
  const auto run = [&](double seconds) {
    const double until = world->unscaled_time() + seconds;
    while (world->unscaled_time() < until - 1e-9) world->step(kFrame);
  };

  ASSERT_TRUE(world->load_scene_now("0"));
  run(7.1);
  ASSERT_EQ(world->scene_index(), 1);

  // The menu's Play: the chosen mission, then the mission scene.
  world->prefs().set_int("LevelNo", 4);
  world->prefs().set_int("coins", 100);
  ASSERT_TRUE(world->load_scene("Levels"));
  world->step(kFrame);
  GameManager* gm = GameManager::Instance();
  ASSERT_NE(gm, nullptr);
  ASSERT_EQ(gm->templvl, 4);
  run(6);

  Complete* objective = gm->Enemies[3]->get<Complete>();
  ASSERT_NE(objective, nullptr);
  while (Complete::EnemyCount > 0) objective->DestroyEnemies();
  run(8);
  ASSERT_TRUE(gm->AllPannels[1]->active_in_hierarchy());
  EXPECT_EQ(world->prefs().get_int("LockOpened"), 5);
  EXPECT_EQ(world->prefs().get_int("Levelcompleted"), 4);
  // The reporter of the start-up scene is still there to report the win.
  EXPECT_TRUE(world->log().contains("Mission4Completed achievement Success"));

  engine::Button* next = nullptr;
  for (engine::Button* b : world->find_all<engine::Button>())
    if (b->bound_to("AllGPFunctions") && b->argument == "next") next = b;
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(next->click());
  world->step(kFrame);
  EXPECT_EQ(world->scene_name(), "Levels");
  EXPECT_EQ(world->prefs().get_int("LevelNo"), 5);
  ASSERT_NE(GameManager::Instance(), nullptr);
  EXPECT_EQ(GameManager::Instance()->templvl, 5);
  // The reward of mission 4 is what the next mission starts with.
  EXPECT_GT(GameManager::Instance()->FinalScore, 100 + 2000);
}

}  // namespace
