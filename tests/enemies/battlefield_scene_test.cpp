// The authored battlefields of the mission scene: chasers that come for the player on the
// missions that start alerted, zones that wake enemies as the player advances, the convoys
// of missions 6 and 9, and supply pools that no mission's kills can empty.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/MissionTerrain.h"
#include "enemies/ActivateEnemiesInConveyMode.h"
#include "enemies/ConveyCompleteLevel.h"
#include "enemies/ConveyControl.h"
#include "enemies/EnemyShooting.h"
#include "enemies/LevelStarter.h"
#include "enemies/PowerUps.h"
#include "enemies/WayPoints.h"
#include "enemies/navmeshagent.h"
#include "enemies/parachute.h"
#include "mission/MissionLists.h"
#include "mission/PowerGenerator.h"
#include "mission/mission_fixture.h"
#include "platform/animation.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::Vec3;

// Each test builds its mission through Start and then reads it through Level, Group and InLevel,
// which follow the mission the GameManager has loaded.
class BattlefieldSceneTest : public MissionSceneTest {
 protected:
  // Builds a fresh world, registers the scene in it and loads the mission, in that order, so that
  // one test can loop over several missions. Pointers and references taken before the call belong
  // to the previous world and must be fetched again. It returns half a second after the loading
  // time, with the mission under way.
  GameManager& Start(int mission) {
    world_ = engine::World::fresh_run();
    RegisterMissionScene(*world_);
    GameManager& gm = Load(mission);
    RunUntil(gm.loadingTime + 0.5);
    return gm;
  }
  // levels is indexed by the mission number itself, while Enemies in Group starts at zero: for
  // mission 4 these are levels[4] and Enemies[3].
  static Object& Level(GameManager& gm) { return *gm.levels[static_cast<size_t>(gm.templvl)]; }
  static Object& Group(GameManager& gm) { return *gm.Enemies[static_cast<size_t>(gm.templvl - 1)]; }
  template <class T>
  static std::vector<T*> InLevel(GameManager& gm) {
    std::vector<T*> out;
    // The flag takes in inactive objects too, so targets still asleep and zones already spent are
    // found as well.
    Level(gm).get_all_in_children<T>(out, true);
    return out;
  }
};

TEST_F(BattlefieldSceneTest, OnMissionsThatStartAlertedTheChasersComeForThePlayer) {
  for (int mission : {8, 9}) {
    SCOPED_TRACE("mission " + std::to_string(mission));
    GameManager& gm = Start(mission);
    ASSERT_TRUE(EnemyShooting::enemyTeritory.get());
    ASSERT_TRUE(world().system<engine::NavigationSystem>().has_mesh());
    auto chasers = InLevel<navmeshagent>(gm);
    // Chasers that are not running yet are left out, since they have no reason to move. At least
    // one must be running, or the loops below would check nothing.
    std::vector<navmeshagent*> out_now;
    for (navmeshagent* c : chasers)
      if (c->running()) out_now.push_back(c);
    ASSERT_FALSE(out_now.empty());
    // The agents get two frames to take up a destination before it is read.
    Frames(2);
    const Vec3 tank = gm.Hvy_Tank->position();
    // Runs parallel to out_now: before[i] is the starting distance of out_now[i], so both must be
    // filled in the same order.
    std::vector<float> before;
    for (navmeshagent* c : out_now) {
      ASSERT_TRUE(c->agent);
      EXPECT_TRUE(c->agent->is_on_navmesh()) << c->object().path();
      EXPECT_NEAR(engine::distance(c->agent->destination(), tank), 0.f, 0.5f) << c->object().path();
      before.push_back(engine::distance(c->object().position(), tank));
    }
    // Each chaser has to close by more than 10 metres in five seconds: one that began 120 metres
    // away must end nearer than 110.
    RunUntil(world().time() + 5.0);
    for (size_t i = 0; i < out_now.size(); ++i)
      EXPECT_LT(engine::distance(out_now[i]->object().position(), gm.Hvy_Tank->position()), before[i] - 10.f)
          << out_now[i]->object().path();
  }
}

