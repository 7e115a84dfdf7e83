// Enemy health in the authored mission scene: shells lowering it, the death at zero,
// the kill reported once, the overhead label, the dying effect's timing and the last
// kill of a mission winning it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/EnemyAuthoring.h"
#include "enemies/E1health.h"
#include "enemies/EnemyShooting.h"
#include "enemies/LevelStarterArg.h"
#include "enemies/movingTankChain.h"
#include "enemies/navmeshagent.h"
#include "mission/Complete.h"
#include "mission/LevelsFunctions.h"
#include "mission/PowerGenerator.h"
#include "mission/mission_fixture.h"
#include "platform/animation.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/collider.h"
#include "platform/render.h"

namespace {

using engine::Object;
using engine::Ref;

// Fixture for the enemy tests. Start builds a running mission, Enemy picks one target out of it,
// and the tests then write e1health or call killEnemy directly and step the world. No shell has to
// fly, so the frame of a death is known exactly. Tests that loop over cases call Start for each
// one, so every case gets its own world and no dying enemy carries over.
class EnemyHealthTest : public MissionSceneTest {
 protected:
  // A fresh run: loads the mission, gives its targets their bodies and plays through the
  // loading.
  GameManager& Start(int mission, double frame = kFrame) {
    // The old world is replaced first, so Refs and pointers taken before a second Start must not
    // be used after it.
    world_ = engine::World::fresh_run();
    RegisterMissionScene(*world_);
    GameManager& gm = Load(mission);
    // The enemies are authored after the mission is loaded, because AuthorEnemies works on the
    // groups the GameManager already holds.
    world().build([&] { AuthorEnemies(world(), gm); });
    // Stepping with the caller's frame length keeps the loading on the same time grid as the test.
    // The extra half second puts the first checked frame clearly past the loading.
    const double until = gm.loadingTime + 0.5;
    while (world().time() < until) world().step(frame);
    return gm;
  }

  // templvl counts missions from 1 while Enemies is indexed from 0, so mission 4 reads Enemies[3].
  // A templvl of 0 would wrap to a huge index, so a mission must be loaded first.
  static Object& Group(GameManager& gm) { return *gm.Enemies[static_cast<size_t>(gm.templvl - 1)]; }
  // The tutorial's zones reveal mission 2's practice targets; here they are all in play.
  static void RevealPracticeTargets(GameManager& gm) {
    // This works on the roots, one level above the E1health bodies. On missions whose targets
    // already stand active it changes nothing, so mixed mission loops can call it for every case.
    for (Object* target : Group(gm).children()) target->set_active(true);
  }
  // The n-th child of the group is the root that moves through the scene, and its first child is
  // the body carrying E1health. An n past the last target gives an empty Ref, but a root without a
  // body is not handled.
  static Ref<E1health> Enemy(GameManager& gm, size_t n) {
    Object* root = Group(gm).child(n);
    return root ? Ref<E1health>(root->child(0)->get<E1health>()) : Ref<E1health>();
  }

