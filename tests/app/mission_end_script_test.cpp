// Runner scripts against the authored mission scene's end panels: what the buttons alone
// can do, pausing, resuming and retrying.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/runner.h"

namespace {

namespace fs = std::filesystem;

// Lets the headless runner play one script in a temp folder; the checks are the script's own
// expect steps, so status 0 is the whole verdict. Their order matters: resume must bring back the
// pause button and the enemy group that pause hid, and retry is pressed from a second pause, so
// the reload starts from a paused game. Six seconds later the loading panel must be gone.
TEST(MissionEndScript, PauseResumeAndRetryThroughThePanelButtons) {
  const fs::path dir = fs::temp_directory_path() / ("tankgame-mission-end-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "pause.txt";
  std::ofstream(script) << R"(# mission 4: pause from the HUD, resume, pause again and retry from the panel
prefs set LevelNo 4
prefs set presentTankPlayed 0
prefs set tank1 1
load Levels
wait 6
expect active Canvas/Panels/PausePanel false
press AllGPFunctions pause
expect active Canvas/Panels/PausePanel true
expect active Canvas/Controls/PauseButton false
expect active Canvas/Minimap false
expect active Levels/Level4/EnemyGroup false
wait 3
press AllGPFunctions resume
expect active Canvas/Panels/PausePanel false
expect active Canvas/Controls/PauseButton true
expect active Levels/Level4/EnemyGroup true
press AllGPFunctions pause
press AllGPFunctions retry
expect scene Levels
expect pref LevelNo 4
expect active Canvas/Panels/PausePanel false
expect active Canvas/LoadingPanel true
wait 6
expect active Canvas/LoadingPanel false
expect text Canvas/Objectives/Destroyed 0
expect text Canvas/CoinBoard/Value 0
)";
  app::RunOptions o;
  o.script = script;
  o.profile = dir / "profile.db";
  std::ostringstream out, err;
  // EXPECT rather than ASSERT: the folder is removed even when a step fails, and the runner's
  // message names that step.
  EXPECT_EQ(app::run_headless(o, out, err), 0) << err.str();
  fs::remove_all(dir);
}

}  // namespace
