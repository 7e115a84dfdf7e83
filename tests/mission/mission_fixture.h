#pragma once
// A fresh run with the authored mission scene registered, and helpers to load a mission
// with a chosen tank and to play it at a fixed 60 frames per second.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/MissionScene.h"
#include "mission/GameManager.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"

class MissionSceneTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    world_ = engine::World::fresh_run();
    RegisterMissionScene(*world_);
  }

  engine::World& world() { return *world_; }
  engine::Prefs& prefs() { return world_->prefs(); }

  // Stores the mission and selects the tank as the menu does, then loads "Levels".
  GameManager& Load(int mission, int tank = 1) {
    prefs().set_int("LevelNo", mission);
    ProfileStore::SelectTank(tank);
    return LoadAsStored();
  }

  GameManager& LoadAsStored() {
    EXPECT_TRUE(world_->load_scene_now("Levels"));
    GameManager* gm = GameManager::Instance();
    EXPECT_NE(gm, nullptr);
    return *gm;
  }

  // Plays frames until the game clock reaches `seconds` (a wait of that length is due).
  void RunUntil(double seconds) {
    while (world_->time() < seconds - 1e-9) world_->step(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->step(kFrame);
  }

  // How often a clip was heard, and when it was first and last heard.
  int Plays(const std::string& clip) const {
    int n = 0;
    for (const auto& s : world_->sounds())
      if (s.clip == clip) ++n;
    return n;
  }
  std::vector<double> PlayTimes(const std::string& clip) const {
    std::vector<double> out;
    for (const auto& s : world_->sounds())
      if (s.clip == clip) out.push_back(s.at_seconds);
    return out;
  }

  static bool Active(const engine::Ref<engine::Object>& o) { return o && o->active_in_hierarchy(); }
  static bool ActiveSelf(const engine::Ref<engine::Object>& o) { return o && o->active_self(); }

  std::unique_ptr<engine::World> world_;
};
