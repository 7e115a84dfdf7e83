// Convoy missions in the mission scene: the destination zone that a convoy vehicle wins,
// and the ambush zones that wake an enemy group as the player's tank passes.
#include <gtest/gtest.h>

#include <string>

#include "audio/BGMusicScript.h"
#include "enemies/ActivateEnemiesInConveyMode.h"
#include "enemies/ConveyCompleteLevel.h"
#include "enemies/ConveyControl.h"
#include "mission/MissionLists.h"
#include "mission/mission_fixture.h"
#include "platform/physics/physics.h"
#include "profile/ProfileKeys.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::Vec3;

// Far from the battlefield, so that nothing else of the mission meets these bodies.
constexpr Vec3 kAway{-3000.f, 0.f, -3000.f};

// Puts bare zones and hand-moved bodies into a running mission, far from its own objects, so that
// a zone script meets only what the test sends in while the manager it reports to is the real one.
// A test places a body, steps a few frames so that the overlap is noticed, and then looks at the
// result.
class ConvoyZoneTest : public MissionSceneTest {
 protected:
  // Loads into the world the test already has and does not replace it, so a test calls it once.
  GameManager& Start(int mission) {
    GameManager& gm = Load(mission);
    RunUntil(gm.loadingTime + 0.5);
    return gm;
  }

  // Makes only the trigger volume; the test adds the script it is about in a second build. The
  // size is the full extent, so 20 units reach 10 to either side of the centre.
  Object& Zone(const char* name, Vec3 at, Vec3 size) {
    Object* zone = nullptr;
    world().build([&] {
      zone = &world().create(name);
      zone->set_position(at);
      zone->add<engine::Collider>().set_box(size).set_trigger();
    });
    return *zone;
  }

  // A kinematic body of the given tag, moved by hand.
  Object& Mover(const char* name, const char* tag, Vec3 at) {
    Object* o = nullptr;
    world().build([&] {
      o = &world().create(name);
      o->set_tag(tag);
      // A kinematic body stays where it is put, with no gravity or push to move it between two
      // steps of the test.
      o->add<engine::RigidBody>().is_kinematic = true;
      o->add<engine::Collider>().set_box({3.f, 3.f, 6.f});
      o->set_position(at);
    });
    return *o;
  }
};

TEST_F(ConvoyZoneTest, TheFirstConvoyVehicleInTheDestinationWins) {
  GameManager& gm = Start(6);
  Object& zone = Zone("Destination", kAway, {20.f, 10.f, 20.f});
  world().build([&] { zone.add<ConveyCompleteLevel>(); });
  // Both vehicles start well outside: the zone reaches 10 units from its centre and a vehicle 3
  // units from its own, so contact along z begins about 13 units away.
  Object& lead = Mover("Lead", "convey", kAway + Vec3{0.f, 0.f, -40.f});
  Object& second = Mover("Second", "convey", kAway + Vec3{0.f, 0.f, -60.f});
  Object& stranger = Mover("Stranger", "Untagged", kAway + Vec3{30.f, 0.f, 0.f});
  // The tank's body going kinematic is used below as the sign that the victory has begun.
  auto* tank_body = gm.Hvy_Tank->get<engine::RigidBody>();
  ASSERT_NE(tank_body, nullptr);
  Frames(2);

  // Anything else rolling in wins nothing.
  stranger.set_position(kAway);
  Frames(3);
  EXPECT_FALSE(tank_body->is_kinematic);
  // The saved value reads 7 once mission 6 is won, so it must not be 7 beforehand or the later
  // check would prove nothing.
  EXPECT_NE(ProfileStore::GetInt(ProfileKeys::LockOpened), 7);

  lead.set_position(kAway);
  Frames(2);
  EXPECT_TRUE(tank_body->is_kinematic) << "the player's tank stops as the convoy arrives";
  EXPECT_EQ(ProfileStore::GetInt(ProfileKeys::LockOpened), 7);
  EXPECT_FALSE(gm.vicCam) << "the victory has started";
  const int victory_sounds = Plays("v_pannels");
  EXPECT_EQ(victory_sounds, 1);

  // The next one in calls the victory again, which changes nothing.
  second.set_position(kAway + Vec3{0.f, 0.f, 4.f});
  Frames(2);
  EXPECT_EQ(Plays("v_pannels"), victory_sounds);
  // The panel appears some time after the victory starts, so it is looked for 12 seconds later.
  RunUntil(world().time() + 12.0);
  EXPECT_TRUE(Active(gm.AllPannels[Panel::Victory]));
}

