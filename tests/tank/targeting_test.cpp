/*
 * Turns an aiming eye towards enemies, a rock or the sky and checks what the aim changes: the
 * enemy's outline, the static airstrike target and the guided steps of missions two and three.
 * Each aim runs one frame, and its effect is read from the outline, the statics of MissileAttack,
 * the tank's body or the hint objects. Two further tests cover a simpler ray and a boundary wall
 * that shows on contact.
 */
#include <gtest/gtest.h>

#include "enemies/MissileAttack.h"
#include "gun_fixture.h"
#include "mission/Complete.h"
#include "tank/HighlightEnemy.h"

namespace {

using engine::Object;
using engine::Vec3;

// The range of the gun tests with an aiming eye behind the player's tank: its ray
// passes through the tank (the aim looks through the player's own layer).
class Targeting : public GunRange {
 protected:
  // Build has already run when a test body begins, so tests of this class do not call it and can
  // change settings only afterwards.
  void SetUp() override {
    GunRange::SetUp();
    Build();
    world().build([&] {
      eye_ = &world().create("Eye");
      eye_->set_position({0.f, 3.f, -15.f});
      aid_ = &eye_->add<HighlightEnemy>();
      // Something solid that is no enemy, far to the left of both, for moving the aim off them.
      Object& rock = world().create("Rock");
      rock.set_position({-40.f, 3.f, 0.f});
      rock.add<engine::Collider>().set_box({2.f, 10.f, 10.f});
    });
    a_ = &Enemy({0.f, 0.f, 40.f}, 100.f);
    b_ = &Enemy({20.f, 0.f, 40.f}, 100.f);
  }

  void Aim(Vec3 at) {
    eye_->look_at(at);
    Frames(1);
  }
  // The enemy's origin is at ground height, so the aim is raised two metres to meet its side.
  static Vec3 At(const E1health* enemy) { return enemy->object().position() + Vec3{0.f, 2.f, 0.f}; }
  // The outline sits on the parent of the object that carries E1health, not on that object itself.
  static bool Outlined(const E1health* enemy) {
    return enemy->object().parent()->get<engine::Outline>()->enabled();
  }
  static Object* Target() { return MissileAttack::Enemy_Targets.get().get(); }
  engine::RigidBody* Hull() { return tank_->get<engine::RigidBody>(); }

