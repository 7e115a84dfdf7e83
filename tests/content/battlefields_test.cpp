// Each mission's battlefield as the scene lays it out: as many targets as its counter
// shows, the lists its rules reach into, enemies standing on the ground and on the
// navigation mesh, a start on open ground, every zone within reach of the start by the
// navigation mesh, and convoy waypoints on the road.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "content/MissionLayout.h"
#include "enemies/ActivateEnemiesInConveyMode.h"
#include "enemies/ConveyCompleteLevel.h"
#include "enemies/ConveyControl.h"
#include "enemies/EnemyShooting.h"
#include "enemies/LevelStarter.h"
#include "enemies/WayPoints.h"
#include "mission/Complete.h"
#include "mission/MissionLists.h"
#include "mission/mission_fixture.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"

namespace {

using engine::Object;
using engine::Vec3;

// Targets the objective needs: the counter's total, mission 12's nine that its countdown
// weighs, and none fixed for mission 1, which is won by reaching a zone.
std::optional<size_t> TargetsNeeded(const GameManager& gm, int mission) {
  if (mission == 1) return std::nullopt;
  if (mission == 12) return 9;
  const size_t at = mission == 8 ? 1 : static_cast<size_t>(mission - 2);
  return static_cast<size_t>(gm.totaltargetamount.at(at));
}

bool Within(const Object& o, const Object& root) {
  for (const Object* at = &o; at; at = at->parent())
    if (at == &root) return true;
  return false;
}

// The height of the level's terrain collider under a point.
float Ground(const Object& level, float x, float z) {
  const Object& terrain = *level.find("Terrain");
  const auto& field = *terrain.get<engine::Collider>()->height_field();
  return terrain.position().y + field.height_at(x - terrain.position().x, z - terrain.position().z);
}

class BattlefieldTest : public MissionSceneTest, public ::testing::WithParamInterface<int> {
 protected:
  // Where a path over the navigation mesh from `from` towards `to` ends.
  std::optional<Vec3> PathEnd(Vec3 from, Vec3 to) {
    std::vector<Vec3> corners;
    if (!world().system<engine::NavigationSystem>().find_path(from, to, corners) || corners.empty())
      return std::nullopt;
    return corners.back();
  }

