// Enemy guns in a small firing range: a ground gun and a gunship, each with its range,
// fire point, smoke and shell, and a target volume tagged "Ptank" moved in and out by
// hand. At 100 frames per second every wait of the firing cycle ends on a frame, so the
// shots come at their exact times.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/SoundMenager.h"
#include "enemies/AircraftGunShooting.h"
#include "enemies/E1health.h"
#include "enemies/EnemyShooting.h"
#include "enemies/FiringCycle.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "platform/engine.h"

namespace {

using engine::Object;
using engine::Vec3;

// The waits are whole numbers of these steps: 4 s is 400 frames and 7.01 s is 701.
constexpr double kFrame = 0.01;
// The radius of both guns' trigger spheres. The in-range spot 12 units ahead lies inside it, the
// far one at 200 well outside.
constexpr float kRange = 20.f;
const Vec3 kInRange{0.f, 0.f, 12.f};
const Vec3 kFarAway{0.f, 0.f, 200.f};

// Tests add their guns, move the target by hand and read the outcome from the world's sound log
// and from the shell clones at its root. Time is counted from the frame in which the alert rises.
class FiringRange : public ::testing::Test {
 protected:
  // Tests with several cases call this again for each one. The world and all its objects are then
  // replaced, so guns and pointers from the case before must not be used.
  void SetUp() override {
    world_ = engine::World::fresh_run();
    world_->build([&] {
      Object& holder = world_->create("Mission");
      // The manager sits on an inactive object and its instance is set by hand, so the guns can
      // read a mission number without a mission being started.
      holder.set_active(false);
      gm_ = &holder.add<GameManager>();
      GameManager::instance = engine::Ref<GameManager>(*gm_);

      Object& sounds = world_->create("Sounds");
      auto& manager = sounds.add<SoundMenager>();
      auto& fire = world_->create("enemytankfire", &sounds).add<engine::AudioSource>();
      // A sound played at start-up would enter the log and be counted as a shot.
      fire.play_on_awake = false;
      fire.clip = engine::make_clip("enemytankfire", 1.0);
      manager.enemytankfire = engine::Ref<engine::AudioSource>(fire);

      Object& templates = world_->create("Templates");
      // The shell is kept under an inactive parent, so the template itself never flies; only its
      // clones do.
      templates.set_active(false);
      shell_ = &world_->create("Shell", &templates);
      auto& body = shell_->add<engine::RigidBody>();
      // Without gravity a shell keeps its muzzle speed, which is measured seconds after the shot.
      body.use_gravity = false;
      shell_->add<engine::Collider>().set_sphere(0.2f).set_trigger();

      target_ = &world_->create("PlayerTank");
      // Starting out of range makes the entry an event that each test can time.
      target_->set_position(kFarAway);
      target_->add<engine::RigidBody>().is_kinematic = true;
      Object& volume = world_->create("GunTarget", target_);
      volume.set_tag("Ptank");
      volume.add<engine::Collider>().set_box({3.f, 1.5f, 6.f}, {0.f, 1.f, 0.f});
    });
  }

  // A ground gun at `at`, facing +z, loaded with the range's shell.
  EnemyShooting& GroundGun(Vec3 at = {}) {
    EnemyShooting* gun = nullptr;
    world_->build([&] {
      Object& body = world_->create("GroundGun");
      body.set_position(at);
      body.add<engine::HealthLabel>();
      gun = &body.add<EnemyShooting>();
      body.add<engine::Collider>().set_sphere(kRange).set_trigger();
      Load(*gun, body, {0.f, 1.9f, 4.f});
    });
    return *gun;
  }

  // Unlike the ground gun, which sounds through the shared source of the sound manager, a gunship
  // carries its own. The different clip names let the log tell the two apart.
  AircraftGunShooting& Gunship(Vec3 at) {
    AircraftGunShooting* gun = nullptr;
    world_->build([&] {
      Object& plane = world_->create("Gunship");
      plane.set_position(at);
      auto& sound = plane.add<engine::AudioSource>();
      sound.play_on_awake = false;
      sound.clip = engine::make_clip("aircraftgun", 0.5);
      gun = &plane.add<AircraftGunShooting>();
      plane.add<engine::Collider>().set_sphere(kRange).set_trigger();
      Load(*gun, plane, {0.f, 0.f, 3.f});
    });
    return *gun;
  }

