// Stocks of repairs and airstrikes on the mission HUD, and the repair button.
#include <string>

#include "mission/PowerGenerator.h"
#include "mission_fixture.h"
#include "platform/widgets.h"

namespace {

using engine::Color;

// Finds the button by the handler it calls, not by its name or place in the scene. Gives null when
// no button has that handler: the table test below asserts on this, while the later tests
// dereference the result directly and so rely on the scene having one.
engine::Button* RepairButton(engine::World& world) {
  for (engine::Button* b : world.find_all<engine::Button>(true))
    if (b->handler == "GameManager.repairPlayerHealth") return b;
  return nullptr;
}

TEST_F(MissionSceneTest, StocksLoadAtMissionStartWithTheirColours) {
  struct Case {
    int healths, airstrikes;
    Color health_colour, airstrike_colour;
  };
  const Color green = Color::green(), white = Color::white();
  // A stock turns green from 1 upwards; 0 and the negative row stay white, and -1 is still shown
  // as "-1", not clamped. The rows with unequal stocks would expose a text or colour wired to the
  // wrong counter.
  for (const Case& c : {Case{0, 0, white, white}, Case{2, 1, green, green}, Case{1, 0, green, white},
                        Case{0, 7, white, green}, Case{-1, -2, white, white}}) {
    // gtest runs SetUp once per test, but this loop loads a mission per row, so it is called again
    // by hand before the row's values are stored.
    SetUp();
    prefs().set_int("Healths", c.healths);
    prefs().set_int("Airstrikes", c.airstrikes);
    GameManager& gm = Load(4);
    EXPECT_EQ(PowerGenerator::healths, c.healths);
    EXPECT_EQ(PowerGenerator::airStrikes, c.airstrikes);
    EXPECT_EQ(gm.repairhealth_text->text, std::to_string(c.healths));
    EXPECT_EQ(gm.airStrikes_text->text, std::to_string(c.airstrikes));
    EXPECT_EQ(gm.repairhealth_text->color, c.health_colour) << c.healths;
    EXPECT_EQ(gm.airStrikes_text->color, c.airstrike_colour) << c.airstrikes;
  }
}

// The stored stocks are what counts: a stale counter from the last mission is replaced.
TEST_F(MissionSceneTest, StocksComeFromTheProfileNotTheLastMission) {
  PowerGenerator::healths = 9;
  PowerGenerator::airStrikes = 9;
  // Just "Healths" is stored: the missing "Airstrikes" key must read as 0 and still overwrite the
  // 9.
  prefs().set_int("Healths", 1);
  Load(4);
  EXPECT_EQ(PowerGenerator::healths, 1);
  EXPECT_EQ(PowerGenerator::airStrikes, 0);
}

TEST_F(MissionSceneTest, RepairButton) {
  struct Case {
    int stock;
    int stock_after;
    float fill_after;
    Color colour_after;
  };
  const Color green = Color::green(), white = Color::white();
  // A damaged profile's negative count buys nothing, like an empty stock.
  for (const Case& c :
       {Case{2, 1, 1.f, green}, Case{1, 0, 1.f, white}, Case{0, 0, 0.3f, white}, Case{-1, -1, 0.3f, white}}) {
    SetUp();
    prefs().set_int("Healths", c.stock);
    GameManager& gm = Load(4);
    RunUntil(gm.loadingTime);
    // Both bars start at 0.3, so a repair (1.0) and a refused one (still 0.3) can be told apart.
    // From stock 2 the count goes to 1 and stays green; from stock 1 it reaches 0 and turns white.
    gm.Player_health->set_fill_amount(0.3f);
    gm.Player_healthMain->set_fill_amount(0.3f);
    const int clicks_before = Plays("buttonclick");

    engine::Button* button = RepairButton(world());
    ASSERT_NE(button, nullptr);
    // The press is accepted and its sound played even with nothing in stock; an empty stock
    // withholds the repair, not the click.
    ASSERT_TRUE(button->click());
    Frames(1);

    EXPECT_EQ(Plays("buttonclick"), clicks_before + 1) << c.stock;
    EXPECT_FLOAT_EQ(gm.Player_health->fill_amount(), c.fill_after) << c.stock;
    EXPECT_FLOAT_EQ(gm.Player_healthMain->fill_amount(), c.fill_after) << c.stock;
    EXPECT_EQ(PowerGenerator::healths, c.stock_after);
    EXPECT_EQ(prefs().get_int("Healths"), c.stock_after);
    EXPECT_EQ(gm.repairhealth_text->text, std::to_string(c.stock_after));
    EXPECT_EQ(gm.repairhealth_text->color, c.colour_after) << c.stock;
  }
}

TEST_F(MissionSceneTest, RepairOnAFullBarIsStillSpent) {
  prefs().set_int("Healths", 3);
  GameManager& gm = Load(4);
  RunUntil(gm.loadingTime);
  ASSERT_TRUE(RepairButton(world())->click());
  Frames(1);
  EXPECT_EQ(prefs().get_int("Healths"), 2);
  EXPECT_FLOAT_EQ(gm.Player_health->fill_amount(), 1.f);
}

TEST_F(MissionSceneTest, RepairPutsOutTheFireOnTheTank) {
  prefs().set_int("Healths", 1);
  GameManager& gm = Load(4);
  RunUntil(gm.loadingTime);
  gm.Player_health->set_fill_amount(0.2f);
  gm.Player_healthMain->set_fill_amount(0.2f);
  gm.fireOnTank->set_active(true);
  Frames(2);
  // With the bars at 0.2 the fire survives two frames, so its going out below comes from the
  // repair and not from the frame step alone.
  EXPECT_TRUE(gm.fireOnTank->active_self());

  ASSERT_TRUE(RepairButton(world())->click());
  Frames(2);
  EXPECT_FALSE(gm.fireOnTank->active_self());
}

// Hidden with its control group (pause, the first missions), the button does nothing.
TEST_F(MissionSceneTest, HiddenRepairButtonCannotBePressed) {
  prefs().set_int("Healths", 1);
  GameManager& gm = Load(8);  // every control hidden until the intro ends
  RunUntil(gm.loadingTime);
  EXPECT_FALSE(RepairButton(world())->click());
  Frames(1);
  EXPECT_EQ(prefs().get_int("Healths"), 1);
}

}  // namespace