  void ExpectReachable(Vec3 from, const Object& zone, const std::string& what) {
    const auto* volume = zone.get<engine::Collider>();
    ASSERT_NE(volume, nullptr) << what;
    const std::optional<Vec3> end = PathEnd(from, zone.position());
    ASSERT_TRUE(end) << what << " has no path from the start";
    // The path ends inside the zone's footprint.
    const Vec3 local = zone.inverse_transform_point(*end) - volume->center();
    EXPECT_LE(std::abs(local.x), volume->size().x * 0.5f + 0.5f) << what;
    EXPECT_LE(std::abs(local.z), volume->size().z * 0.5f + 0.5f) << what;
  }
};

TEST_P(BattlefieldTest, TheSceneHasWhatItsMissionNeeds) {
  const int m = GetParam();
  GameManager& gm = Load(m);
  RunUntil(gm.loadingTime + 0.5);
  const MissionLayout& layout = MissionLayoutFor(m);
  const Object& level = *gm.levels.at(static_cast<size_t>(m));
  const Object& group = *gm.Enemies.at(static_cast<size_t>(m - 1));
  const Complete& objective = *group.get<Complete>();
  ASSERT_TRUE(level.active_in_hierarchy());
  auto& nav = world().system<engine::NavigationSystem>();
  auto& physics = world().system<engine::PhysicsSystem>();
  ASSERT_TRUE(nav.has_mesh());

  // As many targets as the objective counts.
  EXPECT_EQ(group.child_count(), layout.enemies.size());
  if (const auto needed = TargetsNeeded(gm, m)) {
    EXPECT_EQ(group.child_count(), *needed);
  }

  // The lists the mission's rules reach into.
  ASSERT_TRUE(gm.levelpos.at(static_cast<size_t>(m - 1)));
  if (m == 7) {
    EXPECT_EQ(objective.insideCastleEnemy.size(), 2u) << "they come out when four are left";
    ASSERT_GT(objective.flagPirated.size(), static_cast<size_t>(CastleFlag::Lowering));
    EXPECT_TRUE(objective.flagvictory);
    EXPECT_TRUE(objective.CameraForFlagAnimation);
    EXPECT_NE(level.find("Castle/Keep"), nullptr);
  }
  if (m == 9 || m == 12) {
    EXPECT_FALSE(objective.EnemyIndex.empty());
    const auto* base = group.get<engine::Collider>();
    ASSERT_NE(base, nullptr) << "rolling into the base starts the waves";
    EXPECT_TRUE(base->is_trigger());
  }
  if (m == 10) {
    ASSERT_TRUE(gm.CompletionBox);
    const auto* finish = gm.CompletionBox->get<LevelStarter>();
    ASSERT_NE(finish, nullptr);
    EXPECT_TRUE(finish->islast) << "reaching it wins";
  }
  if (m == 6 || m == 9) {
    EXPECT_NE(level.find("Convoy"), nullptr);
  }

  // Every enemy stands on the ground, where the navigation mesh reaches it.
  for (const Object* root : group.children()) {
    SCOPED_TRACE(root->name());
    const Vec3 at = root->position();
    // A chaser's agent holds it on the navigation mesh, which lies a hand over the ground.
    EXPECT_NEAR(at.y, Ground(level, at.x, at.z), root->get<engine::NavMeshAgent>() ? 0.4f : 0.05f);
    Vec3 on_mesh;
    ASSERT_TRUE(nav.sample_position(at, 8.f, on_mesh));
    EXPECT_LT(std::abs(on_mesh.y - at.y), 1.5f);
  }

  // The start is on the ground and clear of obstacles and enemies.
  const Vec3 start = gm.levelpos[static_cast<size_t>(m - 1)]->position();
  EXPECT_NEAR(start.y, Ground(level, start.x, start.z), 1.f);
  for (engine::Collider* c : physics.overlap_sphere(start + Vec3{0.f, 2.f, 0.f}, 8.f)) {
    const Object& o = c->object();
    if (Within(o, *gm.Hvy_Tank) || &o == level.find("Terrain")) continue;
    EXPECT_FALSE(o.compare_tag("OB") || o.compare_tag("E1")) << o.path() << " at the start";
  }
  Vec3 start_on_mesh;
  ASSERT_TRUE(nav.sample_position(start, 4.f, start_on_mesh));

  // Every zone is reachable from the start over the navigation mesh.
  size_t zones = 0;
  std::vector<LevelStarter*> starters;
  level.get_all_in_children<LevelStarter>(starters, true);
  for (const LevelStarter* zone : starters)
    if (zone->colliderTag == "Player") {
      ExpectReachable(start_on_mesh, zone->object(), zone->object().path());
      ++zones;
    }
  // The tutorial's zones, known by their tags.
  const auto lesson_zones = [&](const auto& self, const Object& o) -> void {
    for (const char* tag : {"check1", "check2", "check3", "check4"})
      if (o.compare_tag(tag)) {
        ExpectReachable(start_on_mesh, o, o.path());
        ++zones;
      }
    for (const Object* c : o.children()) self(self, *c);
  };
  lesson_zones(lesson_zones, level);
  std::vector<ActivateEnemiesInConveyMode*> ambushes;
  level.get_all_in_children<ActivateEnemiesInConveyMode>(ambushes, true);
  for (const auto* ambush : ambushes)
    ExpectReachable(start_on_mesh, ambush->object(), ambush->object().path());
  std::vector<ConveyCompleteLevel*> destinations;
  level.get_all_in_children<ConveyCompleteLevel>(destinations, true);
  for (const auto* d : destinations) ExpectReachable(start_on_mesh, d->object(), d->object().path());
  EXPECT_EQ(zones + ambushes.size() + destinations.size() > 0,
            !layout.zones.empty() || layout.convoy || layout.completion_zone || layout.lesson);

  // The convoy's waypoints lie on the road, and so does the column at its start.
  std::vector<WayPoints*> drivers;
  level.get_all_in_children<WayPoints>(drivers, true);
  EXPECT_EQ(drivers.empty(), !layout.convoy);
  for (const WayPoints* driver : drivers) {
    for (const auto& point : driver->waypoints)
      EXPECT_NEAR(point->position().y, Ground(level, point->position().x, point->position().z), 0.3f)
          << point->path();
    const Vec3 truck = driver->object().position();
    EXPECT_NEAR(truck.y, Ground(level, truck.x, truck.z), 0.5f) << driver->object().path();
  }
}

// Escorted all the way, the convoy drives its road to the destination and the first truck
// in wins. The tank rides beside the lead truck, put there by hand, and the enemies that
// the ambushes wake hold their fire, so that only the route and its ending are on trial.
TEST_F(MissionSceneTest, EachConvoyReachesItsDestinationAndWins) {
  for (int m : {6, 9}) {
    SCOPED_TRACE("mission " + std::to_string(m));
    SetUp();
    GameManager& gm = Load(m);
    RunUntil(gm.loadingTime + 0.5);
    ConveyControl* escort = ConveyControl::Instance();
    ASSERT_NE(escort, nullptr);
    Object& lead = *escort->leadVehicle;
    Object& tank = *gm.Hvy_Tank;
    const double give_up = world().time() + 300;
    while (gm.vicCam && world().time() < give_up) {
      for (EnemyShooting* gun : world().find_all<EnemyShooting>()) gun->Unload();
      const Vec3 side = lead.transform_point({-14.f, 0.f, 0.f});
      const Object& level = *gm.levels[static_cast<size_t>(m)];
      tank.set_position({side.x, Ground(level, side.x, side.z) + 0.3f, side.z});
      tank.set_rotation(lead.rotation());
      Frames(1);
    }
    EXPECT_FALSE(gm.vicCam) << "won";
    EXPECT_EQ(prefs().get_int("LockOpened"), m + 1);
    EXPECT_FALSE(Active(escort->WarningTxt)) << "never out of range";
  }
}

INSTANTIATE_TEST_SUITE_P(Missions, BattlefieldTest, ::testing::Range(1, kMissionCount + 1),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "Mission" + std::to_string(p.param);
                         });

}  // namespace
