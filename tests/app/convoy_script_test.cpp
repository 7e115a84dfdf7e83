// A runner script on mission 6, the first escort: the player's tank leaves the convoy's
// escort range, the warning shows at once, and 10 s later the failure panel takes over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner.h"

namespace {

namespace fs = std::filesystem;

// Plays one scripted mission through the headless runner in a per-process temp folder, then reads
// the dump it printed. The script brackets the 10 s limit from both sides: 0.2 + 9.5 = 9.7 s after
// the tank is moved the failure panel must still be hidden, and at 10.2 s it must be up with the
// warning gone. The mission state and the sounds are checked afterwards from the dump.
TEST(ConvoyScript, LeavingTheEscortShowsTheWarningAndTenSecondsLaterTheFailurePanel) {
  const fs::path dir = fs::temp_directory_path() / ("tankgame-convoy-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "escort.txt";
  std::ofstream(script) << R"(prefs set LevelNo 6
load Levels
# 15 s of loading screens, then the convoy rolls out beside the tank
wait 15.5
expect active Levels/Level6/Convoy/ConvoyTruck1 true
expect active Canvas/MissionCaptions/ConvoyWarning false
# far off the convoy's flank
place PlayerTank 300 0 -290 0
wait 0.2
expect active Canvas/MissionCaptions/ConvoyWarning true
wait 9.5
expect active Canvas/Panels/FailPanel false
wait 0.5
expect active Canvas/Panels/FailPanel true
expect active Canvas/MissionCaptions/ConvoyWarning false
expect active PlayerTank/FailCamera true
dump
)";
  app::RunOptions o;
  o.script = script;
  o.profile = dir / "profile.db";
  std::ostringstream out, err;
  // ASSERT, because the parse below throws on output that holds no JSON.
  ASSERT_EQ(app::run_headless(o, out, err), 0) << err.str();
  fs::remove_all(dir);

  const nlohmann::json dump = nlohmann::json::parse(out.str());
  EXPECT_EQ(dump["mission"]["state"], "lost");
  int fails = 0, warnings = 0;
  for (const auto& s : dump["sounds"]) {
    if (s["clip"] == "fail") ++fails;
    if (s["clip"] == "convoy_warning") ++warnings;
  }
  // The failure sound must play exactly once, while the warning may repeat, so only its presence
  // is required.
  EXPECT_EQ(fails, 1);
  EXPECT_GE(warnings, 1) << "the warning sounds while the tank is out of range";
}

}  // namespace
