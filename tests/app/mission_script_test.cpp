// A runner script against the authored mission scene: the stored mission and tank are
// set up, the stocks load, and the repair button spends a repair.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/runner.h"

namespace {

namespace fs = std::filesystem;

TEST(MissionScript, StoredMissionAndTankAreSetUpAndRepairSpendsAStock) {
  const fs::path dir = fs::temp_directory_path() / ("tankgame-mission-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "mission.txt";
  std::ofstream(script) << R"(# mission 4 with tank 3 and two repairs in stock
prefs set LevelNo 4
prefs set presentTankPlayed 2
prefs set tank3 3
prefs set Healths 2
load Levels
expect scene Levels
expect active Levels/Level4 true
expect active Levels/Level3 false
wait 6
expect text Canvas/Controls/RepairControl/RepairButton/Count 2
press GameManager.repairPlayerHealth
expect pref Healths 1
expect text Canvas/Controls/RepairControl/RepairButton/Count 1
load 2
expect scene Levels
expect pref Healths 1
)";
  app::RunOptions o;
  o.script = script;
  o.profile = dir / "profile.db";
  std::ostringstream out, err;
  EXPECT_EQ(app::run_headless(o, out, err), 0) << err.str();
  fs::remove_all(dir);
}

}  // namespace