  // Called inside the build that makes the gun, so the gun is complete before the world steps. The
  // fire point is a child of the gun and turns with it, and all guns share the one shell template.
  template <class Gun>
  void Load(Gun& gun, Object& on, Vec3 muzzle_at) {
    Object& muzzle = world_->create("FirePoint", &on);
    muzzle.set_local_position(muzzle_at);
    Object& smoke = world_->create("Smoke", &muzzle);
    smoke.set_active(false);
    gun.Bullet_Fire_Pos = engine::Ref<Object>(muzzle);
    gun.smoke = engine::Ref<Object>(smoke);
    gun.projectile = engine::Ref<Object>(*shell_);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->step(kFrame);
  }
  // The clock is a sum of small steps and may land a hair below the wanted time. The tolerance
  // stops that from costing an extra frame.
  void RunUntil(double t) {
    while (world_->time() < t - 1e-9) world_->step(kFrame);
  }
  // Shots are timed by their sound, not by their shells, because an unloaded gun still sounds
  // without firing anything.
  std::vector<double> Shots(const std::string& clip) const {
    std::vector<double> out;
    for (const auto& s : world_->sounds())
      if (s.clip == clip) out.push_back(s.at_seconds);
    return out;
  }
  // Finds clones only: the template has another name and is not a root. Shells already marked as
  // destroyed are left out.
  std::vector<Object*> Shells() const {
    std::vector<Object*> out;
    for (Object* o : world_->roots())
      if (o->name() == "Shell(Clone)" && !o->destroyed()) out.push_back(o);
    return out;
  }

  // Owns every object of the test; the plain pointers below point into it and are set again with
  // each new world.
  std::unique_ptr<engine::World> world_;
  GameManager* gm_ = nullptr;
  Object* shell_ = nullptr;
  Object* target_ = nullptr;
};

void ExpectTimes(const std::vector<double>& got, double from, const std::vector<double>& after) {
  // A wrong number of shots ends the comparison here, before the loop could read past the shorter
  // list.
  ASSERT_EQ(got.size(), after.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i] - from, after[i], 1e-6) << "shot " << i;
}