TEST_F(ConvoyZoneTest, AnAmbushWakesItsGroupAsThePlayerLeavesIt) {
  Start(6);
  Object* group = nullptr;
  world().build([&] {
    group = &world().create("AmbushGroup");
    // Switched off within the same build, so the group is asleep from the start and its waking can
    // be seen.
    group->set_active(false);
  });
  Object& zone = Zone("Ambush", kAway, {30.f, 10.f, 30.f});
  world().build([&] { zone.add<ActivateEnemiesInConveyMode>().Enemy = *group; });
  // The ambush zone reaches 15 units from its centre, so a tank at 60 and a truck at 80 both begin
  // outside it.
  Object& tank = Mover("Tank", "Player", kAway + Vec3{0.f, 0.f, -60.f});
  Object& truck = Mover("Truck", "convey", kAway + Vec3{0.f, 0.f, -80.f});
  Frames(2);

  // A convoy vehicle passing through wakes nothing; the player's tank going in neither.
  truck.set_position(kAway);
  // Each stop gets frames of its own. A jump straight from one side to the other would never put
  // the body inside, and there would be no exit to notice.
  Frames(2);
  truck.set_position(kAway + Vec3{0.f, 0.f, 80.f});
  Frames(2);
  tank.set_position(kAway);
  Frames(2);
  // Covers the truck's whole pass, in and out, as well as the tank's way in.
  EXPECT_FALSE(group->active_self());
  // On the way out the group wakes.
  tank.set_position(kAway + Vec3{0.f, 0.f, 60.f});
  Frames(2);
  EXPECT_TRUE(group->active_self());
  // In and out again: the group is simply woken again.
  tank.set_position(kAway);
  Frames(2);
  tank.set_position(kAway + Vec3{0.f, 0.f, -60.f});
  Frames(2);
  EXPECT_TRUE(group->active_self());
}

class EscortTest : public MissionSceneTest {
 protected:
  GameManager& Start() {
    GameManager& gm = Load(6);
    RunUntil(gm.loadingTime + 0.5);
    return gm;
  }
  // The lead vehicle's position is read on every call because the convoy keeps driving. The tank
  // is put 25 units to its side to be in range, or 250 to be out.
  static void Place(GameManager& gm, bool in_range) {
    ConveyControl* escort = ConveyControl::Instance();
    const Vec3 lead = escort->leadVehicle->position();
    gm.Hvy_Tank->set_position(lead + Vec3{in_range ? 25.f : 250.f, 1.f, 0.f});
  }
};