TEST_F(BattlefieldSceneTest, ZonesWakeEnemiesAsThePlayerAdvances) {
  for (int mission : {4, 5, 8, 11, 14}) {
    SCOPED_TRACE("mission " + std::to_string(mission));
    GameManager& gm = Start(mission);
    std::vector<LevelStarter*> zones;
    // Zones that answer to another collider tag are skipped, because the tank rolling in would not
    // set them off.
    for (LevelStarter* z : InLevel<LevelStarter>(gm))
      if (z->colliderTag == "Player") zones.push_back(z);
    ASSERT_FALSE(zones.empty());
    for (LevelStarter* zone : zones) {
      std::vector<Object*> asleep;
      Object* caption = nullptr;
      // A zone's list mixes what it switches on: entries directly under the mission's enemy group
      // are targets, and the one with a Text is the caption. Other entries are passed over.
      for (const auto& entry : zone->activatorOnTrig) {
        ASSERT_TRUE(entry);
        if (entry->parent() == &Group(gm)) asleep.push_back(entry.get());
        if (entry->get<engine::Text>()) caption = entry.get();
      }
      ASSERT_FALSE(asleep.empty()) << zone->object().path();
      ASSERT_NE(caption, nullptr);
      for (Object* target : asleep) EXPECT_FALSE(target->active_self()) << target->path();

      // The player's tank rolls into the zone: the targets roll out, the caption pops in
      // and goes again.
      gm.Hvy_Tank->set_position(zone->object().position() + Vec3{0.f, 1.f, 0.f});
      // The zone acts only after its own delay, so the wait is that delay plus a small margin. The
      // caption's tween is checked straight after it, while it still plays.
      RunUntil(world().time() + zone->timeOfTrigDelay + 0.1);
      for (Object* target : asleep) EXPECT_TRUE(target->active_self()) << target->path();
      EXPECT_TRUE(caption->active_in_hierarchy());
      EXPECT_TRUE(caption->get<engine::Tween>()->is_playing());
      RunUntil(world().time() + 5.0);
      // active_self shows that the caption itself was switched off, not merely hidden by an
      // inactive parent.
      EXPECT_FALSE(caption->active_self()) << "the caption goes after a moment";
      EXPECT_FALSE(zone->object().active_self()) << "a zone wakes its enemies once";
    }
  }
}

TEST_F(BattlefieldSceneTest, TheConvoyMissionsHaveAColumnOnALongRoute) {
  for (int mission : {6, 9}) {
    SCOPED_TRACE("mission " + std::to_string(mission));
    GameManager& gm = Start(mission);
    ConveyControl* escort = ConveyControl::Instance();
    ASSERT_NE(escort, nullptr);
    EXPECT_TRUE(escort->object().active_in_hierarchy());
    ASSERT_TRUE(escort->WarningTxt);
    EXPECT_NE(escort->WarningTxt->get<engine::Text>(), nullptr);
    ASSERT_TRUE(escort->leadVehicle);
    EXPECT_NE(escort->leadVehicle->get<engine::AudioSource>(), nullptr);
    auto* range = escort->object().get<engine::Collider>();
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(range->is_trigger());

    auto drivers = InLevel<WayPoints>(gm);
    ASSERT_GE(drivers.size(), 2u);
    for (WayPoints* d : drivers) {
      EXPECT_TRUE(d->object().compare_tag("convey"));
      EXPECT_GE(d->waypoints.size(), 16u);
      // All drivers share one route in the same order, which lets the checks below read it from
      // drivers[0] alone.
      EXPECT_EQ(d->waypoints, drivers.front()->waypoints);
      EXPECT_EQ(d->Convey.size(), drivers.size());
      EXPECT_FALSE(d->tyres.empty());
    }
    auto destinations = InLevel<ConveyCompleteLevel>(gm);
    ASSERT_EQ(destinations.size(), 1u);
    // The destination sits at the last waypoint, so a column that follows its route to the end
    // reaches it.
    EXPECT_LT(
        engine::distance(destinations[0]->object().position(), drivers[0]->waypoints.back()->position()),
        1.f);
    EXPECT_FALSE(InLevel<ActivateEnemiesInConveyMode>(gm).empty());
    for (auto* ambush : InLevel<ActivateEnemiesInConveyMode>(gm)) EXPECT_TRUE(ambush->Enemy);

    // The range rides with the lead vehicle.
    RunUntil(world().time() + 3.0);
    EXPECT_GT(engine::distance(escort->leadVehicle->position(), drivers[0]->waypoints.front()->position()),
              0.f);
    // The escort's collider is on this same object, so its position tells where the range is.
    EXPECT_LT(engine::distance(escort->object().position(), escort->leadVehicle->position()), 1e-3f);
    EXPECT_FALSE(Active(escort->WarningTxt)) << "the player starts beside the convoy";
  }
}

