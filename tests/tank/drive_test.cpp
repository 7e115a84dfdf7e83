// The player tank on its tracks: top speed by tank and upgrade, braking, reversing,
// turning on the spot, the engine, and getting back on its tracks after a roll-over.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "content/MissionScene.h"
#include "content/MissionTerrain.h"
#include "content/TankAuthoring.h"
#include "mission/GameManager.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "profile/ProfileKeys.h"
#include "profile/ProfileStore.h"
#include "tank/HVY_Settings.h"
#include "tank/HVY_TankController.h"

namespace {

using engine::Object;
using engine::Vec3;

// One frame at 60 per second, the length handed to World::step. It is shorter than the default
// physics step of 0.02 s, so a frame can pass without a physics step in it.
constexpr double kFrame = 1.0 / 60.0;

// A flat field with the player's tank on it, driven through its commands directly.
class DriveTest : public ::testing::Test {
 protected:
  // The Custom controller type leaves the command fields to the tests, so a value written by
  // Command() holds from frame to frame. A test that needs other settings at wake-up changes them
  // after this and before Build().
  void SetUp() override {
    world_ = engine::World::fresh_run();
    HVY_Settings::Instance().controllerType = HVY_Settings::ControllerType::Custom;
  }

  // Tank 0 means no tank is selected. A grade tilts the field and the tank with it, nose down.
  HVY_TankController& Build(int tank = 1, int speed_level = 0, Vec3 euler = {}, float grade = 0) {
    // With tank 0 neither the selection nor an upgrade is stored. Speed level 0 stores no upgrade
    // either, which leaves the selected tank at its basic speed.
    if (tank > 0) {
      ProfileStore::SelectTank(tank);
      if (speed_level > 0)
        ProfileStore::SetInt(ProfileKeys::StatKey(TankStat::Speed, tank),
                             ProfileStore::UpgradeValue(tank, speed_level));
    }
    // The controller is added before its wheels exist, so both belong in the same build block: the
    // wake-up that sorts the wheels by track needs the running gear to be there.
    world_->build([&] {
      Object& ground = world_->create("Ground");
      // The box is 2 high and centred 1 below the origin, so its top face passes through the
      // origin. Tilting the ground then turns it about the point right under the tank, and the
      // start height of 0.05 fits any grade.
      ground.add<engine::Collider>().set_box({800.f, 2.f, 800.f}, {0.f, -1.f, 0.f});
      // The grade is rise over run, so 0.5 gives atan(0.5), about 26.6 degrees.
      const float tilt = std::atan(grade) * engine::kRad2Deg;
      ground.set_euler({tilt, 0.f, 0.f});
      tank_ = &world_->create("PlayerTank");
      tank_->set_position({0.f, 0.05f, 0.f});
      // The same tilt is added to the tank's own pitch, so that it starts parallel to the slope
      // and not with one end in the ground.
      tank_->set_euler(euler + Vec3{tilt, 0.f, 0.f});
      drive_ = &tank_->add<HVY_TankController>();
      AuthorTankRunningGear(*world_, *tank_);
    });
    return *drive_;
  }

  // Steps whole frames until the time is reached. The 1e-9 margin keeps rounding in the summed
  // frame times from adding one frame too many: 0.5 s is 30 frames, not 31.
  void Run(double seconds) {
    const double end = world_->time() + seconds;
    while (world_->time() < end - 1e-9) world_->step(kFrame);
  }
  // Runs and returns the highest speed seen.
  float RunWatchingSpeed(double seconds) {
    // The speed is sampled after each frame, so a short overshoot of the limit counts even if the
    // tank has slowed down again by the end.
    float top = 0;
    const double end = world_->time() + seconds;
    while (world_->time() < end - 1e-9) {
      world_->step(kFrame);
      top = std::max(top, drive_->speed);
    }
    return top;
  }
  // The values stay in force through later Run() calls until the next Command(). The brake is also
  // half of the backward command: reversing is gas -1 together with brake 1.
  void Command(float gas, float brake, float steer) {
    drive_->gasInput = gas;
    drive_->brakeInput = brake;
    drive_->steerInput = steer;
  }
  // Velocity along the hull's facing, with its sign: below zero means the tank rolls backward,
  // which tells reversing from driving on.
  float ForwardVelocity() const { return engine::dot(drive_->rigid->velocity, tank_->forward()); }
  float Yaw() const { return tank_->euler().y; }

