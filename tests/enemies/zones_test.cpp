// Activation zones in the mission scene: what a LevelStarter and an activatorDeactivator
// switch and when, a zone switching itself off, and the steps it cancels with itself.
#include <gtest/gtest.h>

#include <string>

#include "enemies/LevelStarter.h"
#include "enemies/activatorDeactivator.h"
#include "mission/MissionLists.h"
#include "mission/mission_fixture.h"
#include "platform/animation.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"
#include "profile/ProfileKeys.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::Vec3;

// Far from the mission's own objects, so that only the bodies a test moves here enter the zone.
constexpr Vec3 kAway{-3000.f, 0.f, 3000.f};

class ZoneTest : public MissionSceneTest {
 protected:
  void SetUp() override {
    MissionSceneTest::SetUp();
    GameManager& gm = Load(4);
    RunUntil(gm.loadingTime + 0.5);
  }

  Object& Thing(const std::string& name, bool active) {
    Object* o = nullptr;
    world().build([&] {
      o = &world().create(name);
      o->set_active(active);
    });
    return *o;
  }

  // The zone's object, inactive until the test fills its component and switches it on.
  template <class Zone>
  Zone& MakeZone(Vec3 at) {
    // The trigger reaches 10 units from its centre in x and z. Made inactive, the zone does not
    // start with empty lists: its set-up runs when the test switches it on, after the fields are
    // filled.
    Zone* z = nullptr;
    world().build([&] {
      Object& o = world().create("Zone");
      o.set_active(false);
      o.set_position(at);
      o.add<engine::Collider>().set_box({20.f, 10.f, 20.f}).set_trigger();
      z = &o.add<Zone>();
      z->colliderTag = "Player";
    });
    return *z;
  }

  // Kinematic, so it stays where set_position puts it. It reaches 2.5 units along z, so from 40
  // units away it is well clear of the zone.
  Object& Mover(const char* tag, Vec3 at) {
    Object* o = nullptr;
    world().build([&] {
      o = &world().create(std::string("Mover_") + tag);
      o->set_tag(tag);
      o->add<engine::RigidBody>().is_kinematic = true;
      o->add<engine::Collider>().set_box({3.f, 2.f, 5.f});
      o->set_position(at);
    });
    return *o;
  }
};

TEST_F(ZoneTest, ALevelStarterWakesItsListsAtSetUpAndAfterItsDelay) {
  Object& now_on = Thing("NowOn", false);
  Object& now_off = Thing("NowOff", true);
  Object& later_on = Thing("LaterOn", false);
  Object& both = Thing("Both", false);
  auto& zone = MakeZone<LevelStarter>(kAway);
  // The object named Both is in the two lists on purpose: its final state tells which list is
  // worked through last.
  zone.activator = {Ref<Object>(now_on), Ref<Object>(both)};
  zone.deactivator = {Ref<Object>(now_off), Ref<Object>(both)};
  zone.timeOfStartdelay = 3.f;
  zone.activatorDelayed = {Ref<Object>(later_on)};
  const double woken = world().time();
  zone.object().set_active(true);
  EXPECT_FALSE(now_on.active_self()) << "a step of no delay still waits for the next frame";
  Frames(1);
  EXPECT_TRUE(now_on.active_self());
  EXPECT_FALSE(now_off.active_self());
  EXPECT_FALSE(both.active_self()) << "activation first, then deactivation";
  // The checks at 2.9 and 3.05 s close in on the 3 s delay, which counts from the switching on.
  RunUntil(woken + 2.9);
  EXPECT_FALSE(later_on.active_self());
  RunUntil(woken + 3.05);
  EXPECT_TRUE(later_on.active_self());
}

TEST_F(ZoneTest, SwitchingAZoneOffCancelsItsWaitingSteps) {
  Object& later_on = Thing("LaterOn", false);
  auto& zone = MakeZone<LevelStarter>(kAway);
  zone.timeOfStartdelay = 3.f;
  zone.activatorDelayed = {Ref<Object>(later_on)};
  zone.object().set_active(true);
  // Half a second at 60 frames a second, so the delayed step is still waiting when the zone goes
  // off. The 5 s that follow run well past its time.
  Frames(30);
  zone.object().set_active(false);
  RunUntil(world().time() + 5.0);
  EXPECT_FALSE(later_on.active_self());
  zone.object().set_active(true);  // set-up runs once: nothing starts again
  RunUntil(world().time() + 5.0);
  EXPECT_FALSE(later_on.active_self());
}

