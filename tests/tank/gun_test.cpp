/*
 * Drives the player's gun on a test range and follows a shot from loading and firing through the
 * kick, the sound and the flight to the hit and the blast. Further tests cover ammunition choice,
 * mouse fire, barrel limits, turret steering and a guided mission step. A test that needs a ready
 * gun usually writes loadingTime itself instead of waiting, and profile or controller settings
 * that the gun depends on are written before Build. Time moves only through Frames, at 60 to the
 * second, or through single physics steps of 0.02 s.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gun_fixture.h"
#include "profile/ProfileKeys.h"
#include "tank/HVY_Ammunation.h"
#include "tank/HVY_Projectile.h"
#include "tank/HVY_UIDragController.h"
#include "tank/HighlightEnemy.h"

namespace {

using engine::Object;
using engine::Vec3;

// Presses at given times (seconds of play) and which of them fire.
struct PressCase {
  const char* name;
  // Entry i here belongs to entry i of fired. The times must ascend, because the test can only
  // step forward.
  std::vector<double> presses;
  std::vector<bool> fired;
};

class GunReload : public GunRange, public ::testing::WithParamInterface<PressCase> {};

// Steps whole frames up to each press and compares the running total after it, so the message
// names the press that went wrong. In the last case the gun fires at 3.0, its 4 s reload blocks
// 6.0 and 6.95, and 7.0 fires because exactly 4 s have passed. The 1e-9 keeps rounding in the
// summed frame times from costing one frame too many.
TEST_P(GunReload, FiresOnlyOnceLoaded) {
  Build();
  const PressCase& c = GetParam();
  int expected = 0;
  for (size_t i = 0; i < c.presses.size(); ++i) {
    while (world().time() < c.presses[i] - 1e-9) Frames(1);
    gun_->Fire();
    if (c.fired[i]) ++expected;
    EXPECT_EQ(Shots(), expected) << "press " << i << " at " << c.presses[i] << " s";
  }
}

// Before the first shot of the run the configured 3 s gate the gun; tank 1 at fire-speed
// level 0 then reloads in 4 s.
INSTANTIATE_TEST_SUITE_P(
    Presses, GunReload,
    ::testing::Values(
        PressCase{"NotLoadedAtMissionStart", {0.0, 2.9}, {false, false}},
        PressCase{"LoadedAfterTheConfiguredTime", {3.0}, {true}},
        PressCase{"ASecondPressOneSecondLaterDoesNothing", {3.0, 4.0}, {true, false}},
        PressCase{"TheTanksOwnReloadGatesTheNextShot", {3.0, 6.0, 6.95, 7.0}, {true, false, false, true}}),
    [](const ::testing::TestParamInfo<PressCase>& p) { return std::string(p.param.name); });

struct ReloadCase {
  int tank;
  int stored;  // the tank's fire-speed key
  // Seconds expected both in the first ammunition entry after a shot and as the real wait before
  // the next one.
  float reload;
};

class GunReloadByTank : public GunRange, public ::testing::WithParamInterface<ReloadCase> {};

// Checks the reload from both sides: a press about 0.05 s before its end must be refused and one
// at its end must fire. For tank 8 with 24 stored that means presses about 1.45 s and 1.5 s after
// the shot.
TEST_P(GunReloadByTank, EachShotSetsTheSelectedTanksReload) {
  const ReloadCase& c = GetParam();
  ProfileStore::SelectTank(c.tank);
  world().prefs().set_int(ProfileKeys::StatKey(TankStat::FireSpeed, c.tank), c.stored);
  Build();
  // Ten seconds is more than the configured 3 s, so the first press fires without a wait and the
  // selected tank's reload only matters from then on.
  gun_->loadingTime = 10;  // loaded
  gun_->Fire();
  ASSERT_EQ(Shots(), 1);
  EXPECT_FLOAT_EQ(HVY_Ammunation::Instance().ammunations[0].reloadTime, c.reload);
  EXPECT_TRUE(gun_->reloading());
  const double shot = world().time();
  while (world().time() < shot + c.reload - 0.05) Frames(1);
  gun_->Fire();
  EXPECT_EQ(Shots(), 1) << "still reloading";
  while (world().time() < shot + c.reload - 1e-9) Frames(1);
  EXPECT_FALSE(gun_->reloading());
  gun_->Fire();
  EXPECT_EQ(Shots(), 2);
}

// The 2.6 s and 1.5 s are the level 2 value of tank 5 and the level 3 value of tank 8, as in the
// reload table of the stat lookup tests.
INSTANTIATE_TEST_SUITE_P(Tanks, GunReloadByTank,
                         ::testing::Values(ReloadCase{1, 0, 4.0f}, ReloadCase{5, 14, 2.6f},
                                           ReloadCase{8, 24, 1.5f},
                                           ReloadCase{8, 7, 2.2f} /* another tank's value is level 0 */));