  Object* eye_ = nullptr;
  HighlightEnemy* aid_ = nullptr;
  E1health* a_ = nullptr;
  E1health* b_ = nullptr;
};

TEST_F(Targeting, TheEnemyUnderTheAimIsOutlinedAndBecomesTheAirstrikeTarget) {
  Aim(At(a_));
  EXPECT_TRUE(Outlined(a_));
  EXPECT_TRUE(MissileAttack::highlighted.get());
  EXPECT_EQ(Target(), &a_->object());
  EXPECT_EQ(aid_->Tank.get(), &a_->object());

  // Into the sky: nothing is met, nothing changes.
  Aim(eye_->position() + Vec3{0.f, 100.f, 10.f});
  EXPECT_TRUE(Outlined(a_));
  EXPECT_EQ(Target(), &a_->object());

  // Onto a rock: the outline goes off and the target is cleared.
  Aim({-40.f, 3.f, 0.f});
  EXPECT_FALSE(Outlined(a_));
  EXPECT_FALSE(MissileAttack::highlighted.get());
  EXPECT_EQ(Target(), nullptr);
}

TEST_F(Targeting, LookingFromOneEnemyStraightToAnotherLeavesBothOutlined) {
  Aim(At(a_));
  Aim(At(b_));
  EXPECT_TRUE(Outlined(a_));
  EXPECT_TRUE(Outlined(b_));
  EXPECT_EQ(Target(), &b_->object());
  Aim({-40.f, 3.f, 0.f});
  EXPECT_TRUE(Outlined(a_)) << "only the last enemy is switched off";
  EXPECT_FALSE(Outlined(b_));
}

TEST_F(Targeting, MissionTwoOpensItsGuidedStepASecondAfterTheFirstEnemyInSight) {
  gm_->templvl = 2;
  Object* step = LevelsFunctions::Instance()->levelFunc[1].get();
  Aim(At(a_));
  EXPECT_TRUE(aid_->onceForFire);
  // The step is due one second after this sighting: it must still be closed at 0.95 s and open one
  // frame after the full second.
  const double seen = world().time();
  while (world().time() < seen + 0.95) Frames(1);
  EXPECT_FALSE(step->active_self());
  while (world().time() < seen + 1.0 + 1.0 / 60) Frames(1);
  EXPECT_TRUE(step->active_self());

  step->set_active(false);
  Aim({-40.f, 3.f, 0.f});
  Aim(At(b_));
  // Ninety frames are 1.5 s, longer than the one-second delay, so a second start would have opened
  // the step by now.
  Frames(90);
  EXPECT_FALSE(step->active_self()) << "started once only";
}

TEST_F(Targeting, MissionThreeHoldsTheTankWhileAnEnemyIsInSightThenLetsGo) {
  gm_->templvl = 3;
  world().build([&] {
    for (int n = 0; n < 4; ++n)
      aid_->deactive_activator_deactivater.emplace_back(world().create("Hint" + std::to_string(n)));
  });
  // Hint 0 starts hidden because it is the one to appear at the end, while hints 1 to 3 start
  // visible and must disappear.
  aid_->deactive_activator_deactivater[0]->set_active(false);
  Complete::EnemyCount = 2;
  Aim(At(a_));
  EXPECT_TRUE(Hull()->is_kinematic);
  Aim({-40.f, 3.f, 0.f});
  EXPECT_FALSE(Hull()->is_kinematic);
  Aim(At(a_));
  EXPECT_TRUE(Hull()->is_kinematic);

  // With one enemy left the tank is let go although the aim still rests on an enemy; before that,
  // looking away was what released it.
  Complete::EnemyCount = 1;
  Frames(1);
  EXPECT_FALSE(Hull()->is_kinematic);
  for (int n = 1; n < 4; ++n)
    EXPECT_FALSE(aid_->deactive_activator_deactivater[static_cast<size_t>(n)]->active_self());
  EXPECT_FALSE(aid_->deactive_activator_deactivater[0]->active_self())
      << "the second step comes a frame later";
  Frames(1);
  EXPECT_TRUE(aid_->deactive_activator_deactivater[0]->active_self());
  EXPECT_FALSE(aid_->once_activator);
  EXPECT_FALSE(aid_->once_de_activator);
}

TEST_F(Targeting, ThePlainRayOnlyEverSwitchesTheOutlineOn) {
  // The full aiming aid is switched off so that only the plain ray can change the outline.
  aid_->set_enabled(false);
  eye_->add<RayCastoutline>();
  Aim(At(a_));
  EXPECT_TRUE(Outlined(a_));
  Aim({-40.f, 3.f, 0.f});
  EXPECT_TRUE(Outlined(a_));
}

TEST_F(Targeting, ABoundaryWallShowsWhileThePlayersTankTouchesIt) {
  Object* wall = nullptr;
  Object* bumper = nullptr;
  world().build([&] {
    wall = &world().create("Boundary");
    wall->set_position({0.f, 2.f, -60.f});
    wall->add<engine::Collider>().set_box({20.f, 4.f, 2.f}).set_trigger();
    wall->add<engine::Renderer>().set_enabled(false);
    wall->add<BoundaryHighlighting>();
    bumper = &world().create("PlayerBumper");
    bumper->set_tag("Player");
    bumper->set_position({0.f, 2.f, -70.f});
    bumper->add<engine::Collider>().set_box({2.f, 2.f, 2.f});
    bumper->add<engine::RigidBody>().is_kinematic = true;
    Object& other = world().create("Crate");
    // The wall reaches 10 m to each side, so this crate touches it from the start. It has no
    // Player tag and must not make the wall show.
    other.set_position({8.f, 2.f, -60.f});
    other.add<engine::Collider>().set_box({1.f, 1.f, 1.f});
    other.add<engine::RigidBody>().is_kinematic = true;
  });
  Frames(3);
  EXPECT_FALSE(wall->get<engine::Renderer>()->enabled()) << "other bodies are ignored";
  bumper->set_position({0.f, 2.f, -60.f});
  // Three frames are 0.05 s, enough for at least two physics steps to notice the new contact.
  Frames(3);
  EXPECT_TRUE(wall->get<engine::Renderer>()->enabled());
  bumper->set_position({0.f, 2.f, -70.f});
  Frames(3);
  EXPECT_FALSE(wall->get<engine::Renderer>()->enabled());
}

}  // namespace
