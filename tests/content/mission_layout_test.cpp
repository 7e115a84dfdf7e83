// The mission files and the ground they make: every mission's file reads, a broken one
// stops the load with the file and the field named, and the ground keeps to a grade the
// tanks climb, the same for the same data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "content/MissionLayout.h"
#include "content/MissionTerrain.h"

namespace {

namespace fs = std::filesystem;

// A small valid layout; each case below breaks one field of it.
constexpr const char* kValid = R"({
  "mission": 4,
  "name": "Fixture",
  "terrain": {"corner": [-100, -100], "size": [200, 200], "cell": 4, "seed": 7,
              "features": [{"kind": "hill", "at": [40, 40], "radius": 80, "height": 12},
                           {"kind": "hill", "at": [60, -50], "radius": 40, "height": 30}]},
  "start": [-60, -60],
  "enemies": [{"kind": "tank", "at": [50, 50], "chase": true}, {"kind": "gun", "at": [0, 60]}],
  "zones": [{"at": [0, 0], "size": [190, 20], "wakes": [2], "caption": "Enemy ahead!"}]
})";

class MissionLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tankgame-layout-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& text) {
    const fs::path file = dir_ / "mission04.json";
    std::ofstream(file) << text;
    return file;
  }
  // The valid layout with one piece of text replaced.
  fs::path WriteWith(const std::string& from, const std::string& to) {
    std::string text = kValid;
    const size_t at = text.find(from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "the fixture has no " << from;
      return Write(text);
    }
    return Write(text.replace(at, from.size(), to));
  }

  fs::path dir_;
};

TEST_F(MissionLayoutTest, EveryMissionsFileReadsAndKeepsItsNumber) {
  for (int m = 1; m <= kMissionCount; ++m) {
    SCOPED_TRACE("mission " + std::to_string(m));
    const MissionLayout& layout = MissionLayoutFor(m);
    EXPECT_EQ(layout.mission, m);
    EXPECT_FALSE(layout.name.empty());
    EXPECT_FALSE(layout.enemies.empty());
  }
  EXPECT_THROW(MissionLayoutFor(16), MissionDataError);
}

TEST_F(MissionLayoutTest, ABrokenFileNamesItselfAndTheField) {
  struct Case {
    const char* from;
    const char* to;
    const char* says;
  };
  const Case cases[] = {
      {R"("mission": 4)", R"("mission": 5)", "mission: says 5, not 4"},
      {R"("start": [-60, -60])", R"("start": [-60])", "start: needs two numbers"},
      {R"("start": [-60, -60])", R"("start": [-160, -60])", "start: [-160, -60] lies outside the play area"},
      {R"("kind": "tank")", R"("kind": "tonk")", R"(enemies[0].kind: "tonk" is none of tank, heavy, gun)"},
      {R"({"kind": "gun", "at": [0, 60]})", R"({"kind": "gun", "at": [0, 60], "chase": true})",
       "enemies[1].chase: a gun position cannot chase"},
      {R"("wakes": [2])", R"("wakes": [3])", "zones[0].wakes[0]: target 3 is not in the enemy list (1 to 2)"},
      {R"("radius": 80)", R"("radius": -1)", "terrain.features[0].radius: must be above 0"},
      {R"("cell": 4)", R"("cell": "four")", "terrain.cell: is not a number"},
      {R"("caption": "Enemy ahead!")", "", "zones[0].caption: missing (a text is needed)"},
      {R"("enemies": [{"kind": "tank", "at": [50, 50], "chase": true}, {"kind": "gun", "at": [0, 60]}])",
       R"("enemies": [{"kind": "tank", "at": [50, 50], "role": "wave"}, {"kind": "gun", "at": [0, 60]}])",
       "enemies[1].role: defenders and waves come after every target of the line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::string from = c.from, to = c.to;
    // Dropping a field drops its comma with it.
    if (to.empty()) from = std::string(", ") + from;
    const fs::path file = WriteWith(from, to);
    try {
      LoadMissionLayout(file, 4);
      ADD_FAILURE() << "loaded";
    } catch (const MissionDataError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind(file.string() + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }

  // Not JSON at all, and no file.
  try {
    LoadMissionLayout(Write("{ \"mission\": "), 4);
    ADD_FAILURE() << "loaded";
  } catch (const MissionDataError& e) {
    EXPECT_NE(std::string(e.what()).find("mission04.json"), std::string::npos);
  }
  EXPECT_THROW(LoadMissionLayout(dir_ / "missing.json", 4), MissionDataError);
}

TEST_F(MissionLayoutTest, TheGroundKeepsItsGradeLevelsWhereThingsStandAndRepeatsForTheSameSeed) {
  // The second hill is far too steep for a tank: 30 m over 40 m.
  const MissionLayout layout = LoadMissionLayout(Write(kValid), 4);
  const MissionTerrain ground(layout);
  EXPECT_LE(ground.steepest_grade(), layout.terrain.max_grade + 1e-4f);
  EXPECT_GT(ground.height_at(60, -50), ground.height_at(-90, -90) + 5) << "the hill is still a hill";
  // Level round the start and under an enemy on the first hill's flank.
  for (const engine::Vec2 at : {layout.start, layout.enemies[0].at})
    for (const engine::Vec2 d : {engine::Vec2{4, 0}, engine::Vec2{0, -4}, engine::Vec2{-3, 3}})
      EXPECT_NEAR(ground.height_at(at.x + d.x, at.y + d.y), ground.height_at(at.x, at.y), 0.05f);

  const MissionTerrain again(layout);
  EXPECT_EQ(again.field()->heights, ground.field()->heights);
  MissionLayout reseeded = layout;
  reseeded.terrain.seed += 1;
  EXPECT_NE(MissionTerrain(reseeded).field()->heights, ground.field()->heights);

  for (int m = 1; m <= kMissionCount; ++m)
    EXPECT_LE(MissionTerrain::For(m).steepest_grade(), MissionLayoutFor(m).terrain.max_grade + 1e-4f) << m;
}

}  // namespace