  // The world owns the tank and its controller. The two pointers below are null until Build() and
  // are valid only while this world lives.
  std::unique_ptr<engine::World> world_;
  Object* tank_ = nullptr;
  HVY_TankController* drive_ = nullptr;
};

TEST_F(DriveTest, WakeUpSortsWheelsByTrackAndEngineStartsAfterASecond) {
  HVY_TankController& drive = Build();
  ASSERT_TRUE(drive.rigid);
  EXPECT_EQ(drive.allWheelColliders.size(), 16u);
  ASSERT_EQ(drive.wheelColliders_L.size(), 8u);
  ASSERT_EQ(drive.wheelColliders_R.size(), 8u);
  for (const auto& w : drive.wheelColliders_L) EXPECT_LT(w->object().local_position().x, 0.f);
  for (const auto& w : drive.wheelColliders_R) EXPECT_GT(w->object().local_position().x, 0.f);
  EXPECT_FLOAT_EQ(drive.rigid->max_angular_velocity, 6.f);
  // A tenth of 50000 shared among the 16 wheels: 50000 / 10 / 16 = 312.5 for each.
  EXPECT_FLOAT_EQ(drive.wheelColliders_L[0]->Wheel()->mass, 50000.f / 10.f / 16.f);
  EXPECT_TRUE(tank_->find("engineIdleAudio") && tank_->find("engineRunningAudio") &&
              tank_->find("Brake Sound AudioSource"));

  // The settings start the engine at wake-up: torque one second later, done after two.
  EXPECT_FALSE(drive.engineRunning);
  // Two flags follow the start: engineStarting is set from wake-up until about two seconds,
  // engineRunning comes on after one. At 1.1 s both are true, so neither can stand in for the
  // other.
  EXPECT_TRUE(drive.engineStarting);
  Run(0.9);
  EXPECT_FALSE(drive.engineRunning);
  Run(0.2);
  EXPECT_TRUE(drive.engineRunning);
  EXPECT_TRUE(drive.engineStarting);
  Run(1.0);
  EXPECT_FALSE(drive.engineStarting);
  // Resting on its suspension, every wheel on the ground.
  for (const auto& w : drive.allWheelColliders) EXPECT_TRUE(w->isGrounded());
  EXPECT_NEAR(tank_->position().y, 0.f, 0.15f);
}

// The start belongs to the tank: a tank switched off halfway through it does not come on
// by itself later.
TEST_F(DriveTest, SwitchingTheTankOffCutsTheEngineStartShort) {
  // The tank goes off at 0.5 s, in the middle of the one-second wait. The two seconds after it is
  // switched on again would be enough for a resumed or a repeated start, so an engine still off
  // shows that neither happened.
  HVY_TankController& drive = Build();
  Run(0.5);
  tank_->set_active(false);
  Run(2.0);
  tank_->set_active(true);
  Run(2.0);
  EXPECT_FALSE(drive.engineRunning);
  drive.StartEngine();
  Run(1.1);
  EXPECT_TRUE(drive.engineRunning);
}

TEST(TorqueCurve, FallsSmoothlyToZeroAtTheSpeedLimit) {
  const HVY_TorqueCurve curve = HVY_TorqueCurve::FallingTo(35);
  EXPECT_FLOAT_EQ(curve.Evaluate(0), 1.f);
  EXPECT_FLOAT_EQ(curve.Evaluate(17.5f), 0.5f);
  EXPECT_FLOAT_EQ(curve.Evaluate(35), 0.f);
  EXPECT_FLOAT_EQ(curve.Evaluate(50), 0.f);
  // The curve is 1 - 3t² + 2t³ with t the share of the limit. For 7 of 35, t is 0.2, which gives 1
  // - 0.12 + 0.016 = 0.896.
  EXPECT_NEAR(curve.Evaluate(7), 1 - 3 * 0.04f + 2 * 0.008f, 1e-5f);
}

struct SpeedCase {
  int tank;
  // Level 0 is the tank without a speed upgrade.
  int level;
  float limit;  // km/h
};

class TopSpeedTest : public DriveTest, public ::testing::WithParamInterface<SpeedCase> {};

// Full gas on the flat for 20 seconds, checked from both sides of the limit. The torque fades to
// zero at the limit, so the speed only creeps up to it; 88% is enough, which is 30.8 for a limit
// of 35.
TEST_P(TopSpeedTest, FullGasApproachesTheLimitAndNeverPassesIt) {
  const SpeedCase c = GetParam();
  HVY_TankController& drive = Build(c.tank, c.level);
  Run(1.1);
  EXPECT_FLOAT_EQ(drive.maxSpeed, c.limit);
  ASSERT_TRUE(drive.engineRunning);
  // The first physics steps rebuild the torque curve for the tank's own limit.
  EXPECT_FLOAT_EQ(drive.orgMaxSpeed, c.limit);
  EXPECT_FLOAT_EQ(drive.engineTorqueCurve.Evaluate(c.limit * 0.5f), 0.5f);

  Command(1, 0, 0);
  const float top = RunWatchingSpeed(20);
  EXPECT_LE(top, c.limit + 0.5f);
  EXPECT_GE(drive.speed, c.limit * 0.88f);
  EXPECT_GT(ForwardVelocity(), 0.f);
  // Yaw runs from 0 to 360, so a slight drift to the left reads as 359. Taking 360 off turns that
  // into -1, which can be compared with zero.
  EXPECT_NEAR(Yaw() > 180 ? Yaw() - 360 : Yaw(), 0.f, 2.f);  // straight ahead
}

// Tank 1 appears with and without an upgrade, 41 against 35. The last case has no tank selected
// and expects the controller's own limit of 60.
INSTANTIATE_TEST_SUITE_P(ByTankAndLevel, TopSpeedTest,
                         ::testing::Values(SpeedCase{1, 0, 35}, SpeedCase{1, 3, 41}, SpeedCase{4, 2, 40.5f},
                                           SpeedCase{8, 3, 45}, SpeedCase{0, 0, 60}));

TEST_F(DriveTest, BrakesStopTheTankWhereCoastingDoesNot) {
  HVY_TankController& drive = Build();
  Run(1.1);
  Command(1, 0, 0);
  Run(8);
  ASSERT_GT(drive.speed, 25.f);

  // Letting go only rolls on.
  Command(0, 0, 0);
  Run(1.5);
  EXPECT_GT(drive.speed, 20.f);

  // Braking (the backward command at speed) stops it and does not reverse it.
  Command(0, 1, 0);
  Run(2);
  EXPECT_LT(drive.speed, 1.f);
  // The gas is 0 here, while the reversing test pairs the brake with gas -1. Two seconds of brake
  // alone must leave the direction forward.
  EXPECT_EQ(drive.direction, 1);
  EXPECT_GT(drive.wheelColliders_L[0]->Wheel()->brake_torque, 0.f);
}

TEST_F(DriveTest, LetGoOnAHillsideTheTankStaysWhereItStoppedAndDrivesOffOnCommand) {
  // Steeper than any ground of the battlefields; the engine running, nothing pressed.
  Build(1, 0, {}, 0.5f);
  // Three seconds cover the engine start and the settling on the suspension, so the parked
  // position is taken at rest and the next ten seconds measure creeping alone.
  Run(3);
  const Vec3 parked = tank_->position();
  Run(10);
  EXPECT_LT(engine::distance(parked, tank_->position()), 0.2f);

  // It still drives off on command.
  Command(1, 0, 0);
  Run(4);
  EXPECT_GT(engine::distance(parked, tank_->position()), 3.f);
}

TEST_F(DriveTest, BackwardCommandBrakesHalfASecondThenReverses) {
  HVY_TankController& drive = Build();
  Run(1.1);
  Command(-1, 1, 0);
  // Still inside the half second of braking. The small negative allowance on the velocity leaves
  // room for the hull rocking on its suspension.
  Run(0.4);
  EXPECT_FALSE(drive.canGoReverseNow);
  EXPECT_EQ(drive.direction, 1);
  EXPECT_GT(ForwardVelocity(), -0.2f);
  Run(2);
  EXPECT_TRUE(drive.canGoReverseNow);
  EXPECT_EQ(drive.direction, -1);
  // brakeInput is still 1, but in reverse that command drives the tank, so none of it may reach
  // the brakes.
  EXPECT_FLOAT_EQ(drive.EffectiveBrake(), 0.f);
  EXPECT_LT(ForwardVelocity(), -1.f);
}

TEST_F(DriveTest, FullSteerTurnsOnTheSpot) {
  HVY_TankController& drive = Build();
  Run(1.1);
  Command(0, 0, 1);
  Run(0.05);
  EXPECT_GT(drive.wheelColliders_L[3]->Wheel()->motor_torque, 0.f);
  EXPECT_LT(drive.wheelColliders_R[3]->Wheel()->motor_torque, 0.f);
  EXPECT_FLOAT_EQ(drive.wheelColliders_L[3]->Wheel()->motor_torque,
                  -drive.wheelColliders_R[3]->Wheel()->motor_torque);

  // The turn is summed from frame to frame with delta_angle, because yaw wraps: a step from 359 to
  // 2 counts as +3. Subtracting the first yaw from the last would lose whole turns.
  float turned = 0, yaw = Yaw();
  const double end = world_->time() + 3;
  while (world_->time() < end) {
    world_->step(kFrame);
    turned += engine::delta_angle(yaw, Yaw());
    yaw = Yaw();
  }
  EXPECT_GT(turned, 90.f);  // positive steer turns right (clockwise from above)
  const Vec3 p = tank_->position();
  // The tank was built at the origin, so this is how far it has wandered while turning.
  EXPECT_LT(std::hypot(p.x, p.z), 1.5f);

  // Steering left turns back the other way.
  Command(0, 0, -1);
  // The yaw carries over from the first loop. The bound is lower than for the right turn because
  // the tank has only two seconds and must first stop its spin to the right.
  turned = 0;
  for (int i = 0; i < 120; ++i) {
    world_->step(kFrame);
    turned += engine::delta_angle(yaw, Yaw());
    yaw = Yaw();
  }
  EXPECT_LT(turned, -30.f);
}

TEST_F(DriveTest, EngineOffGivesNoDriveButBrakesStillWork) {
  HVY_TankController& drive = Build();
  Run(1.1);
  Command(1, 0, 0);
  Run(4);
  const float moving = drive.speed;
  ASSERT_GT(moving, 20.f);

  drive.KillEngine();
  Run(1);
  EXPECT_FLOAT_EQ(drive.fuelInput, 0.f);
  // The gas command is still 1. With the engine off it is the effective gas that drops to zero,
  // not the input.
  EXPECT_FLOAT_EQ(drive.EffectiveGas(), 0.f);
  for (const auto& w : drive.allWheelColliders) EXPECT_FLOAT_EQ(w->Wheel()->motor_torque, 0.f);
  EXPECT_LT(drive.speed, moving);  // coasting, not pulling
  Command(1, 1, 0);
  Run(2);
  EXPECT_LT(drive.speed, 1.f);

  // Standing with the engine off, full gas and steer move nothing.
  Command(1, 0, 1);
  Run(2);
  EXPECT_LT(drive.speed, 0.5f);

  // SetEngine(true) starts it the usual way: a second later it pulls again.
  drive.SetEngine(true);
  Run(0.5);
  EXPECT_FALSE(drive.engineRunning);
  Command(1, 0, 0);
  Run(2);
  EXPECT_TRUE(drive.engineRunning);
  EXPECT_GT(drive.speed, 5.f);
  drive.SetEngine(false);
  // No step runs in between: switching off takes effect at once, while switching on takes its
  // second.
  EXPECT_FALSE(drive.engineRunning);
}

TEST_F(DriveTest, WithoutControlTheCommandsAreClearedEveryStep) {
  HVY_TankController& drive = Build();
  Run(1.1);
  drive.SetCanControl(false);
  // One physics step per frame, so that every check follows a step.
  for (int i = 0; i < 60; ++i) {
    Command(1, 1, 1);
    // A frame of 1/60 s is shorter than the default 0.02 s step, so with kFrame some checks would
    // read the commands before a physics step had cleared them.
    world_->step(world_->fixed_delta_time());
    EXPECT_EQ(drive.gasInput, 0.f);
    EXPECT_EQ(drive.brakeInput, 0.f);
    EXPECT_EQ(drive.steerInput, 0.f);
  }
  EXPECT_LT(drive.speed, 0.5f);
}

TEST_F(DriveTest, KeyboardControlsDriveAndToggleTheEngine) {
  HVY_Settings::Instance().controllerType = HVY_Settings::ControllerType::Keyboard;
  HVY_TankController& drive = Build();
  Run(1.1);
  world_->input().set_axis("Vertical", 1);
  Run(2);
  EXPECT_FLOAT_EQ(drive.gasInput, 1.f);
  EXPECT_GT(ForwardVelocity(), 2.f);

  // The key is held for one frame and let go in the next, so the running engine is toggled once,
  // to off.
  world_->input().press_key("I");
  world_->step(kFrame);
  world_->input().release_key("I");
  world_->step(kFrame);
  EXPECT_FALSE(drive.engineRunning);
  world_->input().press_key("H");
  world_->step(kFrame);
  EXPECT_TRUE(drive.headLightsOn);
}

struct RollCase {
  float roll;
  bool resets;
};

class AutoResetTest : public DriveTest, public ::testing::WithParamInterface<RollCase> {};

TEST_P(AutoResetTest, TankOnItsSideIsSetUprightAfterThreeSeconds) {
  const RollCase c = GetParam();
  HVY_TankController& drive = Build(1, 0, {0.f, 30.f, c.roll});
  // Rolled over, the hull reaches below the tank's origin, so it is lifted to drop onto the field
  // and not start inside it.
  tank_->set_position({0.f, 2.f, 0.f});
  // A reset shows as the hull jumping up by several units from one frame to the next.
  std::optional<double> reset_at;
  float jump = 0;
  float last_y = tank_->position().y;
  while (world_->time() < 5 && !reset_at) {
    world_->step(kFrame);
    // A falling or rocking hull does not rise by more than 1 in a single frame, so such a rise can
    // only be the reset.
    if (tank_->position().y - last_y > 1) {
      reset_at = world_->time();
      jump = tank_->position().y - last_y;
    }
    last_y = tank_->position().y;
  }
  if (!c.resets) {
    EXPECT_FALSE(reset_at);
    EXPECT_FLOAT_EQ(drive.resetTime, 0.f);
    return;
  }
  ASSERT_TRUE(reset_at);
  EXPECT_GT(*reset_at, 3.0);
  EXPECT_LT(*reset_at, 3.4);  // it lands within a fraction of a second
  EXPECT_NEAR(jump, 3.f, 0.05f);
  // An upright roll can read just above 0 or just below 360, so both ends count.
  const float roll = tank_->euler().z;
  EXPECT_TRUE(roll < 0.5f || roll > 359.5f) << roll;
  EXPECT_NEAR(tank_->euler().y, 30.f, 3.f);
  EXPECT_NEAR(tank_->euler().x > 180 ? tank_->euler().x - 360 : tank_->euler().x, 0.f, 0.5f);
  EXPECT_FLOAT_EQ(drive.resetTime, 0.f);
  // Back on its tracks it drives.
  Run(3);
  Command(1, 0, 0);
  Run(2);
  EXPECT_GT(ForwardVelocity(), 2.f);
}

// 135 and 225 lie on either side, 180 on the roof. At 20 degrees the tank drops back on its tracks
// and the reset timer must stay at zero.
INSTANTIATE_TEST_SUITE_P(ByRoll, AutoResetTest,
                         ::testing::Values(RollCase{135, true}, RollCase{225, true}, RollCase{180, true},
                                           RollCase{20, false}));

TEST_F(DriveTest, AutoResetCanBeSwitchedOffAndSkipsAKinematicHull) {
  HVY_Settings::Instance().autoReset = false;
  HVY_TankController& drive = Build(1, 0, {0.f, 0.f, 180.f});
  tank_->set_position({0.f, 2.f, 0.f});
  // Longer than the fall and the three seconds of waiting together, so a reset that was still
  // active would have come by now.
  Run(4);
  EXPECT_NEAR(tank_->euler().z, 180.f, 15.f);
  EXPECT_FLOAT_EQ(drive.resetTime, 0.f);

  HVY_Settings::Instance().autoReset = true;
  // The tank still lies on its roof with the reset switched on again, so only the kinematic body
  // can keep the timer at zero.
  drive.rigid->is_kinematic = true;
  Run(4);
  EXPECT_FLOAT_EQ(drive.resetTime, 0.f);
}

// --- Settings resource ------------------------------------------------------------

TEST(DriveSettings, ReadsTheResourceAndKeepsBuiltInValuesForBadFields) {
  auto world = engine::World::fresh_run();
  const HVY_Settings& shipped = HVY_Settings::Instance();
  EXPECT_EQ(shipped.controllerType, HVY_Settings::ControllerType::Mobile);
  EXPECT_TRUE(shipped.runEngineAtAwake);
  EXPECT_FLOAT_EQ(shipped.fixedTimeStep, 0.02f);
  EXPECT_EQ(shipped.gasInput, "Vertical");

  const auto file = std::filesystem::temp_directory_path() / "drive_test_settings.json";
  {
    std::ofstream out(file);
    // A negative step, a word for a number and a controller type out of range each fall back to
    // the built-in value, here 0.02, 6 and Buttons. The good fields beside them are still taken.
    out << R"({"controllerType": 0, "fixedTimeStep": -1, "maxAngularVelocity": "fast",
               "startEngineKB": "E", "autoReset": false, "mobileControllerType": 7})";
  }
  const HVY_Settings s = HVY_Settings::Load(file);
  EXPECT_EQ(s.controllerType, HVY_Settings::ControllerType::Keyboard);
  EXPECT_FLOAT_EQ(s.fixedTimeStep, 0.02f);
  EXPECT_FLOAT_EQ(s.maxAngularVelocity, 6.f);
  EXPECT_EQ(s.mobileControllerType, HVY_Settings::MobileControllerType::Buttons);
  EXPECT_EQ(s.startEngineKB, "E");
  EXPECT_FALSE(s.autoReset);
  EXPECT_TRUE(world->log().contains("fixedTimeStep"));
  std::filesystem::remove(file);

  // The file has just been removed, so this load takes the path for a missing file.
  const HVY_Settings missing = HVY_Settings::Load(file);
  EXPECT_TRUE(missing.overrideFixedTimeStep);
  EXPECT_TRUE(world->log().contains("using the built-in settings"));
}

