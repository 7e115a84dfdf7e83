// The airstrike in the authored mission scene: the button spends a stored airstrike while
// an enemy is under the aim, a missile drops onto that enemy a second later and destroys
// it, and the missile goes back to its pool. The aim is set by hand here (the targeting
// aids have their own tests), so the camera's ray is switched off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemies/E1health.h"
#include "enemies/MissileAttack.h"
#include "mission/Complete.h"
#include "mission/PowerGenerator.h"
#include "mission/mission_fixture.h"
#include "platform/engine.h"
#include "tank/HighlightEnemy.h"

namespace {

using engine::Object;
using engine::Ref;

class AirstrikeTest : public MissionSceneTest {
 protected:
  GameManager& Start(int airstrikes) {
    prefs().set_int("Airstrikes", airstrikes);
    GameManager& gm = Load(4);
    RunUntil(world().time() + gm.loadingTime + 0.5);
    gm.HvyCamera->get<HighlightEnemy>()->set_enabled(false);
    launcher_ = world().find_path("Airstrike")->get<MissileAttack>();
    return gm;
  }

  // The body of target n of the mission's group.
  Object& Enemy(size_t n) const { return *GameManager::Instance()->Enemies[3]->child(n)->child(0); }
  // The body of the mission's first tank (its parts are a hull and a turret, one over the
  // other).
  Object& FirstTank() const {
    for (Object* root : GameManager::Instance()->Enemies[3]->children())
      if (root->active_self() && root->child(0)->find("Hull")) return *root->child(0);
    return *GameManager::Instance()->Enemies[3]->child(0)->child(0);
  }
  void Aim(Object& body) const {
    MissileAttack::highlighted = true;
    MissileAttack::Enemy_Targets = Ref<Object>(body);
  }
  void Press() {
    engine::Button* button =
        world().find_path("Canvas/Controls/AirstrikeControl/AirstrikeButton")->get<engine::Button>();
    ASSERT_TRUE(button->bound_to("MissileAttack.fire"));
    ASSERT_TRUE(button->click());
    Frames(1);
  }
  std::vector<Object*> Flying() const {
    std::vector<Object*> out;
    for (Object* o : world_->roots())
      if (o->name().starts_with("Missile") && o->get<Misile_explosion>() && o->active_self())
        out.push_back(o);
    return out;
  }

  MissileAttack* launcher_ = nullptr;
};

TEST_F(AirstrikeTest, TheLastAirstrikeDropsAMissileOnTheEnemyUnderTheAimAndDestroysIt) {
  GameManager& gm = Start(1);
  EXPECT_EQ(gm.airStrikes_text->text, "1");
  EXPECT_EQ(gm.airStrikes_text->color, engine::Color::green());
  const size_t pool = launcher_->allMissiles.size();
  Object& body = FirstTank();
  Ref<E1health> enemy(body.get<E1health>());
  const int standing = Complete::EnemyCount;
  Aim(body);
  Press();
  const double pressed = world().time();
  EXPECT_EQ(PowerGenerator::airStrikes.get(), 0);
  EXPECT_EQ(prefs().get_int("Airstrikes"), 0);
  EXPECT_EQ(gm.airStrikes_text->text, "0");
  EXPECT_EQ(gm.airStrikes_text->color, engine::Color::white());
  EXPECT_EQ(Plays("missileattack"), 1);
  EXPECT_EQ(Plays("buttonclick"), 1);

  RunUntil(pressed + 0.98);
  EXPECT_TRUE(Flying().empty()) << "the launch waits a second";
  Frames(1);
  ASSERT_EQ(Flying().size(), 1u);
  Object& missile = *Flying().front();
  EXPECT_LT(engine::distance(missile.position(), body.position() + engine::Vec3{0.f, 40.f, 0.f}), 1.5f);
  EXPECT_NEAR(missile.get<engine::RigidBody>()->velocity.y, -50.f, 1e-3f);
  EXPECT_EQ(launcher_->allMissiles.size(), pool - 1);

  RunUntil(pressed + 1.95);
  // It went through the turret and the hull: two blasts, one kill.
  EXPECT_TRUE(enemy->shader);
  EXPECT_EQ(Complete::EnemyCount, standing - 1);
  EXPECT_EQ(gm.remainingtargetamount, 1);
  EXPECT_EQ(Plays("missileblast"), 4) << "each of the two blasts sounds twice";
  RunUntil(pressed + 2.3);
  EXPECT_TRUE(Flying().empty());
  EXPECT_EQ(launcher_->allMissiles.size(), pool);
  EXPECT_EQ(launcher_->allMissiles.back().get(), &missile) << "back at the end of the pool";
  EXPECT_EQ(missile.parent(), launcher_->MissileParent.get());
}

TEST_F(AirstrikeTest, WithNoAirstrikeOrNoEnemyUnderTheAimTheButtonOnlyColoursTheCount) {
  struct Case {
    const char* name;
    int stock;
    bool aimed;
    int left;
  };
  const Case cases[] = {{"no airstrike", 0, true, 0}, {"no enemy under the aim", 2, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int sounds_before = Plays("missileattack");
    GameManager& gm = Start(c.stock);
    if (c.aimed) Aim(Enemy(0));
    else MissileAttack::highlighted = false;
    Press();
    RunUntil(world().time() + 1.5);
    EXPECT_EQ(Plays("missileattack"), sounds_before);
    EXPECT_TRUE(Flying().empty());
    EXPECT_EQ(PowerGenerator::airStrikes.get(), c.left);
    EXPECT_EQ(gm.airStrikes_text->color, c.left == 0 ? engine::Color::white() : engine::Color::green());
  }
}

// The launch reads the aim when it comes, a second after the button; the second airstrike
// is called in while the first missile is still out.
TEST_F(AirstrikeTest, TwoQuickAirstrikesDestroyTwoEnemies) {
  Start(2);
  const int standing = Complete::EnemyCount;
  Aim(Enemy(0));
  Press();
  RunUntil(world().time() + 1.1);
  ASSERT_EQ(Flying().size(), 1u);
  Aim(Enemy(1));
  Press();
  RunUntil(world().time() + 1.1);
  EXPECT_EQ(Flying().size(), 1u) << "the first missile is back, the second out";
  RunUntil(world().time() + 1.5);
  EXPECT_EQ(Complete::EnemyCount, standing - 2);
  EXPECT_EQ(PowerGenerator::airStrikes.get(), 0);
  EXPECT_TRUE(Flying().empty());
}

TEST_F(AirstrikeTest, ATargetGoneBeforeTheLaunchIsNotAimedAtAndTheMissileStillComesBack) {
  Start(1);
  const size_t pool = launcher_->allMissiles.size();
  Object& body = FirstTank();
  Aim(body);
  Press();
  world().destroy(*body.parent());
  RunUntil(world().time() + 1.05);
  ASSERT_EQ(Flying().size(), 1u);
  EXPECT_EQ(Flying().front()->get<engine::RigidBody>()->velocity, engine::Vec3{}) << "not propelled";
  EXPECT_EQ(PowerGenerator::airStrikes.get(), 0) << "the airstrike stays spent";
  RunUntil(world().time() + 1.3);
  EXPECT_TRUE(Flying().empty());
  EXPECT_EQ(launcher_->allMissiles.size(), pool);
}

}  // namespace
