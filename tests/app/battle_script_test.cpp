// A runner script that stages a fight in the authored mission scene: the player's tank
// placed 62 units from one gun of mission 4's line and more than 74 from every other, so
// that one gun only reaches it. The gun's shots come 4 s after the tank rolls in and every
// 7.01 s after that (the run is at 100 frames a second, so every wait ends on a frame),
// each hit takes tank 1's armour share off the health bar, and the sixth loses the
// mission. The spot is worked out from the scene's own dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner.h"
#include "content/MissionLayout.h"
#include "content/MissionTerrain.h"

namespace {

namespace fs = std::filesystem;

nlohmann::json entry(const nlohmann::json& list, const std::string& path) {
  for (const auto& e : list)
    if (e["path"] == path) return e;
  return nullptr;
}

bool has(const nlohmann::json& object, const char* kind) {
  for (const auto& c : object["components"])
    if (c == kind) return true;
  return false;
}

struct Spot {
  std::string gun;  // the path of the gun's body
  double x, z, heading;
};

// A point 62 units from one active gun and more than 74 from every other, facing it.
std::optional<Spot> OneGunSpot(const nlohmann::json& dump) {
  std::vector<std::pair<std::string, nlohmann::json>> guns;
  for (const auto& o : dump["objects"])
    if (o["active"] == true && has(o, "EnemyShooting")) guns.emplace_back(o["path"], o["position"]);
  const auto flat = [](const nlohmann::json& p, double x, double z) {
    return std::hypot(p[0].get<double>() - x, p[2].get<double>() - z);
  };
  for (const auto& [path, at] : guns)
    for (int step = 0; step < 16; ++step) {
      const double a = step * M_PI / 8;
      const double x = at[0].get<double>() + 62 * std::sin(a), z = at[2].get<double>() + 62 * std::cos(a);
      bool alone = true;
      for (const auto& [other, there] : guns) alone = alone && (other == path || flat(there, x, z) > 74);
      if (alone) return Spot{path, x, z, std::fmod(a * 180 / M_PI + 180, 360)};
    }
  return std::nullopt;
}

std::vector<nlohmann::json> Dumps(const std::string& out) {
  std::vector<nlohmann::json> dumps;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) dumps.push_back(nlohmann::json::parse(line));
  return dumps;
}

TEST(BattleScript, ATankInOneGunsRangeIsHitAtTheGunsTimesUntilTheFailurePanelShows) {
  const fs::path dir = fs::temp_directory_path() / ("tankgame-battle-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string opening = R"(# mission 4, tank 1 at armour level 0 (0.168 a hit)
prefs set LevelNo 4
prefs set presentTankPlayed 0
prefs set tank1 1
load Levels
wait 5.5
dump
)";
  app::RunOptions o;
  o.profile = dir / "look.db";
  o.fps = 100;
  o.script = dir / "look.txt";
  std::ofstream(o.script) << opening;
  std::ostringstream look, look_err;
  ASSERT_EQ(app::run_headless(o, look, look_err), 0) << look_err.str();
  const std::optional<Spot> spot = OneGunSpot(nlohmann::json::parse(look.str()));
  ASSERT_TRUE(spot) << "some gun of the line stands apart";
  const double y = MissionTerrain::For(4).height_at(static_cast<float>(spot->x), static_cast<float>(spot->z));
  char place[160];
  std::snprintf(place, sizeof place, "place PlayerTank %.3f %.3f %.3f %.1f\n", spot->x, y + 0.3, spot->z,
                spot->heading);

  const fs::path script = dir / "fight.txt";
  std::ofstream(script) << opening << "# 62 units from the gun, more than 74 from any other\n"
                        << place << R"(dump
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
  o.script = script;
  o.profile = dir / "profile.db";
  std::ostringstream out, err;
  ASSERT_EQ(app::run_headless(o, out, err), 0) << err.str();
  fs::remove_all(dir);

  const std::vector<nlohmann::json> dumps = Dumps(out.str());
  ASSERT_EQ(dumps.size(), 3u);
  const auto& loaded = dumps[0];
  const auto& placed = dumps[1];
  const auto& ended = dumps[2];

  EXPECT_EQ(loaded["mission"]["state"], "playing");
  EXPECT_EQ(loaded["mission"]["number"], 4);
  EXPECT_EQ(loaded["mission"]["health"], 1.0);
  EXPECT_EQ(loaded["mission"]["targets_total"], 6);
  EXPECT_EQ(loaded["mission"]["targets_left"], 6);
  // The gun stands where mission 4's layout puts that target, on the ground.
  const auto gun = entry(loaded["objects"], spot->gun);
  const size_t number = std::stoul(spot->gun.substr(spot->gun.find("Target") + 6));
  const engine::Vec2 at = MissionLayoutFor(4).enemies.at(number - 1).at;
  EXPECT_NEAR(gun["position"][0].get<double>(), at.x, 1e-3);
  EXPECT_NEAR(gun["position"][2].get<double>(), at.y, 1e-3);
  EXPECT_NEAR(gun["position"][1].get<double>(), MissionTerrain::For(4).height_at(at.x, at.y), 1e-3);
  for (const char* kind : {"EnemyShooting", "E1health", "Collider:sphere"})
    EXPECT_TRUE(has(gun, kind)) << kind;
  EXPECT_EQ(entry(loaded["objects"], "PlayerTank/GunTarget")["tag"], "Ptank");
  const auto tank = entry(placed["objects"], "PlayerTank");
  EXPECT_NEAR(tank["position"][0].get<double>(), spot->x, 1e-3);
  EXPECT_NEAR(tank["position"][2].get<double>(), spot->z, 1e-3);
  EXPECT_NEAR(tank["heading"].get<double>(), spot->heading, 1e-3);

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