TEST_F(GunRange, WithoutRoundsOrControlTheGunDoesNotFireOrReload) {
  Build();
  gun_->currentAmmo = 0;
  gun_->loadingTime = 10;
  gun_->Fire();
  EXPECT_EQ(Shots(), 0);
  // The refused press must not have used up the load: loadingTime is not set again, so this shot
  // goes off only if it was left alone.
  gun_->currentAmmo = 15;
  gun_->Fire();
  EXPECT_EQ(Shots(), 1);
  EXPECT_EQ(gun_->currentAmmo, 15) << "shots do not spend rounds";

  // Withdrawn control holds the reload where it is.
  Frames(60);
  // One second into the reload the value is still partial, so loading during the 240 frames (4 s)
  // that follow would show.
  const float held = gun_->loadingTime;
  drive_->canControl = false;
  Frames(240);
  EXPECT_FLOAT_EQ(gun_->loadingTime, held);
  drive_->canControl = true;
  // Either flag alone must hold the reload: the drive's was withdrawn first, and now it is given
  // back while the gun's own goes.
  gun_->canControl = false;
  Frames(240);
  EXPECT_FLOAT_EQ(gun_->loadingTime, held);
}

TEST_F(GunRange, WithoutACameraItLogsAndDoesNotReload) {
  Build(/*with_camera=*/false);
  // Five seconds is longer than the configured 3 s, so a loadingTime of 0 means the timer never
  // ran, not that it had too little time.
  Frames(300);
  EXPECT_EQ(gun_->loadingTime, 0.f);
  EXPECT_TRUE(world().log().contains("HVY Tank Camera not found! Camera needed for aiming..."));
  gun_->Fire();
  EXPECT_EQ(Shots(), 0);
  gun_->loadingTime = 5;  // loaded before the camera went missing: the button still fires
  gun_->Fire();
  EXPECT_EQ(Shots(), 1);
}

TEST_F(GunRange, AShotKicksTheHullBackAndSoundsFromTheTank) {
  Build();
  Frames(60);  // settle on the ground
  gun_->loadingTime = 10;
  gun_->Fire();
  world().step(0.02);  // one physics step applies the kick
  const Vec3 aim = gun_->mainGun->forward();
  // The dot product is the hull's speed along the barrel; below -0.3 it is moving backwards,
  // against the shot.
  EXPECT_LT(engine::dot(tank_->get<engine::RigidBody>()->velocity, aim), -0.3f);

  engine::AudioSource* sound = gun_->fireSoundSource.get();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->object().name(), "FireSound");
  EXPECT_EQ(sound->object().parent(), tank_);
  EXPECT_FLOAT_EQ(sound->min_distance, 30.f);
  EXPECT_FLOAT_EQ(sound->max_distance, 500.f);
  EXPECT_FLOAT_EQ(sound->volume(), 0.5f);
  EXPECT_FLOAT_EQ(sound->doppler_level, 0.5f);
  EXPECT_FLOAT_EQ(sound->spatial_blend(), 1.f);
  // Two seconds outlast the shot's sound. Its object is gone by then, so the raw pointer above
  // must not be read again and the gun's own reference is tested instead.
  Frames(120);
  EXPECT_FALSE(gun_->fireSoundSource) << "removed once the shot has sounded";
  EXPECT_EQ(tank_->find("FireSound"), nullptr);
}

