/*
 * Checks how the ammunition table is read from JSON, both through the shared
 * HVY_Ammunation::Instance() and through Load() on files written by the tests. Every test starts a
 * fresh run first, because the shared table lasts for one run and problems are reported in that
 * run's log. Entries may leave out fields, but one unusable entry makes the whole file give way to
 * a built-in table of a single default shell.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/world.h"
#include "tank/HVY_Ammunation.h"

namespace {

namespace fs = std::filesystem;

struct TempFile {
  fs::path path;
  explicit TempFile(const std::string& text) {
    std::string tmpl = (fs::temp_directory_path() / "ammunation-XXXXXX").string();
    // mkstemp fills in the name and also opens the file; only the name is needed, so the
    // descriptor is closed at once.
    const int fd = mkstemp(tmpl.data());
    close(fd);
    path = tmpl;
    // The temporary stream is flushed and closed at the end of this statement, so the text is
    // complete before Load reads it.
    std::ofstream(path, std::ios::binary) << text;
  }
  ~TempFile() { fs::remove(path); }
};

// One set of numbers for the shipped resource, an empty entry and the built-in table; a changed
// default has to be changed in all of them.
void ExpectDefaults(const Ammunation& a) {
  EXPECT_EQ(a.name, "HE Shell");
  EXPECT_EQ(a.reloadTime, 3.f);
  EXPECT_EQ(a.velocity, 250);
  EXPECT_EQ(a.recoilForce, 50000);
  EXPECT_EQ(a.explosionForce, 20000.f);
  EXPECT_EQ(a.explosionRadius, 5.f);
  EXPECT_EQ(a.lifeTimeOfTheProjectile, 5);
}

TEST(Ammunation, TheShippedResourceHoldsTheDefaults) {
  auto w = engine::World::fresh_run();
  const HVY_Ammunation& table = HVY_Ammunation::Instance();
  ASSERT_EQ(table.ammunations.size(), 1u);
  ExpectDefaults(table.ammunations[0]);
  // The built-in table has the same values, so only the empty log shows that the resource itself
  // was read.
  EXPECT_TRUE(w->log().lines().empty());
}

TEST(Ammunation, LoadedOnceAndKeptForTheRun) {
  auto w = engine::World::fresh_run();
  w->register_scene("Levels", 2, [](engine::World&) {});
  // Edits the shared table in memory as a marker: loading it again during the scene changes would
  // bring back 3.
  HVY_Ammunation::Instance().ammunations[0].reloadTime = 1.5f;
  ASSERT_TRUE(w->load_scene_now("Levels"));
  ASSERT_TRUE(w->load_scene_now("Levels"));
  EXPECT_EQ(HVY_Ammunation::Instance().ammunations[0].reloadTime, 1.5f);
  // A new run of the application reads the resource again.
  w = engine::World::fresh_run();
  EXPECT_EQ(HVY_Ammunation::Instance().ammunations[0].reloadTime, 3.f);
}

TEST(Ammunation, EntriesTakeTheirValuesAndDefaultsForTheRest) {
  auto w = engine::World::fresh_run();
  TempFile file(R"({"ammunations": [
      {"reloadTime": 2.5, "velocity": 300},
      {},
      {"recoilForce": 1000, "explosionForce": 1.5e5, "explosionRadius": 8, "lifeTimeOfTheProjectile": 2, "name": "HE"}
  ]})");
  const HVY_Ammunation table = HVY_Ammunation::Load(file.path);
  ASSERT_EQ(table.ammunations.size(), 3u);
  EXPECT_EQ(table.ammunations[0].reloadTime, 2.5f);
  EXPECT_EQ(table.ammunations[0].velocity, 300);
  EXPECT_EQ(table.ammunations[0].recoilForce, 50000);
  ExpectDefaults(table.ammunations[1]);
  EXPECT_EQ(table.ammunations[2].recoilForce, 1000);
  EXPECT_EQ(table.ammunations[2].explosionForce, 150000.f);
  EXPECT_EQ(table.ammunations[2].explosionRadius, 8.f);
  EXPECT_EQ(table.ammunations[2].lifeTimeOfTheProjectile, 2);
  EXPECT_EQ(table.ammunations[2].name, "HE");
  EXPECT_TRUE(w->log().lines().empty());
}

TEST(Ammunation, AMissingOrBadResourceGivesTheBuiltInTable) {
  const char* bad[] = {
      "",
      "{ not json",
      "[]",
      R"({"ammunations": []})",
      R"({"ammunations": {"reloadTime": 2}})",
      R"({"ammunations": [3]})",
      R"({"ammunations": [{"reloadTime": "fast"}]})",
      R"({"ammunations": [{"velocity": 2.5}]})",
      R"({"ammunations": [{"velocity": 1e12}]})",
      R"({"ammunations": [{"reloadTime": 1e300}]})",
      R"({"ammunations": [{"name": 3}]})",
  };
  // Each text spoils the whole table, even through one field: 2.5 is no whole number, 1e12 does
  // not fit a 32-bit int, and 1e300 does not fit a float.
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    auto w = engine::World::fresh_run();
    TempFile file(text);
    const HVY_Ammunation table = HVY_Ammunation::Load(file.path);
    ASSERT_EQ(table.ammunations.size(), 1u);
    ExpectDefaults(table.ammunations[0]);
    EXPECT_TRUE(w->log().contains("HVY_Ammunation")) << text;
  }
  auto w = engine::World::fresh_run();
  const HVY_Ammunation table = HVY_Ammunation::Load("/nonexistent/HVY_Ammunation.json");
  ASSERT_EQ(table.ammunations.size(), 1u);
  ExpectDefaults(table.ammunations[0]);
  EXPECT_TRUE(w->log().contains("using the built-in ammunition"));
}

}  // namespace