// The countdown runs from the latest exit: coming back cancels it, and leaving again starts a full
// ten seconds.
TEST_F(EscortTest, TenSecondsOutOfRangeLoseTheMission) {
  struct Move {
    double at;  // seconds after the first move
    bool in_range;
  };
  struct Case {
    const char* what;
    std::vector<Move> moves;
    // Ten seconds after the last move out of range.
    double fails_at;
  };
  // In the third case the first exit would lose at 10 s, but the return at 3 s cancels that. The
  // exit at 5 s sets a new deadline of 15 s, and the check at 14.9 s shows that the old one is
  // gone.
  const Case cases[] = {
      {"out and staying out", {{0, false}}, 10},
      {"back after 9 s, out again later", {{0, false}, {9, true}, {12, false}}, 22},
      {"out, back and out within 10 s", {{0, false}, {3, true}, {5, false}}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A lost mission cannot be played on, so each case begins in a new world.
    world_ = engine::World::fresh_run();
    RegisterMissionScene(*world_);
    GameManager& gm = Start();
    ConveyControl* escort = ConveyControl::Instance();
    ASSERT_NE(escort, nullptr);
    Ref<Object> warning = escort->WarningTxt;
    auto* alarm = escort->object().get<engine::AudioSource>();
    EXPECT_FALSE(Active(warning));
    EXPECT_FALSE(alarm->enabled());

    const double t0 = world().time();
    for (const Move& m : c.moves) {
      RunUntil(t0 + m.at);
      Place(gm, m.in_range);
      // The exit is noticed a few frames after the move, a delay that the tenth of a second around
      // the deadline has to cover.
      Frames(3);
      EXPECT_EQ(Active(warning), !m.in_range) << m.at << " s";
      EXPECT_EQ(alarm->enabled(), !m.in_range) << m.at << " s";
      // Set while a countdown is pending, and cleared by the return into range.
      EXPECT_EQ(static_cast<bool>(escort->condChecker), !m.in_range);
    }
    RunUntil(t0 + c.fails_at - 0.1);
    EXPECT_FALSE(Active(gm.AllPannels[Panel::Failure]));
    EXPECT_EQ(Plays("fail"), 0);
    RunUntil(t0 + c.fails_at + 0.1);
    EXPECT_TRUE(Active(gm.AllPannels[Panel::Failure]));
    EXPECT_EQ(Plays("fail"), 1);
    EXPECT_FALSE(Active(warning));
    EXPECT_FALSE(alarm->enabled());
    EXPECT_TRUE(Active(gm.failCamera));
    EXPECT_FALSE(Active(gm.HvyCamera));
    EXPECT_FALSE(ActiveSelf(gm.ObjsToActive[Scenery::EscortLostHides]));
    for (const auto& enemies : gm.Enemies) EXPECT_FALSE(ActiveSelf(enemies));
    for (const auto& control : gm.ObjsTo_DeActive) EXPECT_FALSE(ActiveSelf(control));
    EXPECT_FALSE(BGMusicScript::CurrentMusic() && BGMusicScript::CurrentMusic()->enabled());
    EXPECT_EQ(gm.State(), "lost");
    EXPECT_TRUE(escort->condChecker) << "no second countdown after the failure";
    // Back beside the convoy and away again: no warning over the failure panel.
    Place(gm, true);
    Frames(3);
    Place(gm, false);
    Frames(3);
    EXPECT_FALSE(Active(warning));
    EXPECT_FALSE(alarm->enabled());
    // Longer than a full countdown, so a second one started by the last exit would have run out by
    // now and sounded the failure again.
    RunUntil(world().time() + 12.0);
    EXPECT_EQ(Plays("fail"), 1);
  }
}

// Calls the exit twice with no entry between. A restarted countdown would end at 16 s, so losing
// by 10.1 s shows that the second call left the first deadline alone.
TEST_F(EscortTest, ASecondExitKeepsTheFirstDeadline) {
  GameManager& gm = Start();
  ConveyControl& escort = *ConveyControl::Instance();
  engine::Collider& hull = *gm.Hvy_Tank->find("Hull")->get<engine::Collider>();
  ASSERT_TRUE(hull.object().compare_tag("Player"));
  const double t0 = world().time();
  escort.on_trigger_exit(hull);
  RunUntil(t0 + 6.0);
  escort.on_trigger_exit(hull);
  RunUntil(t0 + 10.1);
  EXPECT_TRUE(Active(gm.AllPannels[Panel::Failure]));
}

// The victory comes 4 s into the countdown and the test runs 8 s more, to 12 s, well past the 10 s
// at which the mission would have been lost.
TEST_F(EscortTest, AConvoyThatArrivesWhileThePlayerIsAwayStillWins) {
  GameManager& gm = Start();
  ConveyControl& escort = *ConveyControl::Instance();
  engine::Collider& hull = *gm.Hvy_Tank->find("Hull")->get<engine::Collider>();
  escort.on_trigger_exit(hull);
  RunUntil(world().time() + 4.0);
  gm.startVictoryWork();  // the lead truck rolls into the destination
  RunUntil(world().time() + 8.0);
  EXPECT_FALSE(Active(gm.AllPannels[Panel::Failure]));
  EXPECT_EQ(Plays("fail"), 0);
  EXPECT_FALSE(Active(escort.WarningTxt));
  EXPECT_NE(gm.State(), "lost");
}

}  // namespace