// The shell strikes a part, but the damage has to reach the E1health of the body it belongs to:
// 100 - 25 leaves 75. Thirty frames are half a second, ample for 40 m at five metres per physics
// step.
TEST_F(GunRange, AShellOnAnEnemyPartTakesTheAttackOffItsBody) {
  Build();
  E1health& enemy = Enemy({0.f, 0.f, 40.f}, 100.f);
  GameManager::PlayerAttack = 25;
  gun_->loadingTime = 10;
  gun_->Fire();
  Frames(30);
  EXPECT_FLOAT_EQ(enemy.e1health, 75.f);
  int hits = 0;
  for (const auto& s : world().sounds()) hits += s.clip == "TargetHit";
  EXPECT_EQ(hits, 1);
  EXPECT_TRUE(world().find_all_with_tag("E1").size() == 1u);
  EXPECT_EQ(world().find_path("HVY_Shell(Clone)"), nullptr) << "the shell is gone";
  EXPECT_NE(world().find_path("HVY_Explosion(Clone)"), nullptr) << "its blast plays";
  Frames(150);
  EXPECT_EQ(world().find_path("HVY_Explosion(Clone)"), nullptr) << "and clears when it has played";
}

// A shell covers five metres between two physics steps: a thin gun shield, a turret's
// side, wherever they stand along its flight, still stop it.
TEST_F(GunRange, AShellMeetsAThinPlateWhereverItStandsAlongTheFlight) {
  // The distances put the 0.3 m plate at different points between two step positions; 21 and 23.5,
  // for example, lie half a step apart. A shell tested only where each step leaves it would jump
  // over some of them.
  for (const float at : {21.f, 23.5f, 26.f, 28.5f, 37.3f, 41.9f}) {
    // gtest runs SetUp once before the body, so each later pass has to call it by hand before
    // building again. References from the pass before are not used afterwards.
    SetUp();
    Build();
    E1health& enemy = Enemy({0.f, 0.f, at}, 100.f);
    world().build([&] {
      Object& part = *enemy.object().find("Armour");
      part.get<engine::Collider>()->set_box({4.f, 4.f, 0.3f}, {0.f, 2.f, 0.f});
    });
    GameManager::PlayerAttack = 25;
    gun_->loadingTime = 10;
    gun_->Fire();
    Frames(30);
    EXPECT_FLOAT_EQ(enemy.e1health, 75.f) << "a plate " << at << " m out";
  }
}

TEST_F(GunRange, AShellOnTerrainDamagesNobodyAndPushesWhatIsNear) {
  Build();
  E1health& far_enemy = Enemy({30.f, 0.f, 40.f}, 100.f);
  Object* crate = nullptr;
  world().build([&] {
    Object& wall = world().create("Rock");
    wall.set_position({0.f, 2.f, 40.f});
    wall.add<engine::Collider>().set_box({6.f, 6.f, 1.f});
    crate = &world().create("Crate");
    crate->set_position({3.f, 2.5f, 38.f});  // held up beside the rock until the blast frees it
    crate->add<engine::Collider>().set_box({1.f, 1.f, 1.f});
    auto& body = crate->add<engine::RigidBody>();
    body.mass = 50;
    body.is_kinematic = true;
  });
  GameManager::PlayerAttack = 25;
  gun_->loadingTime = 10;
  gun_->Fire();
  Frames(30);
  EXPECT_FLOAT_EQ(far_enemy.e1health, 100.f);
  EXPECT_EQ(world().find_path("HVY_Shell(Clone)"), nullptr);
  EXPECT_FALSE(crate->get<engine::RigidBody>()->is_kinematic) << "the blast frees what it pushes";
  // The rock stands at x = 0 and the crate at x = 3, so a push away from the blast gives the crate
  // a positive x velocity.
  EXPECT_GT(crate->get<engine::RigidBody>()->velocity.x, 0.5f) << "pushed away from the blast";
}