TEST_F(FiringRange, AGroundGunFiresAt4ThenEvery7_01WhileTheTankStays) {
  struct Case {
    const char* name;
    double leave_at;  // seconds after the entry; 0 stays
    std::vector<double> shots;
  };
  // The first shot comes at 4 s, then 4 + 7.01 = 11.01 and 18.02; the next, at 25.03, lies past
  // the end of the run at 19 s. Leaving at 10 s comes before the second shot, so one remains.
  const Case cases[] = {
      {"stays", 0, {4.0, 11.01, 18.02}},
      {"leaves at 10", 10.0, {4.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EnemyShooting& gun = GroundGun();
    Frames(2);
    // The flag is shared by all ground guns and was still up when the first case ended, so this
    // also shows that a new world starts with it down.
    EXPECT_FALSE(EnemyShooting::enemyTeritory.get());
    target_->set_position(kInRange);
    while (!EnemyShooting::enemyTeritory.get()) world_->step(kFrame);
    const double entered = world_->time();
    EXPECT_EQ(gun.Ptank.get(), target_->find("GunTarget"));
    // While alerted the label can be read from 1000 units away; when the tank leaves it goes back
    // to 10.
    EXPECT_EQ(gun.object().get<engine::HealthLabel>()->hide_distance, 1000.f);
    if (c.leave_at > 0) {
      RunUntil(entered + c.leave_at);
      target_->set_position(kFarAway);
      Frames(3);
      EXPECT_FALSE(EnemyShooting::enemyTeritory.get());
      EXPECT_EQ(gun.object().get<engine::HealthLabel>()->hide_distance, 10.f);
    }
    RunUntil(entered + 19);
    ExpectTimes(Shots("enemytankfire"), entered, c.shots);
    // Counts on the shells outliving the run: the first one is 15 seconds old by now and must not
    // have been removed.
    ASSERT_EQ(Shells().size(), c.shots.size());
    // Each shell leaves the muzzle at 300 units a second along its facing.
    const Object* first = Shells().front();
    EXPECT_NEAR(first->get<engine::RigidBody>()->velocity.length(), 300.f, 1e-3f);
  }
}

// A shell that misses flies on, out over the walls where nothing stops it; it has an end.
TEST_F(FiringRange, AShellThatMeetsNothingIsRemovedAfterItsLifetime) {
  GroundGun();
  target_->set_position(kInRange);
  while (!EnemyShooting::enemyTeritory.get()) world_->step(kFrame);
  const double entered = world_->time();
  // Just after the first shot at 4 s and long before the second at 11.01 s.
  RunUntil(entered + 4.5);
  target_->set_position(kFarAway);  // no second shot
  ASSERT_EQ(Shells().size(), 1u);
  // A reference turns empty when its object is destroyed, where a plain pointer could not be
  // tested afterwards.
  const engine::Ref<Object> shell(*Shells().front());
  RunUntil(entered + 4 + firing::kShellLifetime - 0.05);
  EXPECT_TRUE(shell) << "still flying";
  RunUntil(entered + 4 + firing::kShellLifetime + 0.05);
  EXPECT_FALSE(shell);
}

TEST_F(FiringRange, ReenteringWithinASecondStartsAFreshCycle) {
  GroundGun();
  Frames(2);
  target_->set_position(kInRange);
  while (!EnemyShooting::enemyTeritory.get()) world_->step(kFrame);
  const double first_entry = world_->time();
  RunUntil(first_entry + 0.4);
  target_->set_position(kFarAway);
  while (EnemyShooting::enemyTeritory.get()) world_->step(kFrame);
  // The tank is out for about 0.4 s, shorter than a second, so the old cycle has hardly had time
  // to end when the new one begins.
  RunUntil(first_entry + 0.8);
  target_->set_position(kInRange);
  while (!EnemyShooting::enemyTeritory.get()) world_->step(kFrame);
  const double reentry = world_->time();
  // Runs past 4 s after the first entry as well, so a shot left over from the first cycle would
  // show up as one too many.
  RunUntil(reentry + 4.5);
  // Nothing at 4 s after the first entry; one shot 4 s after the re-entry.
  ExpectTimes(Shots("enemytankfire"), reentry, {4.0});
}

TEST_F(FiringRange, AGunshipFiresAt3ThenEvery6_01WithItsOwnSoundAndFlag) {
  // The target's centre is 9 units lower and 12 ahead, so it is 15 units away and within the range
  // of 20.
  AircraftGunShooting& gun = Gunship({0.f, 10.f, 0.f});
  Frames(2);
  target_->set_position(kInRange);
  while (!AircraftGunShooting::enemyTeritory.get()) world_->step(kFrame);
  const double entered = world_->time();
  EXPECT_FALSE(EnemyShooting::enemyTeritory.get()) << "the ground guns' alert is their own";
  RunUntil(entered + 16);
  // 3 s, then 3 + 6.01 = 9.01 and 15.02; the next would come at 21.03, after the run has ended.
  ExpectTimes(Shots("aircraftgun"), entered, {3.0, 9.01, 15.02});
  EXPECT_TRUE(Shots("enemytankfire").empty());
  // While alerted it turns to face the target.
  const Vec3 to_target = (gun.Ptank->position() - gun.object().position()).normalized();
  // Both directions have length one, so their product is 1 only when the gunship points straight
  // at the target.
  EXPECT_NEAR(engine::dot(gun.object().forward(), to_target), 1.f, 1e-4f);
}

// The wait already running is not cut short: at 4 s the smoke and the sound still come, but no
// shell leaves, and after that the cycle ends.
TEST_F(FiringRange, AGunUnloadedDuringItsWaitSmokesAndSoundsOnceThenFallsSilent) {
  EnemyShooting& gun = GroundGun();
  Frames(2);
  target_->set_position(kInRange);
  while (!EnemyShooting::enemyTeritory.get()) world_->step(kFrame);
  const double entered = world_->time();
  RunUntil(entered + 2);
  // What the enemy's death does to its gun.
  gun.set_enabled(false);
  gun.Unload();
  RunUntil(entered + 4);
  EXPECT_TRUE(gun.smoke->active_self());
  // Long enough for three more shots, at 11.01, 18.02 and 25.03 s, if the cycle were still going.
  RunUntil(entered + 30);
  ExpectTimes(Shots("enemytankfire"), entered, {4.0});
  EXPECT_TRUE(Shells().empty());
  EXPECT_FALSE(gun.smoke->active_self());
  EXPECT_EQ(world_->scheduler().sequence_count(), 0u) << "the cycle ended";
}

TEST_F(FiringRange, TheAlertTurnsEveryGroundGunAndMissions12And15ForceIt) {
  struct Case {
    int mission;
    int standing;
    bool forced;
  };
  // In mission 12 the limit lies between 9 enemies standing and 8, while mission 15 is alerted
  // even with 20. Mission 4 waits for the tank to enter a range.
  const Case cases[] = {{4, 5, false}, {12, 9, false}, {12, 8, true}, {15, 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mission " + std::to_string(c.mission) + ", " + std::to_string(c.standing) + " standing");
    SetUp();
    // Set after SetUp, which makes a new manager, and before the guns exist, so that their first
    // frames already see both values.
    gm_->templvl = c.mission;
    Complete::EnemyCount = c.standing;
    EnemyShooting& near = GroundGun();
    EnemyShooting& far = GroundGun({100.f, 0.f, 0.f});  // the target never comes into its range
    // Kept so that the far gun can be shown to have turned, not merely to have faced the target
    // from the start.
    const Vec3 far_forward_before = far.object().forward();
    Frames(2);
    EXPECT_EQ(EnemyShooting::enemyTeritory.get(), c.forced);
    if (!c.forced) {
      target_->set_position(kInRange);
      while (!EnemyShooting::enemyTeritory.get()) world_->step(kFrame);
    }
    Frames(1);
    // Both face the target; only the gun whose range it is in fires.
    for (EnemyShooting* gun : {&near, &far}) {
      const Vec3 to = (target_->find("GunTarget")->position() - gun->object().position()).normalized();
      EXPECT_NEAR(engine::dot(gun->object().forward(), to), 1.f, 1e-4f) << gun->object().name();
    }
    EXPECT_NE(far.object().forward(), far_forward_before);
    RunUntil(world_->time() + 5);
    // The alert alone turns the guns but fires nothing. In the forced cases the tank stays far
    // away and no shot falls; otherwise the near gun fires once, at 4 s.
    EXPECT_EQ(Shots("enemytankfire").size(), c.forced ? 0u : 1u);
  }
}

}  // namespace
