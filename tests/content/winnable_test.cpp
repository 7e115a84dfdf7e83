// Every target of a mission falls to tank 1 at level 0 fighting from outside the guns'
// reach: the tank is put at a spot on the navigation mesh from which one target is in
// sight and no gun reaches it, laid on that target and fired as it loads, until the
// mission is won; targets woken by a zone are woken by rolling into it. No enemy shell
// ever lands, which is what careful play comes to on these battlefields. The tank is put
// in place by hand: the paths there are the battlefield test's concern.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "content/MissionTerrain.h"
#include "enemies/AircraftGunShooting.h"
#include "enemies/E1health.h"
#include "enemies/EnemyShooting.h"
#include "enemies/LevelStarter.h"
#include "enemies/navmeshagent.h"
#include "mission/Complete.h"
#include "mission/mission_fixture.h"
#include "platform/engine.h"
#include "tank/HVY_TankGunController.h"

namespace {

using engine::Object;
using engine::Vec3;

constexpr float kMuzzleHeight = 2.4f;  // over the tank's base
constexpr float kAimHeight = 1.3f;     // over the target's base: the middle of its hull
constexpr float kShellSpeed = 250.f;   // the tank's shell, metres a second

class Winnable : public MissionSceneTest, public ::testing::WithParamInterface<int> {
 protected:
  static float Range(const Object& body) {
    for (const auto& c : body.components())
      if (auto* col = dynamic_cast<const engine::Collider*>(c.get());
          col && col->is_trigger() && col->shape() == engine::ShapeKind::sphere)
        return col->radius();
    return 0;
  }
  // The living guns of the mission (targets woken or not yet woken alike) and its
  // gunships.
  std::vector<Object*> Guns() {
    std::vector<Object*> out;
    for (Object* root : Group().children())
      if (auto* hp = root->child(0)->get<E1health>(); hp && hp->e1health > 0) out.push_back(root->child(0));
    std::vector<AircraftGunShooting*> gunships;
    GameManager::Instance()
        ->levels[static_cast<size_t>(GetParam())]
        ->get_all_in_children<AircraftGunShooting>(gunships, true);
    for (AircraftGunShooting* g : gunships) out.push_back(&g->object());
    return out;
  }
  // The tank put down at rest: a body carries its speed through a move.
  static void Place(Object& tank, Vec3 at) {
    tank.set_position(at);
    if (auto* body = tank.get<engine::RigidBody>()) {
      body->velocity = {};
      body->angular_velocity = {};
    }
  }
  Object& Group() { return *GameManager::Instance()->Enemies[static_cast<size_t>(GetParam() - 1)]; }

  // The body of the standing target to fight next, among those out on the field: first
  // whatever comes for the tank, then whatever can be fought from out of every gun's
  // reach, the nearest first.
  Object* NextTarget(const MissionTerrain& ground, Vec3 from) {
    Object* best = nullptr;
    int best_rank = -1;
    for (Object* root : Group().children()) {
      Object* body = root->child(0);
      auto* hp = body->get<E1health>();
      if (!root->active_in_hierarchy() || !hp || hp->e1health <= 0) continue;
      const auto* chase = root->get<navmeshagent>();
      const bool coming = chase && chase->running() && EnemyShooting::enemyTeritory.get();
      const int rank = (coming ? 2 : 0) + (Spot(ground, *body).has_value() ? 1 : 0);
      const bool nearer =
          !best || engine::distance(body->position(), from) < engine::distance(best->position(), from);
      if (rank > best_rank || (rank == best_rank && nearer)) {
        best = body;
        best_rank = rank;
      }
    }
    return best;
  }

  // A zone of the level still waiting for the player's tank: a wake zone, or a smoke
  // marker of the tutorial that reveals a practice target.
  Object* NextZone() {
    Object& level = *GameManager::Instance()->levels[static_cast<size_t>(GetParam())];
    std::vector<LevelStarter*> zones;
    level.get_all_in_children<LevelStarter>(zones);
    for (LevelStarter* z : zones)
      if (z->colliderTag == "Player" && !z->islast) return &z->object();
    std::vector<engine::Collider*> volumes;
    level.get_all_in_children<engine::Collider>(volumes);
    for (engine::Collider* v : volumes)
      for (const char* tag : {"check2", "check3", "check4"})
        if (v->is_trigger() && v->object().compare_tag(tag)) return &v->object();
    return nullptr;
  }

