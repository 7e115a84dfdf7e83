// The battle as authored in the mission scene: every enemy body of every mission carries
// a loaded gun and a range the tank can drive into and out of, gunships hang over some
// missions, the airstrike has its missiles and its button, and the tank, the walls, the
// aim and the guided steps are what the battle needs. The last tests drive into a wall
// and look at an enemy through the player's own view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/MissionTerrain.h"
#include "enemies/AircraftGunShooting.h"
#include "enemies/E1health.h"
#include "enemies/EbulletExplusion.h"
#include "enemies/EnemyShooting.h"
#include "enemies/LevelStarterArg.h"
#include "enemies/MissileAttack.h"
#include "mission/Complete.h"
#include "mission/LevelsFunctions.h"
#include "mission/MissionLists.h"
#include "mission/cameraFailRotation.h"
#include "mission/mission_fixture.h"
#include "platform/engine.h"
#include "tank/HVY_TankGunController.h"
#include "tank/HVY_UIDashboard.h"
#include "tank/HighlightEnemy.h"

namespace {

using engine::Collider;
using engine::Object;
using engine::Ref;
using engine::Vec3;

const Collider* Range(const Object& o) {
  for (const auto& c : o.components())
    if (const auto* col = dynamic_cast<const Collider*>(c.get()); col && col->is_trigger()) return col;
  return nullptr;
}

// A loaded gun: a fire point and smoke of its own, and a shell template that is an enemy
// shell flying through a volume of its own.
template <class Gun>
void ExpectLoaded(const Gun& gun) {
  ASSERT_TRUE(gun.Bullet_Fire_Pos);
  ASSERT_TRUE(gun.smoke);
  EXPECT_FALSE(gun.smoke->active_self());
  ASSERT_TRUE(gun.projectile);
  const Object& shell = *gun.projectile;
  EXPECT_NE(shell.get<EbulletExplusion>(), nullptr);
  EXPECT_NE(shell.get<engine::RigidBody>(), nullptr);
  ASSERT_NE(Range(shell), nullptr);
  EXPECT_TRUE(shell.get<EbulletExplusion>()->explosioneffect);
}

class BattleSceneTest : public MissionSceneTest {
 protected:
  // A point of a mission's ground, where the tank's base rests.
  static Vec3 Ground(int mission, float x, float z) {
    return {x, MissionTerrain::For(mission).height_at(x, z) + 0.3f, z};
  }
};

TEST_F(BattleSceneTest, EveryEnemyOfEveryMissionHasALoadedGunAndARangeTheTankCanEnterAndLeave) {
  GameManager& gm = Load(1);
  int groups = 0;
  for (int m = 1; m <= 15; ++m) {
    SCOPED_TRACE("mission " + std::to_string(m));
    Object* level = gm.levels[static_cast<size_t>(m)].get();
    const Complete* group = level->get_in_children<Complete>(true);
    ASSERT_NE(group, nullptr);
    ++groups;
    const Object* start = gm.levelpos[static_cast<size_t>(m - 1)].get();
    const Collider* ground = level->find("Terrain")->get<Collider>();
    ASSERT_NE(ground, nullptr);
    ASSERT_TRUE(ground->height_field());
    const Vec3 lo = level->find("Terrain")->position();
    const Vec3 hi = lo + ground->height_field()->extent();
    const auto on_ground = [&](Vec3 p) { return p.x > lo.x && p.x < hi.x && p.z > lo.z && p.z < hi.z; };
    for (const Object* root : group->object().children()) {
      SCOPED_TRACE(root->name());
      ASSERT_NE(root->get<engine::Outline>(), nullptr) << "the aim outlines the enemy's root";
      const Object& body = *root->child(0);
      const auto* gun = body.get<EnemyShooting>();
      ASSERT_NE(gun, nullptr);
      ExpectLoaded(*gun);
      const Collider* range = Range(body);
      ASSERT_NE(range, nullptr);
      EXPECT_EQ(range->shape(), engine::ShapeKind::sphere);
      // The tank starts outside it, and the ground reaches past it on the way from the
      // start, so the tank can drive in and back out.
      EXPECT_GT(engine::distance(start->position(), body.position()), range->radius());
      EXPECT_TRUE(on_ground(body.position()));
      Vec3 back = start->position() - body.position();
      back.y = 0.f;
      EXPECT_TRUE(on_ground(body.position() + back.normalized() * (range->radius() + 10.f)));
      EXPECT_GT(range->radius(), 30.f) << "a range worth fighting at";
    }
  }
  EXPECT_EQ(groups, 15);

  const std::vector<AircraftGunShooting*> gunships = world().find_all<AircraftGunShooting>(true);
  ASSERT_FALSE(gunships.empty());
  for (const AircraftGunShooting* plane : gunships) {
    SCOPED_TRACE(plane->object().path());
    ExpectLoaded(*plane);
    EXPECT_NE(Range(plane->object()), nullptr);
    EXPECT_NE(plane->object().get<engine::AudioSource>(), nullptr) << "its own gun sound";
    bool listed = false;
    for (const auto& set : gm.Enemies) listed = listed || set.get() == &plane->object();
    EXPECT_TRUE(listed) << "switched off with the enemies";
  }
}

TEST_F(BattleSceneTest, TheAirstrikeTheTankTheWallsAndTheGuidedStepsAreInPlace) {
  GameManager& gm = Load(4);
  Frames(1);
  const MissileAttack* launcher = world().find<MissileAttack>();
  ASSERT_NE(launcher, nullptr);
  EXPECT_GE(launcher->allMissiles.size(), 2u) << "two quick airstrikes";
  for (const auto& missile : launcher->allMissiles) {
    EXPECT_NE(missile->get<Misile_explosion>(), nullptr);
    EXPECT_NE(Range(*missile), nullptr);
  }
  const engine::Button* button =
      world().find_path("Canvas/Controls/AirstrikeControl/AirstrikeButton")->get<engine::Button>();
  EXPECT_EQ(button->handler, "MissileAttack.fire");

  const Object& tank = *gm.Hvy_Tank;
  EXPECT_TRUE(tank.find("Hull")->compare_tag("Player"));
  EXPECT_NE(tank.find("Hull")->get<Collider>(), nullptr);
  EXPECT_EQ(world().find_with_tag("Ptank"), tank.find("GunTarget"));
  EXPECT_NE(tank.find("GunTarget")->get<Collider>(), nullptr);
  ASSERT_TRUE(gm.failCamera);
  EXPECT_FALSE(gm.failCamera->active_self());
  EXPECT_NE(gm.failCamera->get<engine::Camera>(), nullptr);
  EXPECT_EQ(gm.failCamera->get<cameraFailRotation>()->target.get(), &tank);
  ASSERT_NE(gm.fireOnTank->child(0), nullptr);
  EXPECT_NE(tank.find("Turret/Barrel/BarrelOut")->get<RayCastoutline>(), nullptr);
  const auto* dashboard = world().find<HVY_UIDashboard>();
  ASSERT_NE(dashboard, nullptr);
  EXPECT_EQ(dashboard->gunController.get(), tank.get<HVY_TankGunController>()) << "bound as the tank spawned";

  for (int m = 1; m <= 15; ++m) {
    const Object& terrain = *gm.levels[static_cast<size_t>(m)]->find("Terrain");
    EXPECT_TRUE(terrain.compare_tag("OB")) << m;
    int walls = 0;
    for (const Object* wall : terrain.children())
      if (wall->get<BoundaryHighlighting>()) {
        ++walls;
        EXPECT_TRUE(wall->compare_tag("OB"));
        EXPECT_FALSE(wall->get<engine::Renderer>()->enabled());
      }
    EXPECT_EQ(walls, 4) << m;
  }

  const LevelsFunctions& steps = *LevelsFunctions::Instance();
  ASSERT_EQ(steps.levelFunc.size(), static_cast<size_t>(GuidedStep::Count));
  for (const auto& step : steps.levelFunc) {
    const auto* starter = step->get<LevelStarterArg>();
    ASSERT_NE(starter, nullptr) << step->name();
    EXPECT_FALSE(starter->activator.empty()) << step->name() << " brings its hint";
  }
}

TEST_F(BattleSceneTest, AWallShowsWhileTheTankTouchesIt) {
  GameManager& gm = Load(4);
  RunUntil(world().time() + gm.loadingTime + 0.5);
  Object& wall = *gm.levels[4]->find("Terrain/BoundaryNorth");
  const float face = wall.position().z - wall.get<Collider>()->size().z * 0.5f;
  Object& tank = *gm.Hvy_Tank;
  tank.set_position(Ground(4, wall.position().x, face - 3.4f));
  tank.set_rotation({});
  Frames(5);
  EXPECT_TRUE(wall.get<engine::Renderer>()->enabled());
  tank.set_position(Ground(4, wall.position().x, face - 30.f));
  Frames(5);
  EXPECT_FALSE(wall.get<engine::Renderer>()->enabled());
}

TEST_F(BattleSceneTest, TheViewOutlinesTheEnemyAheadAndLetsGoWhenItLooksAtTheGround) {
  GameManager& gm = Load(4);
  RunUntil(world().time() + gm.loadingTime + 0.5);
  Object& target = *gm.Enemies[3]->child(0);
  Object& tank = *gm.Hvy_Tank;
  tank.set_position(Ground(4, target.position().x, target.position().z - 40.f));
  tank.set_rotation({});
  Frames(3);
  EXPECT_TRUE(target.get<engine::Outline>()->enabled());
  EXPECT_TRUE(MissileAttack::highlighted.get());
  EXPECT_EQ(MissileAttack::Enemy_Targets.get().get(), target.child(0));
  // Turned away, the view meets the ground: the outline goes and the target is cleared.
  tank.set_rotation(engine::Quat::euler(0.f, 180.f, 0.f));
  Frames(3);
  EXPECT_FALSE(target.get<engine::Outline>()->enabled());
  EXPECT_FALSE(MissileAttack::highlighted.get());
  EXPECT_FALSE(MissileAttack::Enemy_Targets.get());
}

TEST_F(BattleSceneTest, AGunshipsShellsComeDownOnTheTankUnderIt) {
  GameManager& gm = Load(5);
  RunUntil(world().time() + gm.loadingTime + 0.5);
  // The ground guns fall silent, so that every hit is the gunship's.
  for (EnemyShooting* gun : world().find_all<EnemyShooting>()) {
    gun->Unload();
    gun->set_enabled(false);
  }
  const AircraftGunShooting& plane = *world().find<AircraftGunShooting>();
  Object& tank = *gm.Hvy_Tank;
  const Vec3 below = plane.object().position();
  tank.set_position(Ground(5, below.x + 20.f, below.z - 20.f));
  tank.set_rotation({});
  const double placed = world().time();
  RunUntil(placed + 3.6);
  EXPECT_EQ(Plays("aircraftgun"), 1);
  EXPECT_NEAR(gm.Player_health->fill_amount(), 1.f - 0.168f, 1e-5f);
}

}  // namespace