  static std::vector<engine::Collider*> Colliders(E1health& e) {
    std::vector<engine::Collider*> out;
    e.object().get_all_in_children<engine::Collider>(out, true);
    return out;
  }
  // One enabled collider is enough for true, so a false result means that all the collected ones
  // are off.
  static bool AnyColliderOn(E1health& e) {
    for (auto* c : Colliders(e))
      if (c->enabled()) return true;
    return false;
  }
};

// Walks the targets of every mission in one world. The enemies counted on the first pass are the
// reference for the second authoring, which must add neither an E1health nor a body part.
TEST_F(EnemyHealthTest, EveryTargetGetsTheEnemyHierarchyOnce) {
  GameManager& gm = Start(1);
  std::shared_ptr<engine::Material> shared_dying;
  size_t enemies = 0;
  for (const auto& group_ref : gm.Enemies) {
    if (!group_ref->get<Complete>()) continue;  // the gunships are no targets
    for (Object* root : group_ref->children()) {
      SCOPED_TRACE(root->path());
      Object* body = root->child(0);
      ASSERT_NE(body, nullptr);
      auto* e = body->get<E1health>();
      ASSERT_NE(e, nullptr);
      ++enemies;
      EXPECT_GT(e->e1health, 0.f);
      EXPECT_NE(body->get<EnemyShooting>(), nullptr);
      EXPECT_EQ(e->E_Realtank.get(), body);
      ASSERT_NE(body->get<engine::HealthLabel>(), nullptr);
      // The label's maximum is the health the enemy starts with, so an untouched enemy shows a
      // full label.
      EXPECT_EQ(body->get<engine::HealthLabel>()->max_health, e->e1health);
      ASSERT_NE(body->child_count(), 0u);
      for (Object* part : body->children()) {
        EXPECT_TRUE(part->compare_tag("E1")) << part->name();
        EXPECT_NE(part->get<engine::Collider>(), nullptr) << part->name();
        EXPECT_NE(part->get<engine::Renderer>(), nullptr) << part->name();
      }
      auto* range = body->get<engine::Collider>();
      ASSERT_NE(range, nullptr);
      // The body's own collider is the firing range: a trigger sphere, separate from the colliders
      // on the parts that shells strike.
      EXPECT_TRUE(range->is_trigger());
      EXPECT_EQ(range->shape(), engine::ShapeKind::sphere);
      ASSERT_TRUE(e->skullEnemy);
      EXPECT_FALSE(e->skullEnemy->active_self());
      EXPECT_NE(e->skullEnemy->get<engine::Tween>(), nullptr);
      ASSERT_NE(e->dyingMat, nullptr);
      // The first enemy visited supplies the reference pointer; later ones are compared by
      // identity, so an equal copy of the material would fail.
      if (!shared_dying) shared_dying = e->dyingMat;
      EXPECT_EQ(e->dyingMat, shared_dying) << "one dying material for every enemy";
    }
  }
  // Without this check the loops above would pass on a scene with no targets at all.
  EXPECT_GT(enemies, 0u);
  // Authoring again leaves the enemies as they are.
  world().build([&] { AuthorEnemies(world(), gm); });
  // A repeated component would raise this total, and repeated parts would make the child count
  // below differ from the enemy's own list.
  EXPECT_EQ(world().find_all<E1health>(true).size(), enemies);
  EXPECT_EQ(Group(gm).child(0)->child(0)->child_count(), Enemy(gm, 0)->allBodyParts.size());

  // Set-up of a released enemy: the label found, the parts collected, the flags clear.
  Ref<E1health> e = Enemy(gm, 0);
  EXPECT_EQ(e->display.get(), e->object().get<engine::HealthLabel>());
  EXPECT_EQ(e->allBodyParts.size(), e->object().child_count());
  EXPECT_FALSE(e->shader);
  EXPECT_FALSE(e->iskilled);
  EXPECT_TRUE(E1health::E1Highlight.get());
}

// Writes the health a shell would leave and lets one frame pass, since the death is decided in the
// enemy's frame update and not at the moment of the write.
TEST_F(EnemyHealthTest, HealthAfterAHitDecidesTheDeathOnTheNextFrame) {
  struct Case {
    float health_after_hit;
    bool dies;
  };
  // The two middle cases bracket the threshold: 0.01 survives and exactly 0 dies. The outer two
  // show that values further away on both sides behave alike.
  const Case cases[] = {{40.f, false}, {0.01f, false}, {0.f, true}, {-5.f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("health " + std::to_string(c.health_after_hit));
    GameManager& gm = Start(4);
    Ref<E1health> e = Enemy(gm, 0);
    const int standing = Complete::EnemyCount;
    e->e1health = c.health_after_hit;
    Frames(1);
    // The dying enemy must still exist here, because the checks below read its parts; it is
    // removed seconds later.
    ASSERT_TRUE(e);
    // The label receives the raw health, so the last case expects -5 and not a value clamped to 0.
    EXPECT_FLOAT_EQ(e->display->health(), c.health_after_hit);
    EXPECT_EQ(e->shader, c.dies);
    EXPECT_EQ(e->display->enabled(), !c.dies);
    EXPECT_EQ(e->object().get<EnemyShooting>()->enabled(), !c.dies);
    EXPECT_EQ(AnyColliderOn(*e), !c.dies);
    EXPECT_EQ(Complete::EnemyCount, standing - (c.dies ? 1 : 0));
    EXPECT_EQ(e->skullEnemy->active_self(), c.dies);
  }
}

// The death by health and two direct killEnemy calls land on the same enemy, followed by 30 dying
// frames. A report repeated by any of them would show in the counters below.
TEST_F(EnemyHealthTest, AKillIsReportedOnceHoweverOftenItRuns) {
  GameManager& gm = Start(4);
  Ref<E1health> e = Enemy(gm, 0);
  const int standing = Complete::EnemyCount;
  e->e1health = -5;
  Frames(1);
  // Two more shells in the same frame, then more frames of the dying enemy.
  e->e1health -= 20;
  e->killEnemy();
  e->killEnemy();
  Frames(30);
  EXPECT_EQ(Complete::EnemyCount, standing - 1);
  // This counter runs upwards with the kills: one kill gives 1 here, and two kills on mission 1
  // give 2. EnemyCount runs the other way.
  EXPECT_EQ(gm.remainingtargetamount, 1);
  EXPECT_EQ(gm.objsremaining->text, "1");
  EXPECT_EQ(Complete::final_destroyedunits.get(), 150);
}

// killEnemy without a loss of health is the airstrike's way in. It counts the kill and stops the
// gun and the driving, but colliders, label and territory flag change only once the health is down
// to 0 as well.
TEST_F(EnemyHealthTest, AnAirstrikeKillLeavesTheBodyUpUntilAShellEndsIt) {
  GameManager& gm = Start(4);
  Ref<E1health> e = Enemy(gm, 0);
  const int standing = Complete::EnemyCount;
  engine::NavMeshAgent* agent = nullptr;
  // The agent goes on the root, the body's parent, since that is the object that drives. It is
  // added here so that there is one to see switched off.
  world().build([&] { agent = &e->object().parent()->add<engine::NavMeshAgent>(); });
  // Raised by hand, so that finding it still up after three frames says something about the kill.
  EnemyShooting::enemyTeritory = true;
  e->killEnemy();
  Frames(3);
  EXPECT_TRUE(e->shader);
  EXPECT_FALSE(agent->enabled()) << "the enemy stops driving";
  EXPECT_EQ(Complete::EnemyCount, standing - 1);
  EXPECT_FALSE(e->object().get<EnemyShooting>()->enabled());
  EXPECT_TRUE(AnyColliderOn(*e));
  EXPECT_TRUE(e->display->enabled());
  EXPECT_TRUE(EnemyShooting::enemyTeritory.get());

  // The enemy is already counted as killed. Reaching zero health now must finish the body without
  // taking a second unit off EnemyCount.
  e->e1health = 0;
  Frames(1);
  EXPECT_FALSE(AnyColliderOn(*e));
  EXPECT_FALSE(e->display->enabled());
  EXPECT_FALSE(EnemyShooting::enemyTeritory.get());
  EXPECT_EQ(Complete::EnemyCount, standing - 1);
}

// Both times are measured from the frame that noticed the death, and the change belongs to the
// first frame at or after them. At 3 frames per second the skull still shows at 1.333 s and is
// gone at 1.667 s, and the enemy goes at 5.667 s. At 50 the limits fall exactly on frames 70 and
// 270.
TEST_F(EnemyHealthTest, TheSkullGoesAt1_4AndTheEnemyAt5_4WhateverTheFrameRate) {
  for (double fps : {60.0, 50.0, 7.0, 3.0}) {
    SCOPED_TRACE("fps " + std::to_string(fps));
    const double frame = 1.0 / fps;
    GameManager& gm = Start(4, frame);
    Ref<E1health> e = Enemy(gm, 0);
    // Root and skull are held by Refs of their own, because e goes with the enemy and could not
    // lead to them afterwards. A Ref tests false once its object is removed.
    Ref<Object> root(e->object().parent());
    Ref<Object> skull = e->skullEnemy;
    const size_t targets = Group(gm).child_count();
    e->e1health = 0;
    world().step(frame);
    const double killed_at = world().time();
    ASSERT_TRUE(skull->active_self());
    // The small tolerance absorbs the rounding of many added frame times. Without it, a frame
    // meant to land exactly on 5.4 s could count as still before it.
    while (world().time() < killed_at + 5.4 - 1e-6) {
      const double since = world().time() - killed_at;
      ASSERT_TRUE(root) << "gone early, " << since << " s after the kill";
      // Checked on every frame up to the removal, so a skull that goes early, late or comes back
      // is caught at its exact time.
      EXPECT_EQ(skull->active_self(), since < 1.4 - 1e-6) << since << " s after the kill";
      world().step(frame);
    }
    EXPECT_FALSE(root) << "still there " << world().time() - killed_at << " s after the kill";
    EXPECT_FALSE(skull);
    EXPECT_EQ(Group(gm).child_count(), targets - 1);
    Frames(3);  // nothing of it runs on
  }
}

// The pause hides the enemies; a dying one that shows again on resume finishes its dying
// effect on the game clock, which stood still meanwhile.
TEST_F(EnemyHealthTest, APauseWhileAnEnemyDiesOnlyHoldsItsDyingEffect) {
  // The three moments fall in different stretches of the effect: with the skull showing, after the
  // skull has gone, and a tenth of a second before the removal at 5.4 s.
  for (double paused_at : {0.5, 2.0, 5.3}) {
    SCOPED_TRACE("paused " + std::to_string(paused_at) + " s after the kill");
    GameManager& gm = Start(4);
    Ref<E1health> e = Enemy(gm, 0);
    Ref<Object> root(e->object().parent());
    Ref<Object> skull = e->skullEnemy;
    const size_t targets = Group(gm).child_count();
    e->e1health = 0;
    world().step(kFrame);
    const double killed_at = world().time();
    while (world().time() < killed_at + paused_at) world().step(kFrame);
    gm.AllGPFunctions("pause");
    // The 180 frames run while the game clock stands still, so killed_at remains a valid base for
    // the times measured after the resume.
    Frames(180);
    ASSERT_TRUE(root) << "removed while paused";
    gm.AllGPFunctions("resume");
    double skull_shown = 0;  // game seconds after the kill
    // The 6 s limit ends the loop even if the wreck never goes, so that case fails on the checks
    // below and does not hang.
    while (root && world().time() < killed_at + 6.0) {
      // Keeps the last time the skull was seen. If the pause came after it had gone, this stays 0
      // and the check on 1.4 s holds, unless the resume shows the skull again.
      if (skull && skull->active_self()) skull_shown = world().time() - killed_at;
      world().step(kFrame);
    }
    EXPECT_FALSE(root) << "the wreck stays";
    // The loop leaves right after the step that removed the root, so the clock can be at most
    // about one frame past 5.4 s.
    EXPECT_NEAR(world().time() - killed_at, 5.4, kFrame + 1e-6) << "gone when its dying effect ends";
    EXPECT_LT(skull_shown, 1.4 - 1e-6) << "the skull goes at 1.4 s";
    EXPECT_EQ(Group(gm).child_count(), targets - 1);
  }
}

// The flag is raised twice, and after each raise one dying frame passes. The second round proves
// that the clearing repeats during the effect and does not happen just at the death.
TEST_F(EnemyHealthTest, TheTerritoryFlagFallsWithEachDyingFrameExceptOnMissions8And9) {
  struct Case {
    int mission;
    bool keeps;
  };
  for (const Case& c : {Case{8, true}, Case{9, true}, Case{4, false}, Case{11, false}}) {
    SCOPED_TRACE("mission " + std::to_string(c.mission));
    GameManager& gm = Start(c.mission);
    RevealPracticeTargets(gm);
    Ref<E1health> e = Enemy(gm, 0);
    EnemyShooting::enemyTeritory = true;
    e->e1health = 0;
    Frames(1);
    EXPECT_EQ(EnemyShooting::enemyTeritory.get(), c.keeps);
    EnemyShooting::enemyTeritory = true;
    Frames(1);
    EXPECT_EQ(EnemyShooting::enemyTeritory.get(), c.keeps);
  }
}

TEST_F(EnemyHealthTest, TheDyingPartsScrollAndFadeTogether) {
  constexpr double kFrame50 = 0.02;
  GameManager& gm = Start(4, kFrame50);
  Ref<E1health> e = Enemy(gm, 0);
  // The expected sums below are for four parts, so a different body must stop the test here.
  ASSERT_EQ(e->object().child_count(), 4u);
  // An own shared pointer keeps the material readable after the enemy is gone.
  std::shared_ptr<engine::Material> dying = e->dyingMat;
  e->e1health = 0;
  world().step(kFrame50);
  // Taken after the first dying frame, so the differences below cover exactly one further frame.
  const engine::Vec2 first = e->Offset;
  world().step(kFrame50);
  EXPECT_NEAR(e->Offset.x - first.x, 0.f, 1e-6);
  EXPECT_NEAR(e->Offset.y - first.y, 0.048f, 1e-5);
  // Each part takes the running offset at its turn, so the last one holds the latest.
  float previous = first.y;
  // The parts share the shader but hold their own offsets. Starting from first.y, they are
  // expected at +0.012, +0.024, +0.036 and +0.048, in child order.
  for (Object* part : e->object().children()) {
    const engine::Material& m = *part->get<engine::Renderer>()->material();
    EXPECT_EQ(m.shader, dying->shader) << part->name();
    EXPECT_NEAR(m.main_texture_offset.y - previous, 0.012f, 1e-5) << part->name();
    previous = m.main_texture_offset.y;
  }
  EXPECT_EQ(e->object().children().back()->get<engine::Renderer>()->material()->main_texture_offset,
            e->Offset);
  // One fade step so far (it waits a frame): four parts at 50 frames per second.
  EXPECT_NEAR(dying->color.a, 1.f - 4 * 0.02f / 6, 1e-5);
  // The fade touches alpha alone. One step of four parts takes 4 * 0.02 / 6, about 0.0133, and
  // leaves about 0.9867.
  EXPECT_EQ(dying->color.r, 1.f);

  // The end of the effect leaves the shared tint opaque for the next enemy.
  RunUntil(world().time() + 6);
  EXPECT_FALSE(e);
  // All enemies use this one material, so a leftover low alpha would make the next dying enemy
  // start half faded.
  EXPECT_EQ(dying->color.a, 1.f);
}

// Mission 1 has two targets, which makes the first kill the counterexample: it must lower the
// count without unlocking anything.
TEST_F(EnemyHealthTest, TheLastKillWinsTheMission) {
  GameManager& gm = Start(1);
  const int lock_before = prefs().get_int("LockOpened");
  ASSERT_EQ(Complete::EnemyCount, 2);
  Ref<E1health> first = Enemy(gm, 0);
  Ref<E1health> second = Enemy(gm, 1);
  first->e1health = -10;
  Frames(2);
  EXPECT_EQ(Complete::EnemyCount, 1);
  EXPECT_EQ(prefs().get_int("LockOpened"), lock_before);
  second->e1health = 0;
  Frames(2);
  EXPECT_EQ(Complete::EnemyCount, 0);
  EXPECT_EQ(gm.remainingtargetamount, 2);
  // Winning mission 1 raises the unlocked level to 2.
  EXPECT_EQ(prefs().get_int("LockOpened"), 2);
  EXPECT_FALSE(gm.vicCam) << "the victory presentation started";
}

// Follows three enemies whose deaths overlap. The step opens when exactly one enemy is left, and
// it is run by the dying enemies' own frames, with iskilled marking those that have done so.
TEST_F(EnemyHealthTest, Mission2OpensItsThirdGuidedStepOnceForEachEnemyDyingWhenOneIsLeft) {
  GameManager& gm = Start(2);
  RevealPracticeTargets(gm);
  Object* step = LevelsFunctions::Instance()->levelFunc[3].get();
  ASSERT_NE(step, nullptr);
  Object* hint = step->get<LevelStarterArg>()->activator.front().get();
  ASSERT_NE(hint, nullptr);
  ASSERT_EQ(Complete::EnemyCount, 3);
  EXPECT_FALSE(gm.DonotGeneratePowers);
  Ref<E1health> a = Enemy(gm, 0);
  Ref<E1health> b = Enemy(gm, 1);
  Ref<E1health> c = Enemy(gm, 2);
  a->e1health = 0;
  Frames(2);
  EXPECT_FALSE(step->active_self());
  // iskilled does not mean dead: a is dying here, but two enemies are left, so it has not run the
  // step yet.
  EXPECT_FALSE(a->iskilled);
  // b's kill leaves one: b opens the step, and a, still dying, runs it too, once each.
  b->e1health = 0;
  Frames(1);
  EXPECT_TRUE(step->active_self());
  EXPECT_TRUE(b->iskilled);
  Frames(1);
  EXPECT_TRUE(a->iskilled);
  // The step's hint pops in half a second later.
  EXPECT_FALSE(hint->active_self());
  RunUntil(world().time() + 0.55);
  EXPECT_TRUE(hint->active_self());
  // Later frames of the dying enemies do not open it again.
  step->set_active(false);
  Frames(10);
  EXPECT_FALSE(step->active_self());
  c->e1health = 0;
  Frames(2);
  EXPECT_FALSE(step->active_self());
}

// A death empties both of the gun's references. The drop point moves in the same frame, but on
// mission 2 it must stay exactly where it was.
TEST_F(EnemyHealthTest, DeathUnloadsTheGunAndMovesTheDropPointToTheEnemyExceptOnMission2) {
  struct Case {
    int mission;
    bool drop_requested;
  };
  for (const Case& c : {Case{4, true}, Case{2, false}}) {
    SCOPED_TRACE("mission " + std::to_string(c.mission));
    GameManager& gm = Start(c.mission);
    RevealPracticeTargets(gm);
    Ref<E1health> e = Enemy(gm, 0);
    EnemyShooting& gun = *e->object().get<EnemyShooting>();
    // Both references must be set beforehand, or finding them empty after the death would prove
    // nothing.
    ASSERT_TRUE(gun.projectile && gun.Bullet_Fire_Pos);
    Object* drop = PowerGenerator::Enemy_Targets.get().get();
    ASSERT_NE(drop, nullptr) << "the generator's drop point";
    const engine::Vec3 drop_before = drop->position();
    e->e1health = 0;
    Frames(1);
    EXPECT_FALSE(gun.projectile);
    EXPECT_FALSE(gun.Bullet_Fire_Pos);
    EXPECT_EQ(drop->position() == e->object().position(), c.drop_requested);
    if (!c.drop_requested) {
      EXPECT_EQ(drop->position(), drop_before);
    }
  }
}

TEST_F(EnemyHealthTest, ADeadEnemyDropsASupplyWhenTheRollSaysSo) {
  struct Case {
    int mission;
    size_t drops;
  };
  // Mission 2 asks for no drop; mission 8 asks and its rules give none.
  for (const Case& c : {Case{4, 1}, Case{2, 0}, Case{8, 0}}) {
    SCOPED_TRACE("mission " + std::to_string(c.mission));
    GameManager& gm = Start(c.mission);
    auto generators = world().find_all<PowerGenerator>(true);
    ASSERT_EQ(generators.size(), 1u);
    PowerGenerator& gen = *generators.front();
    // A supply handed out leaves its idle pool, so the shrinkage of the two pools together is the
    // number of drops, whichever pool it came from.
    const size_t idle = gen.allPower1.size() + gen.allPower2.size();
    Ref<E1health> e = Enemy(gm, 0);
    // Read before the kill, as the place from which the drop's height is measured.
    const engine::Vec3 at = e->object().position();
    e->e1health = 0;
    Frames(1);
    EXPECT_EQ(idle - (gen.allPower1.size() + gen.allPower2.size()), c.drops);
    if (c.drops == 0) continue;
    Object* item = gen.tempPower.get();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->active_in_hierarchy());
    // On the ground 2 above the wreck, or in a smoke box high above it.
    if (gen.randConParashute == 1) EXPECT_NEAR(item->parent()->position().y, at.y + 100.f, 1.f);
    else EXPECT_NEAR(engine::distance(item->position(), at + engine::Vec3{0.f, 2.f, 0.f}), 0.f, 1e-3f);
  }
}

TEST_F(EnemyHealthTest, ADeadEnemyStopsChasingAndItsTreadsStopScrolling) {
  GameManager& gm = Start(8);
  Ref<E1health> e = Enemy(gm, 0);
  Object& root = *e->object().parent();
  // Two different components sit on the root: the game's own chasing script and the engine's agent
  // that does the moving. Both must be off, or the wreck could be sent on again.
  auto* chase = root.get<navmeshagent>();
  auto* agent = root.get<engine::NavMeshAgent>();
  ASSERT_TRUE(chase && agent);
  std::vector<movingTankChain*> treads;
  // The treads are the second and third parts of the body, and each carries its own scrolling
  // script.
  for (size_t part : {size_t{1}, size_t{2}}) {
    treads.push_back(e->object().child(part)->get<movingTankChain>());
    ASSERT_NE(treads.back(), nullptr);
  }
  // Gets the enemy moving first; a tank that had never started would pass the standstill check
  // below for the wrong reason.
  Frames(30);
  EXPECT_GT(agent->velocity().length(), 0.f) << "it was on its way";
  e->e1health = 0;
  Frames(1);
  EXPECT_FALSE(chase->enabled());
  EXPECT_FALSE(agent->enabled());
  for (auto* tread : treads) EXPECT_FALSE(tread->enabled());
  const engine::Vec3 stopped = root.position();
  Frames(30);
  // Compared exactly, so even a slight drift over the 30 frames fails.
  EXPECT_EQ(root.position(), stopped);
}

}  // namespace
