// The four families of per-tank lookups against the stat tables, through the classes
// that apply them, for every tank and level and for stale profiles.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "enemies/EbulletExplusion.h"
#include "mission/GameManager.h"
#include "platform/animation.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"
#include "profile/TankStats.h"
#include "tank/HVY_Ammunation.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_TankGunController.h"

namespace {

// Expected top speeds, read as [tank - 1][level]: tank 2 at level 3 gives 41.5. This table and
// those below are written out separately from TankStats, so a change of the game's numbers has to
// be made here as well.
constexpr float kSpeed[8][4] = {{35, 37, 39, 41},         {35.5, 37.5, 39.5, 41.5}, {36, 38, 40, 42},
                                {36.5, 38.5, 40.5, 42.5}, {37, 39, 41, 43},         {37.5, 39.5, 41.5, 43.5},
                                {38, 40, 42, 44},         {39, 41, 43, 45}};
// Seconds between shots, in the same layout. This is not the length of the indicator's fill: tank
// 1 at level 0 reloads in 4 s, while its fill is complete after 0.5 + 1.0 + 1.5 = 3 s.
constexpr float kReload[8][4] = {{4.0f, 3.5f, 3.3f, 3.0f}, {3.8f, 3.5f, 3.1f, 2.9f}, {3.2f, 3.0f, 2.8f, 2.5f},
                                 {3.2f, 3.0f, 2.8f, 2.5f}, {3.0f, 2.8f, 2.6f, 2.4f}, {2.8f, 2.6f, 2.4f, 2.2f},
                                 {2.6f, 2.4f, 2.2f, 2.0f}, {2.2f, 2.0f, 1.8f, 1.5f}};
// Levels 0 and 1 are equal for tank 2 and for tanks 4 to 8, so attack alone cannot show a mix-up
// of those two levels there.
constexpr int kAttack[8][4] = {{20, 25, 30, 34},  {20, 20, 25, 50},  {30, 40, 60, 80},  {20, 20, 25, 50},
                               {25, 25, 50, 100}, {25, 25, 50, 100}, {25, 25, 50, 100}, {25, 25, 50, 100}};
// The share of a full health bar that one hit takes, so a smaller number means stronger armour.
constexpr float kArmour[8][4] = {{0.168f, 0.168f, 0.145f, 0.135f}, {0.168f, 0.145f, 0.135f, 0.12f},
                                 {0.145f, 0.135f, 0.12f, 0.11f},   {0.135f, 0.12f, 0.11f, 0.091f},
                                 {0.12f, 0.11f, 0.091f, 0.085f},   {0.11f, 0.091f, 0.085f, 0.078f},
                                 {0.091f, 0.085f, 0.078f, 0.074f}, {0.085f, 0.078f, 0.074f, 0.069f}};

// One run of the reload indicator: empty until w1, then at f1, at f2 from w1 + w2, and full from
// w1 + w2 + w3. Each wait is in seconds and counts from the end of the one before, not from the
// shot.
struct Fill {
  const char* name;
  double w1;
  float f1;
  double w2;
  float f2;
  double w3;
};
// Indexed like the tables above. The last two waits need not be equal: tank 6 at level 1 waits
// 0.4, 1.8 and 0.4, which makes the bar full at 2.6 s, just its reload time.
constexpr Fill kFills[8][4] = {
    {{"timeReloadT1Def", 0.5, 0.4f, 1.0, 0.8f, 1.5},
     {"timeReloadT1_1000", 1.0, 0.3f, 1.25, 0.5f, 1.25},
     {"timeReloadT1_2000", 1.0, 0.3f, 1.15, 0.5f, 1.15},
     {"timeReloadT1_3000", 1.0, 0.4f, 1.0, 0.7f, 1.0}},
    {{"timeReloadT2Def", 1.0, 0.4f, 1.4, 0.8f, 1.4},
     {"timeReloadT2_1000", 1.0, 0.3f, 1.25, 0.5f, 1.25},
     {"timeReloadT2_2000", 1.0, 0.3f, 1.05, 0.5f, 1.05},
     {"timeReloadT2_3000", 1.0, 0.5f, 0.95, 0.8f, 0.95}},
    {{"timeReloadT3Def", 0.2, 0.4f, 1.5, 0.8f, 1.5},
     {"timeReloadT3_1000", 0.4, 0.4f, 1.3, 0.8f, 1.3},
     {"timeReloadT3_2000", 0.3, 0.6f, 1.4, 0.8f, 1.4},
     {"timeReloadT3_3000", 0.5, 0.6f, 1.0, 0.8f, 1.0}},
    {{"timeReloadT4Def", 0.3, 0.4f, 1.4, 0.8f, 1.5},
     {"timeReloadT4_1000", 0.4, 0.4f, 1.3, 0.8f, 1.3},
     {"timeReloadT4_2000", 0.4, 0.6f, 1.2, 0.8f, 1.2},
     {"timeReloadT4_3000", 0.5, 0.4f, 1.0, 0.8f, 1.0}},
    {{"timeReloadT5Def", 0.5, 0.4f, 1.25, 0.8f, 1.25},
     {"timeReloadT5_1000", 0.4, 0.4f, 1.2, 0.8f, 1.2},
     {"timeReloadT5_2000", 0.2, 0.6f, 1.2, 0.8f, 1.2},
     {"timeReloadT5_3000", 0.4, 0.4f, 1.0, 0.8f, 1.0}},
    {{"timeReloadT6Def", 0.2, 0.4f, 1.3, 0.8f, 1.3},
     {"timeReloadT6_1000", 0.4, 0.4f, 1.8, 0.8f, 0.4},
     {"timeReloadT6_2000", 0.2, 0.6f, 1.1, 0.8f, 1.1},
     {"timeReloadT6_3000", 0.4, 0.4f, 0.9, 0.8f, 0.9}},
    {{"timeReloadT7Def", 0.6, 0.4f, 1.0, 0.8f, 1.0},
     {"timeReloadT7_1000", 0.4, 0.4f, 1.0, 0.8f, 1.0},
     {"timeReloadT7_2000", 0.2, 0.6f, 1.0, 0.8f, 1.0},
     {"timeReloadT7_3000", 0.2, 0.4f, 0.9, 0.8f, 0.9}},
    {{"timeReloadT8Def", 0.2, 0.4f, 1.0, 0.8f, 1.0},
     {"timeReloadT8_1000", 0.2, 0.4f, 0.9, 0.8f, 0.9},
     {"timeReloadT8_2000", 0.2, 0.6f, 0.8, 0.8f, 0.8},
     {"timeReloadT8_3000", 0.3, 0.4f, 0.6, 0.8f, 0.6}},
};

// Writes a profile in which tank N is selected with every stat at level L.
void SelectWithLevel(int tank, int level) {
  ProfileStore::SelectTank(tank);
  for (TankStat stat : {TankStat::Speed, TankStat::FireSpeed, TankStat::Attack, TankStat::Armour}) {
    // Level 0 is written as a missing key, so that case is covered too. Higher levels store a
    // number that belongs to the tank: 3 is level 3 on tank 1 but stale on tank 2.
    if (level == 0) ProfileStore::DeleteKey(ProfileKeys::StatKey(stat, tank));
    else ProfileStore::SetInt(ProfileKeys::StatKey(stat, tank), ProfileStore::UpgradeValue(tank, level));
  }
}

std::string Label(int tank, int level) {
  return "tank " + std::to_string(tank) + " level " + std::to_string(level);
}

// A mission scene reduced to what the lookups touch: the reload and health images, the
// camera pivot with its shake, and the tank with its two controllers.
struct MissionFixture {
  // Declared before mission, so it is built first and destroyed last. The raw pointers below refer
  // to objects that live in it.
  std::unique_ptr<engine::World> world = engine::World::fresh_run();
  GameManager mission;  // stands in for the scene's controller; its moments never run
  engine::Image* reloader = nullptr;
  engine::Image* reloaderMain = nullptr;
  engine::Image* health = nullptr;
  engine::Image* healthMain = nullptr;
  engine::Animation* shake = nullptr;
  HVY_TankController* drive = nullptr;
  HVY_TankGunController* gun = nullptr;
  EbulletExplusion* shell = nullptr;

