// A swipe over the aiming area turns the turret while the finger is down; once it lifts,
// the traverse gear holds the turret where it was left instead of letting it coast on.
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

double TurretHeading(const nlohmann::json& dump) {
  for (const auto& o : dump["objects"])
    if (o["path"] == "PlayerTank/Turret") return o["heading"].get<double>();
  ADD_FAILURE() << "no turret in the dump";
  return 0;
}

TEST(AimScript, TheTurretStopsWhenTheFingerLifts) {
  const fs::path dir = fs::temp_directory_path() / ("tankgame-aim-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "swipe.txt";
  std::ofstream(script) << R"(prefs set LevelNo 4
load Levels
wait 16
dump
# a swipe to the right over the aiming area, held for a moment, then let go
pointer down 900 300
frames 1
pointer move 950 300
frames 1
pointer move 1000 300
frames 10
pointer up 1000 300
wait 0.5
dump
wait 2
dump
)";
  app::RunOptions o;
  o.script = script;
  o.profile = dir / "profile.db";
  std::ostringstream out, err;
  ASSERT_EQ(app::run_headless(o, out, err), 0) << err.str();
  fs::remove_all(dir);

  std::vector<nlohmann::json> dumps;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) dumps.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(dumps.size(), 3u);
  const double before = TurretHeading(dumps[0]);
  const double let_go = TurretHeading(dumps[1]);
  const double later = TurretHeading(dumps[2]);
  EXPECT_GT(std::abs(let_go - before), 1.0) << "the swipe turned the turret";
  EXPECT_NEAR(later, let_go, 0.1) << "the turret stays where the finger left it";
}

}  // namespace