  // A spot 80 to 160 metres from the target, out of every gun's reach, with the target in
  // sight from the muzzle's height.
  std::optional<Vec3> Spot(const MissionTerrain& ground, const Object& target) {
    for (const float at : {80.f, 95.f, 110.f, 130.f, 160.f})
      if (auto spot = SpotAt(ground, target, at)) return spot;
    return std::nullopt;
  }
  std::optional<Vec3> SpotAt(const MissionTerrain& ground, const Object& target, float at) {
    const Vec3 t = target.position();
    for (int step = 0; step < 64; ++step) {
      const float a = static_cast<float>(step) * 3.14159265f / 32.f;
      const float x = t.x + at * std::sin(a), z = t.z + at * std::cos(a);
      const Vec3 spot{x, ground.height_at(x, z), z};
      bool safe = true;
      for (Object* gun : Guns()) safe = safe && engine::distance(gun->position(), spot) > Range(*gun) + 4.f;
      Vec3 on_mesh;
      if (!safe || !world().system<engine::NavigationSystem>().sample_position(spot, 3.f, on_mesh)) continue;
      engine::RaycastHit hit;
      const Vec3 eye = spot + Vec3{0.f, 2.4f, 0.f};
      const Vec3 aim = t + Vec3{0.f, 1.2f, 0.f};
      if (!world().system<engine::PhysicsSystem>().raycast(eye, (aim - eye).normalized(), hit)) continue;
      const Object& met = hit.collider->object();
      if (met.parent() == &target) return spot;
    }
    return std::nullopt;
  }
};

TEST_P(Winnable, EveryTargetFallsToTankOneFromOutsideTheGunsReach) {
  const int m = GetParam();
  prefs().set_int("presentTankPlayed", 0);
  GameManager& gm = Load(m, 1);
  RunUntil(gm.loadingTime + 0.5);
  const MissionTerrain& ground = MissionTerrain::For(m);
  Object& tank = *gm.Hvy_Tank;
  const Vec3 start = tank.position() + Vec3{0.f, 0.3f, 0.f};
  auto* fire = world().find_path("Canvas/Controls/FireButton")->get<engine::Button>();
  const double give_up = world().time() + 1200;
  const auto* gun = tank.get<HVY_TankGunController>();
  // The victory's first step opens the next mission.
  const auto won = [&] { return prefs().get_int("LockOpened") > m; };
  while (Complete::EnemyCount > 0 && !won() && world().time() < give_up) {
    Object* target = NextTarget(ground, tank.position());
    if (!target) {
      // Every target in the field is down: roll into the zone that wakes the next ones.
      Object* zone = NextZone();
      // A guided step may show its marker a moment after what calls for it: on mission 2
      // the gun reset that the lesson asks for at its firing point.
      if (!zone)
        if (auto* reset = gm.gunRotationnBtn ? gm.gunRotationnBtn->get<engine::Button>() : nullptr)
          reset->click();
      for (int wait = 0; !zone && wait < 10; ++wait) {
        RunUntil(world().time() + 1.0);
        zone = NextZone();
      }
      ASSERT_NE(zone, nullptr) << Complete::EnemyCount << " left, none out and no zone to wake them";
      // From the start point into the zone: a tank already standing in it, put there to
      // fight, would never enter it.
      Place(tank, start);
      Frames(2);
      const Vec3 at = zone->position();
      Place(tank, {at.x, ground.height_at(at.x, at.z) + 0.3f, at.z});
      RunUntil(world().time() + 2.0);
      continue;
    }
    // Laid on the target as each round is loaded, from a spot out of every gun's reach:
    // the tank faces it with the gun at the elevation that carries the shell onto its
    // hull. A chaser on the move is followed.
    auto* hp = target->get<E1health>();
    const double started = world().time();
    while (hp->e1health > 0 && !won() && world().time() < started + 90) {
      if (!gun->reloading()) {
        const std::optional<Vec3> spot = Spot(ground, *target);
        ASSERT_TRUE(spot) << target->path() << " can only be fought inside a gun's reach";
        const Vec3 muzzle = *spot + Vec3{0.f, kMuzzleHeight, 0.f};
        // Over the hull's middle by as much as the shell drops on its way.
        const float flight = engine::distance(*spot, target->position()) / kShellSpeed;
        const Vec3 aim = target->position() + Vec3{0.f, kAimHeight + 0.5f * 9.81f * flight * flight, 0.f};
        Place(tank, *spot + Vec3{0.f, 0.3f, 0.f});
        tank.set_rotation(engine::Quat::look_rotation(aim - muzzle));
        gun->mainGun->set_local_rotation({});
        gun->barrel->set_local_rotation({});
        fire->click();
      }
      Frames(1);
    }
    if (won()) break;
    ASSERT_LE(hp->e1health, 0.f) << target->path() << " still stands after " << Plays("TankFire") << " shots";
    RunUntil(world().time() + 1.0);
  }
  RunUntil(world().time() + 1.0);
  EXPECT_TRUE(won()) << Complete::EnemyCount << " left at " << world().time();
  EXPECT_EQ(prefs().get_int("LockOpened"), m + 1);
  EXPECT_FLOAT_EQ(gm.Player_health->fill_amount(), 1.f) << "no gun ever reached the tank";
}

// Mission 1 is won at a zone, and the convoy missions by the convoy's arrival (another
// test escorts them there).
INSTANTIATE_TEST_SUITE_P(Missions, Winnable, ::testing::Values(2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 14, 15),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "Mission" + std::to_string(p.param);
                         });

}  // namespace