  MissionFixture() {
    world->build([&] {
      reloader = &world->create("Reloader").add<engine::Image>();
      reloaderMain = &world->create("ReloaderMain").add<engine::Image>();
      health = &world->create("Health").add<engine::Image>();
      healthMain = &world->create("HealthMain").add<engine::Image>();
      shake = &world->create("Pivot").add<engine::Animation>();
      // The shake may start only through a fire-speed lookup, since tests read is_playing to tell
      // whether one acted.
      shake->play_automatically = false;
      shake->add_clip("shakeCam", 0.3);
      engine::Object& tank = world->create("Tank");
      drive = &tank.add<HVY_TankController>();
      gun = &tank.add<HVY_TankGunController>();
      shell = &world->create("EnemyShell").add<EbulletExplusion>();
    });
    mission.reloader = reloader;
    mission.reloaderMain = reloaderMain;
    mission.Player_health = health;
    mission.Player_healthMain = healthMain;
    mission.pivot_CamShake = &shake->object();
    // The instance is set by hand because this controller never wakes, and it is set before the
    // step below, in which components start.
    GameManager::instance = engine::Ref<GameManager>(mission);
    // Lets the components start, and leaves the clock at 0.01 s when a test begins.
    world->step(0.01);
    // The engine start is a sequence of the drive controller; these tests count the gun's.
    drive->stop_all_sequences();
  }

