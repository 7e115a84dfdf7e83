// A runner script that stages a fight in the authored mission scene: the player's tank
// placed at the end of mission 4's enemy line, in range of one gun only. The gun's shots
// come 4 s after the tank rolls in and every 7.01 s after that (the run is at 100 frames
// a second, so every wait ends on a frame), each hit takes tank 1's armour share off the
// health bar, and the sixth loses the mission.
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

nlohmann::json entry(const nlohmann::json& list, const std::string& path) {
  for (const auto& e : list)
    if (e["path"] == path) return e;
  return nullptr;
}

TEST(BattleScript, ATankInOneGunsRangeIsHitAtTheGunsTimesUntilTheFailurePanelShows) {
  const fs::path dir = fs::temp_directory_path() / ("tankgame-battle-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "fight.txt";
  std::ofstream(script) << R"(# mission 4, tank 1 at armour level 0 (0.168 a hit)
prefs set LevelNo 4
prefs set presentTankPlayed 0
prefs set tank1 1
load Levels
wait 5.5
dump
# 62 units from the last gun of the line, 74 from the one before: only the last reaches
place PlayerTank -50 0 80 90
dump
# its shells fly for about a fifth of a second
wait 4.3
expect fill Canvas/Controls/HealthBar/Fill 0.832
wait 7.01
expect fill Canvas/Controls/HealthBar/Fill 0.664
wait 7.01
expect fill Canvas/Controls/HealthBar/Fill 0.496
wait 7.01
expect fill Canvas/Controls/HealthBar/Fill 0.328
wait 7.01
expect fill Canvas/Controls/HealthBar/Fill 0.16
expect active Canvas/Panels/FailPanel false
wait 7.01
expect fill Canvas/Controls/HealthBar/Fill 0
expect active Canvas/Panels/FailPanel true
expect active PlayerTank/FailCamera true
wait 5
dump
)";
  app::RunOptions o;
  o.script = script;
  o.profile = dir / "profile.db";
  o.fps = 100;
  std::ostringstream out, err;
  ASSERT_EQ(app::run_headless(o, out, err), 0) << err.str();
  fs::remove_all(dir);

  std::vector<nlohmann::json> dumps;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) dumps.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(dumps.size(), 3u);
  const auto& loaded = dumps[0];
  const auto& placed = dumps[1];
  const auto& ended = dumps[2];

  EXPECT_EQ(loaded["mission"]["state"], "playing");
  EXPECT_EQ(loaded["mission"]["number"], 4);
  EXPECT_EQ(loaded["mission"]["health"], 1.0);
  EXPECT_EQ(loaded["mission"]["targets_total"], 6);
  EXPECT_EQ(loaded["mission"]["targets_left"], 6);
  const auto gun = entry(loaded["objects"], "Levels/Level4/EnemyGroup/Target6/Body");
  EXPECT_EQ(gun["position"], nlohmann::json::parse("[72, 0, 80]"));
  for (const char* kind : {"EnemyShooting", "E1health", "Collider:sphere"}) {
    bool has = false;
    for (const auto& c : gun["components"]) has = has || c == kind;
    EXPECT_TRUE(has) << kind;
  }
  EXPECT_EQ(entry(loaded["objects"], "PlayerTank/GunTarget")["tag"], "Ptank");
  EXPECT_EQ(entry(placed["objects"], "PlayerTank")["position"], nlohmann::json::parse("[-50, 0, 80]"));
  EXPECT_NEAR(entry(placed["objects"], "PlayerTank")["heading"].get<double>(), 90, 1e-3);

  // Six shots of the one gun, the first 4 s after the tank came into range (the next
  // physics step after it was placed), then one every 7.01 s.
  std::vector<double> shots;
  for (const auto& s : ended["sounds"])
    if (s["clip"] == "enemytankfire") shots.push_back(s["at"]);
  ASSERT_EQ(shots.size(), 6u);
  const double placed_at = placed["time"];
  EXPECT_GE(shots[0] - placed_at, 4.0);
  EXPECT_LE(shots[0] - placed_at, 4.02 + 1e-6);
  for (size_t i = 1; i < shots.size(); ++i) EXPECT_NEAR(shots[i] - shots[i - 1], 7.01, 1e-6) << i;

  EXPECT_EQ(ended["mission"]["state"], "lost");
  EXPECT_EQ(ended["mission"]["health"], 0.0);
  int fail_sounds = 0;
  for (const auto& s : ended["sounds"]) fail_sounds += s["clip"] == "fail";
  EXPECT_EQ(fail_sounds, 1);
  // The failure panel's buttons are what the player can press now.
  const auto retry = entry(ended["buttons"], "Canvas/Panels/FailPanel/RetryButton");
  EXPECT_EQ(retry["handler"], "GameManager.AllGPFunctions");
  EXPECT_EQ(retry["argument"], "retry");
  EXPECT_EQ(retry["pressable"], true);
  EXPECT_EQ(entry(ended["buttons"], "Canvas/Controls/FireButton")["pressable"], false);
}

}  // namespace