TEST_F(GunRange, AnEnemyPartWithoutHealthAboveItStillStopsTheShell) {
  Build();
  world().build([&] {
    // This part has the enemy tag but no E1health on itself or on a parent, so there is no body to
    // damage. The shell must still be removed rather than fail on the missing health.
    Object& loose = world().create("LoosePart");
    loose.set_tag("E1");
    loose.set_position({0.f, 2.f, 40.f});
    loose.add<engine::Collider>().set_box({6.f, 6.f, 1.f});
  });
  gun_->loadingTime = 10;
  gun_->Fire();
  Frames(30);
  EXPECT_EQ(world().find_path("HVY_Shell(Clone)"), nullptr);
}

TEST_F(GunRange, AShellThatHitsNothingGoesOffJustAfterItsLifetime) {
  Build();
  Object* shell = nullptr;
  const Object* templ = HVY_Ammunation::Instance().ammunations[0].projectile.get();
  ASSERT_NE(templ, nullptr);
  // At 500 m up and without gravity the shell meets nothing, so only its lifetime can end it.
  shell = &world().instantiate(*templ, {0.f, 500.f, 0.f}, engine::Quat{});
  shell->get<engine::RigidBody>()->use_gravity = false;
  // The Ref turns false when the shell is destroyed, so it can still be asked when the raw
  // pointers no longer may be used.
  engine::Ref<Object> alive(*shell);
  HVY_Projectile* projectile = shell->get<HVY_Projectile>();
  EXPECT_EQ(projectile->lifeTimeOfTheBullet, 5) << "the type's values on a matching copy";
  EXPECT_FLOAT_EQ(projectile->explosionForce, 20000.f);
  EXPECT_TRUE(projectile->rigid->continuous_collision);
  Frames(300);  // exactly 5 s
  EXPECT_TRUE(alive);
  // This one extra frame pins the boundary: the shell is still there when 5 s are reached and goes
  // only once they have passed.
  Frames(1);
  EXPECT_FALSE(alive);
}

TEST_F(GunRange, AShellOfNoKnownTypeKeepsItsOwnValues) {
  Build();
  Object* stray = nullptr;
  world().build([&] {
    stray = &world().create("Stray");
    stray->set_position({0.f, 500.f, 0.f});
    stray->add<engine::RigidBody>().use_gravity = false;
    stray->add<HVY_Projectile>();
  });
  // No ammunition type matches this object, so the component's own numbers must stand: a force of
  // 300000, where the matching copy in the test above gets 20000.
  const HVY_Projectile* p = stray->get<HVY_Projectile>();
  EXPECT_FLOAT_EQ(p->explosionForce, 300000.f);
  EXPECT_FLOAT_EQ(p->explosionRadius, 5.f);
  EXPECT_EQ(p->lifeTimeOfTheBullet, 5);
  EXPECT_FALSE(p->explosion);
}

TEST_F(GunRange, AmmunitionSelectionCyclesAndIgnoresUnknownTypes) {
  HVY_Ammunation::Instance().ammunations.resize(3);
  Build();
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    // The selection is recorded before each change, so four passes see 0, 1, 2 and the wrap to 0.
    // The fourth change leaves 1 selected, which makes the direct choice of 2 below a real change.
    seen.push_back(gun_->selectedAmmunation);
    gun_->ChangeAmmunation();
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
  gun_->ChangeAmmunation(2);
  EXPECT_EQ(gun_->selectedAmmunation, 2);
  // With three entries, 3 is one past the last and -1 is before the first; both must leave the
  // selection at 2.
  gun_->ChangeAmmunation(3);
  EXPECT_EQ(gun_->selectedAmmunation, 2);
  gun_->ChangeAmmunation(-1);
  EXPECT_EQ(gun_->selectedAmmunation, 2);
}

// With a drive key held the fire key is the first mouse button; a click on a HUD button
// is the button's and does not fire as well.
TEST_F(GunRange, OnTheKeyboardTheMouseFiresExceptWhenAButtonTookTheClick) {
  HVY_Settings::Instance().controllerType = HVY_Settings::ControllerType::Keyboard;
  Build();
  for (const bool on_widget : {true, false}) {
    SCOPED_TRACE(on_widget ? "on a button" : "on the battlefield");
    gun_->loadingTime = 10;  // loaded
    // Shots only ever counts up, so each pass compares with its own starting value.
    const int before = Shots();
    world().input().pointer_down({640.f, 360.f}, 0, on_widget);
    Frames(1);
    // The release ends this press, so that the next pass begins with a new one instead of a button
    // still held down.
    world().input().pointer_up({640.f, 360.f});
    Frames(1);
    EXPECT_EQ(Shots() - before, on_widget ? 0 : 1);
  }
}