  // All eight checks run whichever tank is selected. Only the selected tank's may act, so one that
  // wrongly answers for another tank shows up as a wrong value.
  void RunSpeedLookups() const {
    drive->CheckSpeedConTank1();
    drive->CheckSpeedConTank2();
    drive->CheckSpeedConTank3();
    drive->CheckSpeedConTank4();
    drive->CheckSpeedConTank5();
    drive->CheckSpeedConTank6();
    drive->CheckSpeedConTank7();
    drive->CheckSpeedConTank8();
  }
  // These methods have AttackPow in their names, but they set the reload time, empty the
  // indicator, play the camera shake and start the fill sequence.
  void RunFireSpeedLookups() const {
    gun->CheckAttackPowConTank1();
    gun->CheckAttackPowConTank2();
    gun->CheckAttackPowConTank3();
    gun->CheckAttackPowConTank4();
    gun->CheckAttackPowConTank5();
    gun->CheckAttackPowConTank6();
    gun->CheckAttackPowConTank7();
    gun->CheckAttackPowConTank8();
  }
  // Not const like its neighbours: mission is held by value, so a const method could call only
  // const members on it.
  void RunAttackLookups() {
    mission.CheckAttackConTank1();
    mission.CheckAttackConTank2();
    mission.CheckAttackConTank3();
    mission.CheckAttackConTank4();
    mission.CheckAttackConTank5();
    mission.CheckAttackConTank6();
    mission.CheckAttackConTank7();
    mission.CheckAttackConTank8();
  }
  // One call stands for one hit. The share comes off both health bars each time, so calling it
  // twice counts as two hits.
  void RunArmourLookups() const {
    shell->CheckArmourConTank1();
    shell->CheckArmourConTank2();
    shell->CheckArmourConTank3();
    shell->CheckArmourConTank4();
    shell->CheckArmourConTank5();
    shell->CheckArmourConTank6();
    shell->CheckArmourConTank7();
    shell->CheckArmourConTank8();
  }
  float ReloadTime() const { return HVY_Ammunation::Instance().ammunations.at(0).reloadTime; }
};

TEST(StatLookups, EveryTankAndLevelGivesItsTableValues) {
  for (int tank = 1; tank <= 8; ++tank)
    for (int level = 0; level <= 3; ++level) {
      SCOPED_TRACE(Label(tank, level));
      // The fixture comes before the profile because the drive controller applies its speed when
      // it starts. The speed checked below therefore comes from the explicit lookup and not from
      // that start.
      MissionFixture f;
      SelectWithLevel(tank, level);
      f.health->set_fill_amount(1.f);
      // The two bars start apart so that copying one to the other would be noticed: tank 1 at
      // level 0 must leave 0.832 and 0.332.
      f.healthMain->set_fill_amount(0.5f);

      f.RunSpeedLookups();
      f.RunFireSpeedLookups();
      f.RunAttackLookups();
      f.RunArmourLookups();

      EXPECT_FLOAT_EQ(f.drive->maxSpeed, kSpeed[tank - 1][level]);
      EXPECT_FLOAT_EQ(f.ReloadTime(), kReload[tank - 1][level]);
      EXPECT_EQ(static_cast<int>(GameManager::PlayerAttack), kAttack[tank - 1][level]);
      // Each bar loses the share from its own fill.
      EXPECT_NEAR(f.health->fill_amount(), 1.f - kArmour[tank - 1][level], 1e-6);
      EXPECT_NEAR(f.healthMain->fill_amount(), 0.5f - kArmour[tank - 1][level], 1e-6);
      // Exactly one reload sequence started, the tank's own for its level.
      EXPECT_EQ(f.world->scheduler().sequence_count(), 1u);
      EXPECT_STREQ(TankStats::Reload(tank, level).name, kFills[tank - 1][level].name);
    }
}

// The stored numbers include negative ones, ones too large and ones that belong to other tanks.
// They must fall back to the first column and not to the nearest level: tank 8 with 1000 gets
// speed 39, not 45.
TEST(StatLookups, StaleStatValuesAreLevelZero) {
  struct Case {
    int tank;
    int stored;  // in every stat key of the tank
  } cases[] = {
      {1, 4},  {1, -1}, {2, 3},  {2, 7},  {3, 6},  {4, 13},
      {5, 12}, {6, 19}, {7, 18}, {8, 21}, {8, 25}, {8, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Label(c.tank, c.stored));
    MissionFixture f;
    ProfileStore::SelectTank(c.tank);
    for (TankStat stat : {TankStat::Speed, TankStat::FireSpeed, TankStat::Attack, TankStat::Armour})
      ProfileStore::SetInt(ProfileKeys::StatKey(stat, c.tank), c.stored);
    f.health->set_fill_amount(1.f);
    f.RunSpeedLookups();
    f.RunFireSpeedLookups();
    f.RunAttackLookups();
    f.RunArmourLookups();
    EXPECT_FLOAT_EQ(f.drive->maxSpeed, kSpeed[c.tank - 1][0]);
    EXPECT_FLOAT_EQ(f.ReloadTime(), kReload[c.tank - 1][0]);
    EXPECT_EQ(static_cast<int>(GameManager::PlayerAttack), kAttack[c.tank - 1][0]);
    EXPECT_NEAR(f.health->fill_amount(), 1.f - kArmour[c.tank - 1][0], 1e-6);
  }
}

TEST(StatLookups, WithoutASelectedTankNothingApplies) {
  // No tank key; a key holding another tank's number; and the stale profile in which
  // only "presentTankPlayed" names tank 1.
  const std::vector<std::pair<const char*, int>> profiles[] = {
      {},
      {{"tank2", 1}, {"Speed1", 6}},
      {{"presentTankPlayed", 0}, {"Attack", 3}},
  };
  for (const auto& profile : profiles) {
    MissionFixture f;
    for (const auto& [key, value] : profile) ProfileStore::SetInt(key, value);
    // 77 is in no row of the attack table, so finding it afterwards proves that nothing wrote to
    // it. It is a static, so each pass has to set it again.
    GameManager::PlayerAttack = 77;
    f.reloader->set_fill_amount(1.f);
    f.health->set_fill_amount(0.9f);
    f.healthMain->set_fill_amount(0.9f);

    f.RunSpeedLookups();
    f.RunFireSpeedLookups();
    f.RunAttackLookups();
    f.RunArmourLookups();

    // 60 and 3 are the values the fields hold when no lookup has written to them. As 3 is also a
    // reload time in the table, the empty scheduler and the still camera are what show that no
    // fire-speed lookup acted.
    EXPECT_EQ(f.drive->maxSpeed, 60.f);
    EXPECT_EQ(f.ReloadTime(), 3.f);
    EXPECT_EQ(f.world->scheduler().sequence_count(), 0u);
    EXPECT_EQ(f.reloader->fill_amount(), 1.f);
    EXPECT_FALSE(f.shake->is_playing());
    EXPECT_EQ(static_cast<int>(GameManager::PlayerAttack), 77);
    EXPECT_EQ(f.health->fill_amount(), 0.9f);
    EXPECT_EQ(f.healthMain->fill_amount(), 0.9f);
  }
}

TEST(StatLookups, TheDriveControllerAppliesItsSpeedWhenItStarts) {
  auto w = engine::World::fresh_run();
  ProfileStore::SelectTank(1);
  // Tank 1's key has no number after the name. The stored 3 is its level 3, hence the 41 at the
  // end of its row.
  ProfileStore::SetInt("Speed", 3);
  HVY_TankController* drive = nullptr;
  w->build([&] { drive = &w->create("Tank").add<HVY_TankController>(); });
  w->step(0.02);
  EXPECT_EQ(drive->maxSpeed, 41.f);
  // Once only: a later upgrade waits for the next mission.
  ProfileStore::SetInt("Speed", 2);
  w->step(0.02);
  EXPECT_EQ(drive->maxSpeed, 41.f);
}

// Fill of the reload indicator at game time t after the shot.
float ExpectedFill(const Fill& s, double t) {
  // The latest time is tested first, so the first match is the current stage. For tank 1 at level
  // 0, t = 1.6 is past 0.5 + 1.0 = 1.5 but short of 3.0, which gives 0.8.
  if (t >= s.w1 + s.w2 + s.w3) return 1.f;
  if (t >= s.w1 + s.w2) return s.f2;
  if (t >= s.w1) return s.f1;
  return 0.f;
}

// True within 15 ms of a change. Steps are 10 ms long, so rounding can move a change to a
// neighbouring step, and samples that close are skipped instead of compared.
bool NearAStep(const Fill& s, double t) {
  for (double at : {s.w1, s.w1 + s.w2, s.w1 + s.w2 + s.w3})
    if (t > at - 0.015 && t < at + 0.015) return true;
  return false;
}

TEST(ReloadSequences, EveryFillComesAtItsTime) {
  for (int tank = 1; tank <= 8; ++tank)
    for (int level = 0; level <= 3; ++level) {
      SCOPED_TRACE(Label(tank, level));
      const Fill& s = kFills[tank - 1][level];
      MissionFixture f;
      SelectWithLevel(tank, level);
      // Both indicators start full, so the fall to 0 at the shot can be seen.
      f.reloader->set_fill_amount(1.f);
      f.reloaderMain->set_fill_amount(1.f);

      const double shot = f.world->time();
      f.RunFireSpeedLookups();
      EXPECT_EQ(f.reloader->fill_amount(), 0.f);
      EXPECT_EQ(f.reloaderMain->fill_amount(), 0.f);
      EXPECT_TRUE(f.shake->is_playing("shakeCam"));

      // Half a second more than the fill needs, to see the bar stay full and the sequence leave
      // the scheduler.
      const double end = s.w1 + s.w2 + s.w3 + 0.5;
      int checked = 0;
      while (f.world->time() - shot < end) {
        f.world->step(0.01);
        const double t = f.world->time() - shot;
        if (NearAStep(s, t)) continue;
        ASSERT_FLOAT_EQ(f.reloader->fill_amount(), ExpectedFill(s, t)) << "at " << t;
        ASSERT_FLOAT_EQ(f.reloaderMain->fill_amount(), ExpectedFill(s, t)) << "at " << t;
        ++checked;
      }
      // Guards against a run in which every sample was skipped and nothing was compared.
      EXPECT_GT(checked, 0);
      EXPECT_EQ(f.world->scheduler().sequence_count(), 0u);
    }
}

TEST(ReloadSequences, AnEarlyNextShotOverlapsTheFillStillRunning) {
  // Tank 3 at fire-speed level 2 may fire again after 2.8 s; the first fill is full only
  // at 3.1 s, and both fills then write the indicator.
  MissionFixture f;
  SelectWithLevel(3, 2);
  // The first shot falls at 0.01 s, after the fixture's own step, which is why the waits below add
  // 0.01.
  f.RunFireSpeedLookups();
  while (f.world->time() < 0.01 + 2.8 - 1e-9) f.world->step(0.01);
  // The first fill is past its second change at 0.3 + 1.4 = 1.7 s but not yet at 3.1 s.
  EXPECT_FLOAT_EQ(f.reloader->fill_amount(), 0.8f);
  f.RunFireSpeedLookups();
  EXPECT_EQ(f.reloader->fill_amount(), 0.f);
  EXPECT_EQ(f.world->scheduler().sequence_count(), 2u);
  // At 3.1 s the first fill sets full, then the second (started later) its first step.
  while (f.world->time() < 0.01 + 3.15) f.world->step(0.01);
  EXPECT_FLOAT_EQ(f.reloader->fill_amount(), 0.6f);
  while (f.world->time() < 0.01 + 2.8 + 3.15) f.world->step(0.01);
  // The second fill is complete at 2.8 + 3.1 = 5.9 s after the first shot, and the wait runs to
  // 5.95 s.
  EXPECT_EQ(f.reloader->fill_amount(), 1.f);
  EXPECT_EQ(f.world->scheduler().sequence_count(), 0u);
}

TEST(ReloadSequences, DeactivatingTheTankCancelsTheFill) {
  MissionFixture f;
  SelectWithLevel(8, 3);
  f.RunFireSpeedLookups();
  f.gun->object().set_active(false);
  // Two seconds would be enough for this fill, which takes 0.3 + 0.6 + 0.6 = 1.5 s. The bar stays
  // empty because the sequence belongs to the gun and ends with its object's deactivation.
  for (int i = 0; i < 200; ++i) f.world->step(0.01);
  EXPECT_EQ(f.reloader->fill_amount(), 0.f);
}

TEST(ArmourLookups, HitsEmptyTheBarAfterTheirCount) {
  struct Case {
    // hits_survived is the largest number of hits that still leaves something in the bar: for tank
    // 1, 1 - 5 x 0.168 = 0.16.
    int tank, level, hits_survived;
    float left;
  } cases[] = {
      {1, 0, 5, 0.16f},    // 0.168 a hit
      {8, 3, 14, 0.034f},  // 0.069 a hit
      {4, 3, 10, 0.09f},   // 0.091 a hit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Label(c.tank, c.level));
    MissionFixture f;
    SelectWithLevel(c.tank, c.level);
    f.health->set_fill_amount(1.f);
    f.healthMain->set_fill_amount(1.f);
    for (int hit = 0; hit < c.hits_survived; ++hit) f.RunArmourLookups();
    EXPECT_NEAR(f.health->fill_amount(), c.left, 1e-5);
    EXPECT_NEAR(f.healthMain->fill_amount(), c.left, 1e-5);
    // One more hit takes more than is left, 0.168 from 0.16 for tank 1. The fill must stop at 0
    // rather than go negative, and a further hit must leave it there.
    f.RunArmourLookups();
    EXPECT_EQ(f.health->fill_amount(), 0.f);
    EXPECT_EQ(f.healthMain->fill_amount(), 0.f);
    f.RunArmourLookups();
    EXPECT_EQ(f.health->fill_amount(), 0.f);
  }
}

TEST(ArmourLookups, TheShellThatWokeLastIsTheInstance) {
  MissionFixture f;
  EXPECT_EQ(EbulletExplusion::instance.get().get(), f.shell);
  EbulletExplusion* second = nullptr;
  f.world->build([&] { second = &f.world->create("Shell2").add<EbulletExplusion>(); });
  EXPECT_EQ(EbulletExplusion::instance.get().get(), second);
  f.world->destroy(second->object());
  // The first shell still exists, but the instance does not go back to it: once the latest shell
  // is destroyed, the reference is null.
  EXPECT_EQ(EbulletExplusion::instance.get().get(), nullptr);
  EXPECT_EQ(static_cast<int>(EbulletExplusion::Adfail), 0);
}

}  // namespace
