/*
 * Builds the mission level with the tank, its controls and its gun, loads it as a scene, then
 * works the gun through the HUD button alone. The first press after six seconds of play must sound
 * one shot and start the reload, and a press one frame later must add none.
 */
#include <gtest/gtest.h>

#include "content/ControlsAuthoring.h"
#include "content/GunAuthoring.h"
#include "content/MissionScene.h"
#include "content/TankAuthoring.h"
#include "mission/GameManager.h"
#include "platform/engine.h"
#include "profile/ProfileStore.h"
#include "tank/HVY_Ammunation.h"
#include "tank/HVY_TankGunController.h"

namespace {

// The mission scene with the tank, its controls and its gun authored as the scene is
// built: the fire button on the HUD fires the player's gun once it is loaded.
TEST(GunInTheMission, TheFireButtonFiresTheAuthoredGunOnceLoaded) {
  auto world = engine::World::fresh_run();
  world->register_scene(kMissionSceneName, kMissionSceneIndex, [](engine::World& w) {
    w.build([&] {
      BuildLevelsScene(w);
      GameManager* gm = w.find_path("GameManager")->get<GameManager>();
      AuthorTank(w, *gm);
      AuthorControls(w, *gm);
      AuthorGun(w, *gm);
    });
  });
  // Level and tank are stored before the load, so they are in place for whatever reads them while
  // the scene wakes.
  world->prefs().set_int("LevelNo", 1);
  ProfileStore::SelectTank(1);
  ASSERT_TRUE(world->load_scene_now("Levels"));
  GameManager* gm = GameManager::Instance();
  ASSERT_NE(gm, nullptr);
  auto* gun = gm->Hvy_Tank->get<HVY_TankGunController>();
  ASSERT_NE(gun, nullptr);
  ASSERT_TRUE(gun->mainGunRigid);
  ASSERT_TRUE(gun->tankCamera) << "the camera rig is found although it wakes after the tank";
  EXPECT_EQ(HVY_Ammunation::Instance().ammunations[0].projectile->name(), "HVY_Shell");

  auto fire_button = [&] { return world->find_path("Canvas/Controls/FireButton")->get<engine::Button>(); };
  auto shots = [&] {
    int n = 0;
    // The count is cumulative: the last check still expects 1 because the first shot stays in the
    // list.
    for (const auto& s : world->sounds()) n += s.clip == "TankFire";
    return n;
  };
  while (world->time() < 6.0) world->step(1.0 / 60);
  ASSERT_TRUE(fire_button()->click());
  world->step(1.0 / 60);
  EXPECT_EQ(shots(), 1);
  EXPECT_TRUE(gun->reloading());
  // The button accepts this click too; only the unchanged count shows that the gun refused to
  // fire.
  ASSERT_TRUE(fire_button()->click());
  world->step(1.0 / 60);
  EXPECT_EQ(shots(), 1) << "not loaded again yet";
}

}  // namespace