TEST_F(ZoneTest, EnteringALevelStarterRunsItsTriggeredStep) {
  struct Case {
    const char* what;
    bool self_off, last, stop_tank;
  };
  const Case cases[] = {
      {"zone that goes after its step", true, false, false},
      {"zone that stays", false, false, false},
      {"last zone, stopping the tank", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last zone wins the mission and stops the tank, so each case needs a run of its own to
    // begin with neither.
    world_ = engine::World::fresh_run();
    RegisterMissionScene(*world_);
    GameManager& gm = Load(4);
    RunUntil(gm.loadingTime + 0.5);
    Object& group = Thing("Group", false);
    Object& caption = Thing("Caption", false);
    // The caption's animation does not start by itself, so finding it playing later shows that the
    // zone started it.
    world().build([&] {
      caption.add<engine::Text>().text = "Enemy tanks ahead!";
      auto& pop = caption.add<engine::Tween>();
      pop.auto_play = false;
    });
    Object& scenery = Thing("Scenery", true);
    auto& zone = MakeZone<LevelStarter>(kAway);
    zone.timeOfTrigDelay = 2.f;
    zone.activatorOnTrig = {Ref<Object>(group), Ref<Object>(caption)};
    zone.deactivatorOnTrig = {Ref<Object>(scenery)};
    zone.shouldselfDest = c.self_off;
    zone.islast = c.last;
    zone.shouldStopTrig = c.stop_tank;
    zone.object().set_active(true);
    // The two bodies start on opposite sides outside the zone, and the frames that follow let
    // physics see them there, so that moving one in counts as an entry.
    Object& shell = Mover("Untagged", kAway + Vec3{0.f, 0.f, 40.f});
    Object& tank = Mover("Player", kAway + Vec3{0.f, 0.f, -40.f});
    Frames(2);

    // Something else rolling in sets off nothing.
    shell.set_position(kAway);
    RunUntil(world().time() + 3.0);
    EXPECT_FALSE(group.active_self());

    tank.set_position(kAway);
    Frames(2);
    // Two frames have run since the move and the entry is seen in the first, so one frame of 1/60
    // s is taken off again. The narrow checks below need this.
    const double entered = world().time() - 1.0 / 60.0;
    const int lock = ProfileStore::GetInt(ProfileKeys::LockOpened);
    // Winning mission 4 opens mission 5, and this is checked before the zone's 2 s delay is over.
    // The tank that must stop is the mission's own, not the test body that entered.
    EXPECT_EQ(lock == 5, c.last) << "the last zone wins the mission as it is entered";
    EXPECT_EQ(gm.Hvy_Tank->get<engine::RigidBody>()->is_kinematic, c.stop_tank);
    RunUntil(entered + 1.95);
    EXPECT_FALSE(group.active_self());
    RunUntil(entered + 2.05);
    EXPECT_TRUE(group.active_self());
    EXPECT_TRUE(caption.active_self());
    EXPECT_TRUE(caption.get<engine::Tween>()->is_playing()) << "the caption pops in";
    EXPECT_FALSE(scenery.active_self());
    // The step runs at 2 s and the zone goes 0.2 s later, at 2.2 s. It cannot go together with its
    // step's start, since switching a zone off cancels what it still has waiting.
    RunUntil(entered + 2.15);
    EXPECT_TRUE(zone.object().active_self());
    RunUntil(entered + 2.25);
    EXPECT_EQ(zone.object().active_self(), !c.self_off) << "the zone goes 0.2 s after its step";
  }
}

TEST_F(ZoneTest, AnActivatorDeactivatorRunsItsStepAtEveryEntry) {
  Object& group = Thing("Group", false);
  Object& caption = Thing("Caption", false);
  world().build([&] {
    caption.add<engine::Text>().text = "Hold the bridge!";
    caption.add<engine::Tween>().auto_play = false;
  });
  Object& at_start = Thing("AtStart", false);
  auto& zone = MakeZone<activatorDeactivator>(kAway);
  zone.timeDelayStart = 1.f;
  zone.activator = {Ref<Object>(at_start)};
  zone.timeDelayrig = 0.5f;
  zone.activatorTrig = {Ref<Object>(group), Ref<Object>(caption)};
  zone.deactivatorTrig = {Ref<Object>(group)};
  const double woken = world().time();
  zone.object().set_active(true);
  // The start step has its own delay of 1 s, apart from the 0.5 s of the triggered step, and needs
  // no entry.
  RunUntil(woken + 1.05);
  EXPECT_TRUE(at_start.active_self());

  Object& tank = Mover("Player", kAway + Vec3{0.f, 0.f, -40.f});
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    // Switched off before each pass, so that finding it on again proves a new run of the step and
    // not what the first pass left.
    caption.set_active(false);
    tank.set_position(kAway);
    RunUntil(world().time() + 0.6);
    EXPECT_TRUE(caption.active_self()) << "every entry runs the step again";
    EXPECT_FALSE(group.active_self()) << "in both lists: ends switched off";
    EXPECT_TRUE(caption.get<engine::Tween>()->is_playing());
    // The body has to leave, with frames for physics to notice it, or putting it back at the
    // centre would not be a new entry.
    tank.set_position(kAway + Vec3{0.f, 0.f, -40.f});
    Frames(2);
  }
}

}  // namespace
