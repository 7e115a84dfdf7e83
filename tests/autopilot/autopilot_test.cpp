// The autopilot as a player: the menu's steps on staged profiles, a short mission won
// through the controls, its report line, and the record of that run played back without
// the autopilot (matching, and tampered with).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/play_input.h"
#include "app/runner.h"
#include "app/scenes.h"
#include "autopilot/Autopilot.h"
#include "autopilot/MenuPilot.h"
#include "content/MenuScene.h"
#include "content/MissionScene.h"
#include "platform/input_feed.h"
#include "platform/prefs.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kFrame = 1.0 / 60.0;

// ---------------------------------------------------------------------------
// The menu, from a staged profile to the mission it starts.

struct MenuCase {
  const char* name;
  std::vector<std::pair<const char*, int>> profile;
  int mission;  // the card it should open
  // The profile as the mission starts: what was bought shows here.
  std::vector<std::pair<const char*, int>> after;
};

class MenuSteps : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuSteps, StartsTheNextUnlockedMissionAfterBuyingWhatTheCoinsPay) {
  const MenuCase& c = GetParam();
  auto world = engine::World::fresh_run({{}, true, false, 1});
  app::register_scenes(*world);
  for (const auto& [key, value] : c.profile) world->prefs().set_int(key, value);
  engine::InputFeed feed;
  feed.set_key_buttons(app::KeyButtons());
  feed.send(*world, engine::InputEvent::canvas_size(engine::canvas_size_for(1280, 720)));
  ASSERT_TRUE(world->load_scene_now(kMenuSceneName));

  autopilot::Autopilot pilot({});
  // The menu asks for a few taps a second: a minute is plenty.
  while (world->scene_name() == kMenuSceneName && world->unscaled_time() < 60) {
    for (const engine::InputEvent& e : pilot.frame(*world)) feed.send(*world, e);
    app::BeforeFrame(*world, feed);
    world->step(kFrame);
  }
  ASSERT_EQ(world->scene_name(), kMissionSceneName) << "still in the menu: " << pilot.status();
  const engine::Prefs& prefs = world->prefs();
  EXPECT_EQ(prefs.get_int("claim"), 1);
  EXPECT_EQ(prefs.get_int("LevelNo"), c.mission);
  EXPECT_EQ(prefs.get_int("presentTankPlayed"), 7) << "the mission is played with tank 8";
  for (const auto& [key, value] : c.after) EXPECT_EQ(prefs.get_int(key), value) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Campaign, MenuSteps,
    ::testing::Values(
        // The first start: the welcome reward (3000) pays the first two attack levels of
        // tank 8 (1000, 1500; the stored value of level L is 21 + L), and mission 1 is the
        // only one open.
        MenuCase{"FreshProfile", {}, 1, {{"coins", 500}, {"Attack7", 23}, {"Armour7", 0}}},
        // Coins short of every price (a purchase needs more than the price): nothing is
        // bought, the last unlocked mission plays.
        MenuCase{"NothingAffordable",
                 {{"claim", 1},
                  {"LockOpened", 6},
                  {"Levelcompleted", 5},
                  {"coins", 1000},
                  {"tank8", 8},
                  {"presentTankPlayed", 7}},
                 6,
                 {{"coins", 1000}, {"Attack7", 0}}},
        // Tank 8 has every upgrade: the coins buy the cheapest tank for sale (tank 2, 3000),
        // the hangar goes back to tank 8, and a mission far along the list is found.
        MenuCase{"TankBoughtOnceUpgradesAreDone",
                 {{"claim", 1},
                  {"enableScroll", 1},
                  {"LockOpened", 13},
                  {"Levelcompleted", 12},
                  {"coins", 3200},
                  {"Attack7", 24},
                  {"Armour7", 24},
                  {"FireSpeed7", 24},
                  {"Speed7", 24}},
                 13,
                 {{"coins", 200}, {"buy_neverActiveT2", 1}, {"buy_neverActiveT4", 0}}},
        // Every mission's card is reached where the list stands after the one before.
        MenuCase{
            "Mission7", {{"claim", 1}, {"enableScroll", 1}, {"LockOpened", 7}, {"Levelcompleted", 6}}, 7, {}},
        MenuCase{"Mission10",
                 {{"claim", 1}, {"enableScroll", 1}, {"LockOpened", 10}, {"Levelcompleted", 9}},
                 10,
                 {}},
        MenuCase{"Mission11",
                 {{"claim", 1}, {"enableScroll", 1}, {"LockOpened", 11}, {"Levelcompleted", 10}},
                 11,
                 {}},
        MenuCase{"Mission15",
                 {{"claim", 1}, {"enableScroll", 1}, {"LockOpened", 15}, {"Levelcompleted", 14}},
                 15,
                 {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
