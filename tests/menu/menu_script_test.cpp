// A new player's first journey through the menu into a mission: the welcome reward,
// rewarded advertisements, buying tank 2 and its first armour upgrade, then mission 1.
// Once as a runner script against the real executable, and once in process against a
// stand-in mission scene.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "menu_fixture.h"

namespace {

namespace fs = std::filesystem;

// The start-up scene initialises the advertising SDK and hands over to the menu.
constexpr const char* kFirstJourney = R"(# a new player, from the start-up scene to mission 1 with tank 2
ads ready
network on
load 0
wait 7.5
expect scene Main
expect active Canvas/Panels/WelcomeReward true
press claim
expect pref coins 3000
expect pref claim 1
expect active Canvas/Panels/WelcomeReward false
press Rewarded
press Rewarded
expect pref coins 5000
press AllPannelBtns hanger
expect active Canvas/Panels/Hangar true
expect pref hasCPDisplayed 2
press nextTank
expect pref presentTankPlayed 1
expect pref tank2 2
expect active Canvas/Panels/Hangar/BuyT2 true
press UnlockTanks buyT2
expect pref coins 2000
expect pref buy_neverActiveT2 1
expect pref is_T2Unlock 1
expect active Canvas/Panels/Hangar/MissionsButton true
press AllUpgrades t2armor
expect active Canvas/Panels/Hangar/UpgradePanelT2/Armour/Popup true
press AllUpgrades arT21000
expect pref Armour1 4
expect pref coins 1000
expect text Canvas/TopBar/Coins 1000
press AllPannelBtns missions
expect active Canvas/Panels/LevelSelection true
press levelLoad 1
expect pref LevelNo 1
expect text Canvas/Panels/LevelSelection/CardTitle Level1
press play
expect active Canvas/Panels/Loading true
wait 3.1
expect scene Levels
expect active Levels/Level1 true
expect pref LevelNo 1
expect pref presentTankPlayed 1
expect pref tank2 2
expect pref Armour1 4
expect pref hasTPDisplayed 1
expect pref hasCPDisplayed 3
)";

// Needs the start-up, menu and mission scenes registered in the executable.
TEST(MenuScript, FreshProfileThroughTheMenuIntoMissionOne) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // profile and script.
  const fs::path dir = fs::temp_directory_path() / ("tankgame-menu-" + std::to_string(::getpid()));
  // A directory left by an earlier process with the same id could still hold a profile.db, and the
  // journey counts on a profile without coins or keys.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path script = dir / "first_journey.txt";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the executable opens the script.
  std::ofstream(script) << kFirstJourney;
  // The single quotes keep paths with spaces in one piece for the shell. Error output goes to a
  // file so that it can be quoted in the assertion messages; standard output is dropped.
  const std::string command = std::string("'") + TANKGAME_EXE + "' --headless --profile '" +
                              (dir / "profile.db").string() + "' --script '" + script.string() + "' 2>'" +
                              (dir / "err.txt").string() + "' >/dev/null";
  // std::system returns a wait status, not an exit code, so WEXITSTATUS may be read only after
  // WIFEXITED has held.
  const int status = std::system(command.c_str());
  std::ifstream err_in(dir / "err.txt");
  const std::string err((std::istreambuf_iterator<char>(err_in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;
  fs::remove_all(dir);
}

// Adds nothing to MenuTest; it gives the in-process journey a suite name of its own.
class MenuJourney : public MenuTest {};

TEST_F(MenuJourney, FreshProfileThroughTheMenuIntoMissionOne) {
  // The menu loads this scene after play, so it has to be registered before the journey gets
  // there. It creates a single object, which leaves the profile values checked at the end as the
  // menu wrote them.
  w().register_scene("Levels", 2, [](engine::World& world) { world.create("MissionStandIn"); });
  Start();
  EXPECT_TRUE(Active(PanelPath("WelcomeReward")));
  ASSERT_TRUE(Press("claim"));
  ASSERT_TRUE(Press("Rewarded"));
  ASSERT_TRUE(Press("Rewarded"));
  // 3000 from the welcome reward and 1000 from each of the two advertisements.
  EXPECT_EQ(Pref("coins"), 5000);
  ASSERT_TRUE(Press("AllPannelBtns", "hanger"));
  ASSERT_TRUE(Press("nextTank"));
  ASSERT_TRUE(Press("UnlockTanks", "buyT2"));
  ASSERT_TRUE(Press("AllUpgrades", "t2armor"));
  ASSERT_TRUE(Press("AllUpgrades", "arT21000"));
  // Tank 2 took 3000 of the 5000 coins and its first armour level another 1000.
  EXPECT_EQ(Pref("coins"), 1000);
  EXPECT_EQ(TextAt("Canvas/TopBar/Coins"), "1000");
  ASSERT_TRUE(Press("AllPannelBtns", "missions"));
  ASSERT_TRUE(Press("levelLoad", "1"));
  ASSERT_TRUE(Press("play"));
  Seconds(3.1);
  EXPECT_EQ(w().scene_name(), "Levels");
  EXPECT_EQ(Pref("LevelNo"), 1);
  EXPECT_EQ(Pref("presentTankPlayed"), 1);
  EXPECT_EQ(Pref("tank2"), 2);
  // Selecting tank 2 removes the key of tank 1, so at most one tank key stays behind for the
  // mission.
  EXPECT_FALSE(Has("tank1"));
  // Levels are stored as 3 * (tank - 1) + level, so level 1 on tank 2 is 4, not 1.
  EXPECT_EQ(Pref("Armour1"), 4);
  EXPECT_EQ(Pref("is_T2Unlock"), 1);
  EXPECT_EQ(Pref("hasCPDisplayed"), 3);
}

}  // namespace