TEST_F(DriveTest, SettingsSetThePhysicsStep) {
  HVY_Settings::Instance().fixedTimeStep = 0.01f;
  Build();
  // The setting is a float, so the step equals 0.01f widened to double; a plain 0.01 would differ
  // by more than this comparison allows.
  EXPECT_DOUBLE_EQ(world_->fixed_delta_time(), 0.01f);
}

// --- In the mission scene -----------------------------------------------------------

TEST(TankInMission, AuthoredTankSettlesOnTheTerrainAndDrives) {
  auto world = engine::World::fresh_run();
  HVY_Settings::Instance().controllerType = HVY_Settings::ControllerType::Custom;
  world->register_scene(kMissionSceneName, kMissionSceneIndex, [](engine::World& w) {
    w.build([&] {
      BuildLevelsScene(w);
      GameManager& gm = *w.find_path("GameManager")->get<GameManager>();
      AuthorTank(w, gm);
      AuthorTank(w, gm);
    });
  });
  // The mission and the tank are stored before the scene loads, so that they are in place when its
  // objects wake up.
  world->prefs().set_int("LevelNo", 4);
  ProfileStore::SelectTank(2);
  ASSERT_TRUE(world->load_scene_now(kMissionSceneName));
  GameManager* gm = GameManager::Instance();
  ASSERT_NE(gm, nullptr);
  // Missions count from 1, so entry 0 is passed over.
  for (size_t m = 1; m < gm->levels.size(); ++m)
    EXPECT_NE(gm->levels[m]->find("Terrain")->get<engine::Collider>(), nullptr) << "mission " << m;

  Object& tank = *gm->Hvy_Tank;
  auto* drive = tank.get<HVY_TankController>();
  ASSERT_NE(drive, nullptr);
  EXPECT_FLOAT_EQ(drive->maxSpeed, 35.5f);
  EXPECT_EQ(drive->allWheelColliders.size(), 16u);  // authoring twice fits the wheels once
  EXPECT_EQ(drive->leftTrackMesh.get(), tank.find("TrackLeft")->get<engine::Renderer>());
  // Three seconds let the tank settle and its engine finish starting before the gas is given.
  for (int i = 0; i < 180; ++i) world->step(kFrame);
  const float ground = MissionTerrain::For(4).height_at(tank.position().x, tank.position().z);
  EXPECT_NEAR(tank.position().y, ground, 0.2f);
  for (const auto& w : drive->allWheelColliders) EXPECT_TRUE(w->isGrounded());

  const Vec3 from = tank.position();
  drive->gasInput = 1;
  for (int i = 0; i < 180; ++i) world->step(kFrame);
  EXPECT_GT(engine::distance(from, tank.position()), 5.f);
  // The treads scroll on this tank's own copy of the track material.
  EXPECT_TRUE(drive->leftTrackMesh->owns_material());
}

}  // namespace
