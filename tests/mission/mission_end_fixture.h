#pragma once
// Playing a mission to its end: the mission scene with a stand-in menu, kills reported
// the way an enemy's death reports them, and readers for the panels and the SDK log.
#include <string>
#include <vector>

#include "mission/Complete.h"
#include "mission_fixture.h"
#include "platform/services.h"
#include "platform/widgets.h"

class MissionEndTest : public MissionSceneTest {
 protected:
  void SetUp() override {
    MissionSceneTest::SetUp();
    // The menu stands in as an empty scene; the commands only need somewhere to go.
    world().register_scene("Main", 1, [](engine::World& w) { w.create("MenuStandIn"); });
    // A run starts the advertising SDK on its first scene.
    world().ads().initialize("test");
    world().ads().configure(engine::Ads::Mode::never_ready);
  }

  // Loads the mission and plays through its loading screens.
  GameManager& Start(int mission, int tank = 1) {
    GameManager& gm = Load(mission, tank);
    RunUntil(gm.loadingTime + 0.5);
    return gm;
  }

  static Complete& Objective(GameManager& gm) {
    return *gm.Enemies[static_cast<size_t>(gm.templvl - 1)]->get<Complete>();
  }
  // One enemy destroyed, as its kill reports it.
  static void Kill(GameManager& gm, int n = 1) {
    for (int k = 0; k < n; ++k) Objective(gm).DestroyEnemies();
  }
  static void KillAll(GameManager& gm) { Kill(gm, Complete::EnemyCount); }

  // Plays on for `seconds` of game time.
  void RunFor(double seconds) { RunUntil(world().time() + seconds); }

  bool VictoryPanelShown(GameManager& gm) const { return Active(gm.AllPannels[1]); }
  std::string Line(GameManager& gm, size_t line) const { return gm.MissionCompletionReward[line]->text; }

  // SDK calls of one kind at one placement.
  int AdCalls(const std::string& what, const std::string& placement) const {
    int n = 0;
    for (const auto& c : world_->ads().calls())
      if (c.what == what && c.placement == placement) ++n;
    return n;
  }

  // The button bound to a command, as the player would find it.
  engine::Button* CommandButton(const std::string& handler, const std::string& argument) const {
    for (engine::Button* b : world_->find_all<engine::Button>(true))
      if (b->bound_to(handler) && b->argument == argument) return b;
    return nullptr;
  }
  // Clicks it; the click runs in the next frame. False when it cannot be clicked.
  bool Press(const std::string& argument, const std::string& handler = "AllGPFunctions") {
    engine::Button* b = CommandButton(handler, argument);
    if (!b || !b->click()) return false;
    Frames(1);
    return true;
  }
};