// Barrel pitch after one physics step with a given elevation command (no aim read).
struct PitchCase {
  // One step turns the barrel ten degrees for each unit, and negative is up: -1 gives 10 up, read
  // as 360 - 10 = 350.
  float command;
  float pitch;  // local euler x, 0..360; up is above 180
};

class BarrelLimits : public GunRange, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(BarrelLimits, StayWithinElevationAndDepression) {
  HVY_Settings::Instance().controllerType = HVY_Settings::ControllerType::Custom;
  Build();
  gun_->elevatorInput = GetParam().command;
  world().step(0.02);
  gun_->elevatorInput = 0;
  EXPECT_NEAR(gun_->barrel->local_euler().x, GetParam().pitch, 0.01f);
}

// The first two commands go past the limits and the last two stay within them. A command of -4
// asks for 40 degrees up, is held at 25 and so reads 360 - 25 = 335.
INSTANTIATE_TEST_SUITE_P(Pitches, BarrelLimits,
                         ::testing::Values(PitchCase{-4.f, 335.f} /* 40 up stops at 25 up */,
                                           PitchCase{1.5f, 10.f} /* 15 down stops at 10 down */,
                                           PitchCase{-1.f, 350.f}, PitchCase{0.5f, 5.f}));

TEST_F(GunRange, TheTurretTurnsOnlyWhileTheAimIsHeld) {
  HVY_Settings::Instance().controllerType = HVY_Settings::ControllerType::Custom;
  Build();
  Frames(30);
  gun_->steerInput = 1;
  // aimpressed is a static and outlives the gun, so the test sets it for each phase rather than
  // relying on a starting value.
  HVY_UIDragController::aimpressed = false;
  Frames(60);
  EXPECT_NEAR(gun_->rotationOfTheGun, 0.f, 0.5f);
  gun_->elevatorInput = -1;  // the barrel still follows its command
  world().step(0.02);
  EXPECT_GT(gun_->barrel->local_euler().x, 180.f);
  gun_->elevatorInput = 0;
  HVY_UIDragController::aimpressed = true;
  Frames(60);
  EXPECT_GT(gun_->rotationOfTheGun, 20.f);
  EXPECT_LE(gun_->rotationVelocity, gun_->maximumAngularVelocity + 0.01f);
}

TEST_F(GunRange, InTheOrbitViewTheTurretIsSteeredTowardsTheLookPoint) {
  Build();
  Object* rig = world().find_path("CameraRig");
  rig->set_euler({0.f, 30.f, 0.f});  // looking to the right of the turret
  Frames(2);
  // Steering is signed: positive turns the turret right, towards the rig's yaw of 30, and negative
  // turns it left.
  EXPECT_GT(gun_->steerInput, 0.2f);
  rig->set_euler({0.f, -30.f, 0.f});
  Frames(2);
  EXPECT_LT(gun_->steerInput, -0.2f);
  // The target point lies 100 m from the muzzle, not from the camera, and must do so even with the
  // view swung to the side.
  const Vec3 muzzle = gun_->barrelOut->position();
  EXPECT_NEAR(engine::distance(gun_->directedTarget->position(), muzzle), 100.f, 0.01f);
}

TEST_F(GunRange, TheFirstShotOfMissionTwoOpensItsGuidedStepOnce) {
  Build();
  gm_->templvl = 2;
  Object* step = LevelsFunctions::Instance()->levelFunc[2].get();
  gun_->loadingTime = 10;
  gun_->Fire();
  EXPECT_TRUE(step->active_self());
  EXPECT_TRUE(HighlightEnemy::disabletutFire.get());
  // The step is closed by hand, so a second opening by the next shot would show.
  step->set_active(false);
  gun_->loadingTime = 10;
  gun_->Fire();
  EXPECT_EQ(Shots(), 2);
  EXPECT_FALSE(step->active_self());
}

}  // namespace