TEST_F(BattlefieldSceneTest, NoMissionsKillsEmptyASupplyPool) {
  GameManager& gm = Start(4);
  auto generators = world().find_all<PowerGenerator>(true);
  ASSERT_EQ(generators.size(), 1u);
  PowerGenerator& gen = *generators.front();
  // The worst case is every target of the largest group dropping the same kind of supply: a group
  // of 12 needs 12 items in each pool. Gunships listed in Enemies are counted by their children
  // too, which can only raise the bound.
  size_t most_targets = 0;
  for (const auto& group : gm.Enemies) most_targets = std::max(most_targets, group->child_count());
  EXPECT_GE(gen.allPower1.size(), most_targets);
  EXPECT_GE(gen.allPower2.size(), most_targets);
  EXPECT_GE(gen.allSmokeBox.size(), most_targets);
  // Before any kill the drop position is held by the dumy object; the next test moves it to choose
  // where a supply appears.
  EXPECT_EQ(PowerGenerator::Enemy_Targets.get(), gen.dumy);
  EXPECT_EQ(gen.player, gm.Hvy_Tank);

  for (const auto* pool : {&gen.allPower1, &gen.allPower2})
    for (const auto& item : *pool) {
      ASSERT_TRUE(item);
      EXPECT_FALSE(item->active_self());
      // The pool's address tells which kind is being checked: allPower1 holds repair kits,
      // allPower2 airstrikes.
      EXPECT_TRUE(item->compare_tag(pool == &gen.allPower1 ? "powerHealth" : "powerAirStrike"));
      auto* pickup = item->get<PowerUps>();
      ASSERT_NE(pickup, nullptr);
      EXPECT_EQ(pickup->player, gm.Hvy_Tank);
      EXPECT_EQ(pickup->powerGen.get(), &gen.object());
      EXPECT_TRUE(pickup->power);
      // The captions are picked by enum value, so the list must be longer than both values before
      // it is indexed below.
      ASSERT_GT(pickup->powersCollectedTexts.size(), static_cast<size_t>(PickupCaption::Repair));
      ASSERT_GT(pickup->powersCollectedTexts.size(), static_cast<size_t>(PickupCaption::Airstrike));
      EXPECT_NE(pickup->powersCollectedTexts[PickupCaption::Repair]->get<engine::Text>(), nullptr);
      EXPECT_NE(pickup->powersCollectedTexts[PickupCaption::Airstrike]->get<engine::Text>(), nullptr);
      auto* volume = item->get<engine::Collider>();
      ASSERT_NE(volume, nullptr);
      EXPECT_TRUE(volume->is_trigger());
    }
  for (const auto& box : gen.allSmokeBox) {
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->compare_tag("Parachute"));
    EXPECT_NE(box->get<parachute>(), nullptr);
    EXPECT_NE(box->get<engine::RigidBody>(), nullptr);
    // A child index is valid only while the count is above it, so this comes before the parts are
    // fetched.
    ASSERT_GT(box->child_count(), static_cast<size_t>(SmokeBoxPart::HangingPoint));
    EXPECT_FALSE(box->child(SmokeBoxPart::LandingSmoke)->active_self());
    EXPECT_FALSE(box->child(SmokeBoxPart::Parachute)->active_self());
  }
}

TEST_F(BattlefieldSceneTest, ThePlayersTankCollectsWhatDropsOnTheBattlefield) {
  struct Case {
    const char* what;
    int by_parachute;
    int kind;
    const char* key;
  };
  const Case cases[] = {{"repair kit on the ground", 0, PowerGenerator::kRepairKit, "Healths"},
                        {"airstrike by parachute", 1, PowerGenerator::kAirstrike, "Airstrikes"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts in a new world, so neither the tank's position nor a collected item
    // carries over from the one before.
    GameManager& gm = Start(4);
    PowerGenerator& gen = *world().find_all<PowerGenerator>(true).front();
    // Where an enemy would have died, off to the side of the tank's start.
    const Vec3 beside = gm.Hvy_Tank->position() + Vec3{40.f, 0.f, 0.f};
    // The height is sampled again at the new x and z, because the ground 40 metres away need not
    // be level with the tank.
    const Vec3 kill{beside.x, MissionTerrain::For(4).height_at(beside.x, beside.z), beside.z};
    // The position has to be set before powerPos, which places the supply there. The delivery is
    // also fixed by hand: 0 lays it on the ground, 1 sends it by parachute.
    PowerGenerator::Enemy_Targets.get()->set_position(kill);
    gen.randConParashute = c.by_parachute;
    gen.powerPos(c.kind == PowerGenerator::kRepairKit ? gen.allPower1 : gen.allPower2);
    ASSERT_TRUE(gen.tempPower);
    // A parachuted supply needs time to come down; one on the ground is there at once. Either way
    // nothing is collected yet, with the tank still 40 metres off.
    if (c.by_parachute) RunUntil(world().time() + 10.0);
    EXPECT_EQ(prefs().get_int(c.key), 0);
    // The tank rolls onto the spot.
    gm.Hvy_Tank->set_position(
        {kill.x, MissionTerrain::For(4).height_at(kill.x, kill.z - 8.f) + 0.3f, kill.z - 8.f});
    // The tank first stops 8 metres short, so that the next move takes it into the pickup's
    // trigger from outside.
    RunUntil(world().time() + 1.0);  // settled on its tracks
    gm.Hvy_Tank->set_position(kill + Vec3{0.f, 0.3f, 0.f});
    RunUntil(world().time() + 0.5);
    // Exactly one is stored: the count goes from 0 to 1, even though the tank stays on the spot
    // for half a second.
    EXPECT_EQ(prefs().get_int(c.key), 1);
  }
}

}  // namespace
