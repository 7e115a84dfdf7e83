// A runner script that plays mission 1 as a newcomer would: the opening hint asks for the
// joystick, the finger pushes it up and holds it there, and the tank rolls along the
// arrows into the flag's zone, which wins the mission.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/runner.h"

namespace {

namespace fs = std::filesystem;

TEST(TutorialScript, MissionOneIsWonByDrivingToTheFlagWithTheJoystickAlone) {
  const fs::path dir = fs::temp_directory_path() / ("tankgame-tutorial-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "drive.txt";
  std::ofstream(script) << R"(prefs set LevelNo 1
load Levels
wait 2.5
expect active Canvas/TutorialHints/HintText0 true
expect text Canvas/TutorialHints/HintText0 Push the joystick up to drive forward
expect active Canvas/TutorialHints/HintArrow0 true
# the finger on the joystick's knob (window pixels, origin top left), pushed up as far as it goes
pointer down 200 520
frames 1
pointer move 200 400
wait 3
expect active Canvas/TutorialHints/HintText0 false
expect active Levels/Level1/Tutorial/WayArrow0 true
wait 12
pointer up 200 400
expect active Levels/Level1/Tutorial/WayArrow0 false
expect pref LockOpened 2
wait 6
expect active Canvas/Panels/VictoryPanel true
dump
)";
  app::RunOptions o;
  o.script = script;
  o.profile = dir / "profile.db";
  std::ostringstream out, err;
  ASSERT_EQ(app::run_headless(o, out, err), 0) << err.str() << out.str().substr(0, 2000);
  fs::remove_all(dir);
  const auto dump = nlohmann::json::parse(out.str().substr(0, out.str().find('\n')));
  EXPECT_EQ(dump["mission"]["number"], 1);
  EXPECT_EQ(dump["mission"]["state"], "won");
  EXPECT_EQ(dump["mission"]["targets_left"], 2) << "won by the zone, not by fighting";
}

}  // namespace
