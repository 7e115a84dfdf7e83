// A runner script per mission: load it with tank 1 at level 0 and let two minutes of game
// time pass with the player's hands off. The run ends without an error, nothing has
// fallen through the ground, and where the enemies come for the player (or the convoy
// drives off, or the countdown runs out) the idle tank's mission is lost; elsewhere the
// start is out of every gun's reach and the mission is still under way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/runner.h"
#include "content/MissionLayout.h"
#include "content/MissionTerrain.h"

namespace {

namespace fs = std::filesystem;

// Why an idle tank loses, where it does.
const char* Threat(int mission) {
  switch (mission) {
    case 6:
      return "the convoy drives off without it";
    case 8:
      return "the chasers are out from the start";
    case 9:
      return "the chasers are out and the convoy drives off";
    case 12:
      return "the countdown runs out with every target standing";
    case 15:
      return "every gun is alerted from the start";
    default:
      return nullptr;
  }
}

// Things of the battlefield: a body, a collider or a mesh in the world (the ground's own
// grid, which starts at its corner, and the plain far under the hills aside).
bool Solid(const nlohmann::json& object) {
  bool solid = false;
  for (const auto& c : object["components"]) {
    const std::string kind = c;
    if (kind == "Collider:heightfield" || kind == "Image" || kind == "Text") return false;
    solid = solid || kind == "RigidBody" || kind.starts_with("Collider:") || kind == "Renderer";
  }
  const std::string path = object["path"];
  return solid && !path.starts_with("Environments/") && path.find("/Terrain/Hills") == std::string::npos;
}

class IdleMission : public ::testing::TestWithParam<int> {};

TEST_P(IdleMission, TwoMinutesHandsOff) {
  const int m = GetParam();
  const fs::path dir =
      fs::temp_directory_path() / ("tankgame-idle-" + std::to_string(m) + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  app::RunOptions o;
  o.script = dir / "idle.txt";
  o.profile = dir / "profile.db";
  std::ofstream(o.script) << "prefs set LevelNo " << m << R"(
prefs set presentTankPlayed 0
prefs set tank1 1
load Levels
wait 120
dump
)";
  std::ostringstream out, err;
  ASSERT_EQ(app::run_headless(o, out, err), 0) << err.str();
  fs::remove_all(dir);
  const nlohmann::json dump = nlohmann::json::parse(out.str());
  EXPECT_EQ(dump["mission"]["number"], m);

  if (const char* threat = Threat(m)) {
    EXPECT_EQ(dump["mission"]["state"], "lost") << threat;
  } else {
    EXPECT_EQ(dump["mission"]["state"], "playing");
    EXPECT_EQ(dump["mission"]["health"], 1.0) << "the start is out of every gun's reach";
  }

  // Nothing lies under the ground: bodies, shells, drops and the tank all rest on it.
  const MissionTerrain& ground = MissionTerrain::For(m);
  const engine::Vec3 lo = ground.corner();
  const engine::Vec2 size = ground.size();
  int checked = 0;
  for (const auto& object : dump["objects"]) {
    if (object["active"] != true || !Solid(object)) continue;
    const float x = object["position"][0], y = object["position"][1], z = object["position"][2];
    const bool over = x >= lo.x && x <= lo.x + size.x && z >= lo.z && z <= lo.z + size.y;
    if (!over) continue;
    ++checked;
    EXPECT_GT(y, ground.height_at(x, z) - 2.f) << object["path"];
  }
  EXPECT_GT(checked, 20);
}

INSTANTIATE_TEST_SUITE_P(Missions, IdleMission, ::testing::Range(1, kMissionCount + 1),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "Mission" + std::to_string(p.param);
                         });

}  // namespace
