/*
 * Checks the saved player profile through ProfileStore's static calls: defaults, key names, flag
 * and upgrade rules, tank selection, and values that outlive a process. Those calls take no world,
 * so a test that stores something first creates an engine::World and keeps it in a local for as
 * long as it reads and writes. A fresh run begins with an empty store unless it is given a profile
 * file that already holds values. Several tests also compare the raw list of stored keys, so a
 * stray or leftover key fails them as surely as a wrong value.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"

namespace {

namespace fs = std::filesystem;

// Owns a directory for one test and deletes it with its contents at scope exit. Declare it before
// any world that keeps its profile inside, so that the world is destroyed first.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "profile-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of a
    // std::string rather than a literal.
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// Keys come back in the order the preferences list them, and the vector comparisons below depend
// on that order.
std::vector<std::string> StoredKeys(engine::World& w) {
  std::vector<std::string> keys;
  for (const auto& e : w.prefs().all()) keys.push_back(e.key);
  return keys;
}

TEST(ProfileStore, FreshProfileReadsTheDefaultsOfEveryKey) {
  auto w = engine::World::fresh_run();
  const std::vector<std::string> ints = {"coins",
                                         "gems",
                                         "LevelNo",
                                         "Levelcompleted",
                                         "LockOpened",
                                         "enableScroll",
                                         "presentTankPlayed",
                                         "Airstrikes",
                                         "Healths",
                                         "hasTPDisplayed",
                                         "hasCPDisplayed",
                                         "popUpbtn",
                                         "popUpbtnl2",
                                         "missionbtn",
                                         "claim",
                                         "interact",
                                         "2xcoins",
                                         "onces",
                                         "once"};
  for (const auto& key : ints) EXPECT_EQ(ProfileStore::GetInt(key), 0) << key;
  for (int tank = 1; tank <= 8; ++tank) {
    EXPECT_FALSE(ProfileStore::IsTankSelected(tank)) << tank;
    // Four stats for each of eight tanks: 32 keys that must all read 0 when nothing is stored.
    for (TankStat stat : {TankStat::Speed, TankStat::FireSpeed, TankStat::Attack, TankStat::Armour})
      EXPECT_EQ(ProfileStore::GetInt(ProfileKeys::StatKey(stat, tank)), 0);
  }
  // Tanks 3 and 8 are owned from the start: their reads name the default 1.
  for (int tank = 2; tank <= 8; ++tank) {
    // The caller supplies the default, and IsSet applies its rule to it: a missing key with
    // default 1 counts as set, with default 0 as not set.
    const int def = (tank == 3 || tank == 8) ? 1 : 0;
    EXPECT_EQ(ProfileStore::IsSet(ProfileKeys::UnlockKey(tank), def), def == 1) << tank;
    EXPECT_EQ(ProfileStore::IsSet(ProfileKeys::NeverActiveKey(tank), def), def == 1) << tank;
  }
  EXPECT_EQ(ProfileStore::GetFloat(ProfileKeys::sound), 0.f);
  EXPECT_EQ(ProfileStore::GetFloat(ProfileKeys::check), 0.f);
  EXPECT_EQ(ProfileStore::GetFloat(ProfileKeys::check, 0.5f), 0.5f);
  // Reading must not write defaults back: after all the reads above the store still holds no key.
  EXPECT_TRUE(StoredKeys(*w).empty());
}

// Two numbering schemes live side by side. Tank, unlock and never-active keys carry the tank
// number itself, while stat keys carry the number less one and drop it for tank 1: Speed, Speed1,
// up to Speed7 for tank 8. Changing either scheme would orphan values already saved.
TEST(ProfileStore, KeysAreFormedFromTheTankNumber) {
  EXPECT_EQ(ProfileKeys::TankKey(3), "tank3");
  EXPECT_EQ(ProfileKeys::UnlockKey(3), "is_T3Unlock");
  EXPECT_EQ(ProfileKeys::NeverActiveKey(8), "buy_neverActiveT8");
  struct Case {
    TankStat stat;
    int tank;
    const char* key;
  } cases[] = {
      {TankStat::Speed, 1, "Speed"},          {TankStat::Speed, 2, "Speed1"},
      {TankStat::Speed, 8, "Speed7"},         {TankStat::FireSpeed, 1, "FireSpeed"},
      {TankStat::FireSpeed, 5, "FireSpeed4"}, {TankStat::Attack, 1, "Attack"},
      {TankStat::Attack, 3, "Attack2"},       {TankStat::Armour, 1, "Armour"},
      {TankStat::Armour, 4, "Armour3"},       {TankStat::Armour, 8, "Armour7"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProfileKeys::StatKey(c.stat, c.tank), c.key);
}

TEST(ProfileStore, FlagsCountOnlyWhenTheyHoldOne) {
  auto w = engine::World::fresh_run();
  // Being non-zero is not enough: 2, -1 and 100 read as not set, just like 0.
  for (int value : {0, 2, -1, 100}) {
    ProfileStore::SetInt("claim", value);
    EXPECT_FALSE(ProfileStore::IsSet("claim")) << value;
  }
  ProfileStore::SetInt("claim", 1);
  EXPECT_TRUE(ProfileStore::IsSet("claim"));
  // A stored 0 wins over the default of a tank owned from the start.
  ProfileStore::SetInt("is_T3Unlock", 0);
  EXPECT_FALSE(ProfileStore::IsSet("is_T3Unlock", 1));
}

// Each tank owns three consecutive values, 3 * (tank - 1) + level: 1 to 3 for tank 1, 4 to 6 for
// tank 2, 22 to 24 for tank 8. UpgradeLevel is the inverse and must reject a value from outside
// the tank's own three.
TEST(ProfileStore, UpgradeValuesBelongToTheirOwnTankOnly) {
  for (int tank = 1; tank <= 8; ++tank)
    for (int level = 1; level <= 3; ++level) {
      EXPECT_EQ(ProfileStore::UpgradeValue(tank, level), 3 * (tank - 1) + level);
      EXPECT_EQ(ProfileStore::UpgradeLevel(tank, 3 * (tank - 1) + level), level);
    }
  // Neighbours' values, the missing 0 and damaged values are level 0.
  struct Case {
    // The pairs sit just outside each range. For tank 5, which owns 13 to 15, 12 is tank 4's level
    // 3 and 16 is tank 6's level 1.
    int tank, stored;
  } stale[] = {{1, 0}, {1, 4}, {1, -1}, {2, 3}, {2, 7}, {5, 12}, {5, 16}, {8, 21}, {8, 25}, {8, 1 << 30}};
  for (const auto& c : stale)
    EXPECT_EQ(ProfileStore::UpgradeLevel(c.tank, c.stored), 0) << c.tank << " " << c.stored;
}

TEST(ProfileStore, SelectingATankLeavesExactlyItsKey) {
  auto w = engine::World::fresh_run();
  // All eight keys are stored first, so SelectTank has to clear every other tank and not just one
  // previous choice.
  for (int tank = 1; tank <= 8; ++tank) ProfileStore::SetInt(ProfileKeys::TankKey(tank), tank);
  ProfileStore::SelectTank(6);
  EXPECT_EQ(StoredKeys(*w), (std::vector<std::string>{"presentTankPlayed", "tank6"}));
  EXPECT_EQ(ProfileStore::GetInt("tank6"), 6);
  // The tank key holds the tank number, but presentTankPlayed counts from zero: tank 6 is stored
  // as 5.
  EXPECT_EQ(ProfileStore::GetInt("presentTankPlayed"), 5);
  for (int tank = 1; tank <= 8; ++tank) EXPECT_EQ(ProfileStore::IsTankSelected(tank), tank == 6);

  ProfileStore::SelectTank(1);
  EXPECT_EQ(StoredKeys(*w), (std::vector<std::string>{"presentTankPlayed", "tank1"}));
  // The 0 for tank 1 is really stored, as the key list above shows; it is not the default of a
  // missing key.
  EXPECT_EQ(ProfileStore::GetInt("presentTankPlayed"), 0);

  // Numbers that name no tank change nothing.
  ProfileStore::SelectTank(0);
  // 0 and 9 are the nearest numbers outside the valid range 1 to 8.
  ProfileStore::SelectTank(9);
  EXPECT_EQ(StoredKeys(*w), (std::vector<std::string>{"presentTankPlayed", "tank1"}));
  EXPECT_FALSE(ProfileStore::IsTankSelected(0));
  EXPECT_FALSE(ProfileStore::IsTankSelected(9));
}

TEST(ProfileStore, DeletingAMissingKeyChangesNothing) {
  auto w = engine::World::fresh_run();
  ProfileStore::SetInt("tank1", 1);
  ProfileStore::DeleteKey("tank2");
  // Reading the deleted key gives the default and does not create it, which the key list then
  // confirms.
  EXPECT_EQ(ProfileStore::GetInt("tank2"), 0);
  EXPECT_EQ(StoredKeys(*w), (std::vector<std::string>{"tank1"}));
  ProfileStore::DeleteKey("tank1");
  ProfileStore::DeleteKey("tank1");
  EXPECT_EQ(ProfileStore::GetInt("tank1"), 0);
}

TEST(ProfileStore, AValueWrittenInOneProcessIsReadByTheNext) {
  TempDir dir;
  const fs::path profile = dir.path / "profile.db";
  // The writer is a real child process, so the values can reach the parent only through the
  // profile file.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The first run writes and ends without any orderly shutdown.
    auto w = engine::World::fresh_run({profile});
    ProfileStore::SetInt("coins", 4321);
    ProfileStore::SetInt("LockOpened", 16);
    ProfileStore::SelectTank(5);
    // 14 is a valid value for tank 5: 3 * 4 + 2, its level 2.
    ProfileStore::SetInt("FireSpeed4", 14);
    ProfileStore::SetFloat("check", 0.25f);
    // Written and then deleted, to show that a deletion reaches the file too.
    ProfileStore::SetInt("Healths", 3);
    ProfileStore::DeleteKey("Healths");
    // _exit runs no destructors. The world gets no chance to save late, and the child's copy of
    // dir does not delete the directory the parent is about to read.
    _exit(0);
  }
  int status = 0;
  // The parent must wait here, or it could open the file before the child has written it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  auto w = engine::World::fresh_run({profile});
  EXPECT_EQ(ProfileStore::GetInt("coins"), 4321);
  EXPECT_EQ(ProfileStore::GetInt("LockOpened"), 16);
  EXPECT_TRUE(ProfileStore::IsTankSelected(5));
  EXPECT_EQ(ProfileStore::GetInt("presentTankPlayed"), 4);
  EXPECT_EQ(ProfileStore::GetInt("FireSpeed4"), 14);
  EXPECT_EQ(ProfileStore::GetFloat("check"), 0.25f);
  // -7 was never stored, so getting it back proves the key is absent rather than holding 3 or 0.
  EXPECT_EQ(ProfileStore::GetInt("Healths", -7), -7);
}

TEST(ProfileStore, ScenesShareTheStore) {
  auto w = engine::World::fresh_run();
  w->register_scene("Main", 1, [](engine::World&) { ProfileStore::SetInt("LevelNo", 7); });
  // Starts at -1 so that a callback that never ran differs from a missing key, which would read 0.
  int seen = -1;
  w->register_scene("Levels", 2, [&](engine::World&) { seen = ProfileStore::GetInt("LevelNo"); });
  ASSERT_TRUE(w->load_scene_now("Main"));
  ASSERT_TRUE(w->load_scene_now("Levels"));
  EXPECT_EQ(seen, 7);
}

TEST(ProfileStore, WithoutAWorldReadsGiveTheirDefaults) {
  { auto w = engine::World::fresh_run(); }
  // The world made in the inner block is gone at its closing brace, which leaves no current world
  // for the calls below.
  ASSERT_EQ(engine::World::current(), nullptr);
  // Without a world the write is dropped: the next read gives its default 9, not 5.
  ProfileStore::SetInt("coins", 5);
  EXPECT_EQ(ProfileStore::GetInt("coins", 9), 9);
  EXPECT_EQ(ProfileStore::GetFloat("check", 0.5f), 0.5f);
}

}  // namespace
