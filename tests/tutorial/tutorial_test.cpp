// The lessons of missions 1 to 3 in the authored mission scene: the hint sets on their
// timers, the smoke markers each mission shows, the zones that win mission 1 and hold
// mission 2's tank for the swipe hint, and mission 3's supply hints.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mission/Complete.h"
#include "mission/LevelsFunctions.h"
#include "mission/MissionLists.h"
#include "mission/mission_fixture.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"
#include "tank/HVY_UIJoystickController.h"
#include "tank/HVY_UIMobileButtons.h"
#include "tank/HighlightEnemy.h"
#include "tank/resetMainGun.h"
#include "tutorial/TutorialManager.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::Vec3;

class TutorialTest : public MissionSceneTest {
 protected:
  TutorialManager& Tutorial(GameManager& gm) { return *gm.Hvy_Tank->get<TutorialManager>(); }

  // Whether every object of hint set `set` is up: the panel and the set's own three.
  static bool HintSetShown(const TutorialManager& t, int set) {
    const auto k = static_cast<size_t>(set);
    return Active(t.TutorialInformation) && Active(t.textDetail[k]) && Active(t.ArrowsForJoySktick[k]) &&
           Active(t.Hands[k]);
  }
  static bool AnyHintShown(const TutorialManager& t) {
    bool any = Active(t.TutorialInformation);
    for (const auto* list : {&t.textDetail, &t.ArrowsForJoySktick, &t.Hands})
      for (const auto& o : *list) any = any || Active(o);
    return any;
  }

  // Drives the tank's hull into a zone the way a frame of play would: the tank stands
  // there and the next physics steps meet the volume.
  void EnterZone(GameManager& gm, const Object& zone) {
    gm.Hvy_Tank->set_position(zone.position() + Vec3{0.f, 0.5f, 0.f});
    Frames(3);
  }
};

TEST_F(TutorialTest, MissionTwoShowsItsTurnHintsOneAfterTheOther) {
  GameManager& gm = Load(2);
  const TutorialManager& t = Tutorial(gm);
  struct Moment {
    double at;
    bool right, left;
  };
  for (const Moment& m : {Moment{0.1, true, false}, Moment{4.9, true, false}, Moment{5.1, false, false},
                          Moment{6.9, false, false}, Moment{7.1, false, true}, Moment{9.9, false, true},
                          Moment{10.1, false, false}, Moment{20.0, false, false}}) {
    RunUntil(m.at);
    EXPECT_EQ(HintSetShown(t, HintSet::TurnRight), m.right) << "at " << m.at << " s";
    EXPECT_EQ(HintSetShown(t, HintSet::TurnLeft), m.left) << "at " << m.at << " s";
  }
  EXPECT_FALSE(Active(t.TutorialInformation));
}

TEST_F(TutorialTest, EachMissionShowsItsOwnMarkersAndOpeningAndMissionFourNothing) {
  struct Case {
    int mission;
    int marker_on;  // -1: none
    bool drive_hint;
  };
  for (const Case& c : {Case{1, SmokeMarker::Finish, true}, Case{2, SmokeMarker::FiringPoint, false},
                        Case{3, SmokeMarker::Outpost, false}, Case{4, -1, false}}) {
    SCOPED_TRACE("mission " + std::to_string(c.mission));
    SetUp();
    GameManager& gm = Load(c.mission);
    TutorialManager& t = Tutorial(gm);
    Frames(3);
    EXPECT_TRUE(t.disableSwipeScreen);
    for (int marker = 0; marker < SmokeMarker::Count; ++marker)
      EXPECT_EQ(Active(t.SmokeCollectablesForJoyStick[static_cast<size_t>(marker)]), marker == c.marker_on)
          << "marker " << marker;
    if (c.marker_on >= 0) {
      // Mission 1's finish smoke is only its look: the flag's own zone ends the mission.
      const auto* zone =
          t.SmokeCollectablesForJoyStick[static_cast<size_t>(c.marker_on)]->get<engine::Collider>();
      EXPECT_EQ(zone->enabled(), c.mission != 1);
    }
    EXPECT_EQ(HintSetShown(t, HintSet::Drive), c.drive_hint);
    if (c.mission == 4) {
      EXPECT_FALSE(AnyHintShown(t));
    }
    RunUntil(5.1);
    EXPECT_FALSE(HintSetShown(t, HintSet::Drive)) << "the opening hint goes at 5 s";
  }
}

TEST_F(TutorialTest, ReachingMissionOnesFlagWinsIt) {
  GameManager& gm = Load(1);
  TutorialManager& t = Tutorial(gm);
  RunUntil(gm.loadingTime + 0.5);
  const Object* finish = world().find_path("Levels/Level1/Tutorial/FinishZone");
  ASSERT_NE(finish, nullptr);
  EXPECT_TRUE(finish->compare_tag("check1"));
  EXPECT_TRUE(Active(t.ArrowsDestination[WayArrow::FinishNear]));
  EnterZone(gm, *finish);
  EXPECT_EQ(gm.State(), "won");
  EXPECT_EQ(prefs().get_int("LockOpened"), 2);
  EXPECT_FALSE(Active(t.ArrowsDestination[WayArrow::FinishNear]));
  EXPECT_FALSE(Active(t.ArrowsDestination[WayArrow::FinishFar]));
  EXPECT_FALSE(Active(t.SmokeCollectablesForJoyStick[SmokeMarker::Finish]));
}

TEST_F(TutorialTest, TheFiringPointHoldsTheTankForTheSwipeHintUntilTheGunReset) {
  GameManager& gm = Load(2);
  TutorialManager& t = Tutorial(gm);
  RunUntil(gm.loadingTime + 0.5);
  auto& body = *gm.Hvy_Tank->get<engine::RigidBody>();
  Object& firing_point = *t.SmokeCollectablesForJoyStick[SmokeMarker::FiringPoint];
  ASSERT_FALSE(Active(t.DummyTAnkForTutorial[PracticeTarget::FirstShot])) << "hidden until the zone";
  ASSERT_FALSE(Active(gm.ObjsTo_DeActive[Control::TurretControl]));

  EnterZone(gm, firing_point);
  EXPECT_FALSE(Active(Ref<Object>(firing_point)));
  EXPECT_TRUE(Active(t.DummyTAnkForTutorial[PracticeTarget::FirstShot]));
  EXPECT_TRUE(Active(gm.ObjsTo_DeActive[Control::MissionControls]));
  EXPECT_FALSE(Active(t.ArrowsDestination[WayArrow::FiringPointNear]));
  RunUntil(world().time() + 0.15);
  EXPECT_TRUE(HintSetShown(t, HintSet::Swipe));
  EXPECT_TRUE(body.is_kinematic);
  EXPECT_FALSE(Active(gm.ObjsTo_DeActive[Control::Joystick]));
  EXPECT_TRUE(Active(gm.ObjsTo_DeActive[Control::TurretControl])) << "the swipe needs the aiming area";

  // Held: the joystick held full ahead (as it was left) moves it nowhere.
  HVY_UIJoystickController& stick = *HVY_UIMobileButtons::Instance()->controllingJoystick;
  stick.pressing = true;
  stick.verticalInput = 1.f;
  const Vec3 held_at = gm.Hvy_Tank->position();
  RunUntil(world().time() + 1.0);
  EXPECT_LT(engine::distance(gm.Hvy_Tank->position(), held_at), 0.05f);
  stick.pressing = false;
  stick.verticalInput = 0.f;

  // The gun reset lets it go and brings the joystick back with the way to the last target.
  resetMainGun::Instance()->resetGunPos();
  EXPECT_FALSE(body.is_kinematic);
  RunUntil(world().time() + 0.6);
  EXPECT_TRUE(Active(gm.ObjsTo_DeActive[Control::Joystick]));
  EXPECT_TRUE(Active(t.SmokeCollectablesForJoyStick[SmokeMarker::LastTarget]));

  // The last target's smoke reveals it.
  EnterZone(gm, *t.SmokeCollectablesForJoyStick[SmokeMarker::LastTarget]);
  EXPECT_TRUE(Active(t.DummyTAnkForTutorial[PracticeTarget::LastShot]));
  EXPECT_FALSE(Active(t.SmokeCollectablesForJoyStick[SmokeMarker::LastTarget]));
}

// The swipe hint's own release: a press lets the held tank go before any gun reset, gives
// the joystick back and puts the hint away; the tank then drives.
TEST_F(TutorialTest, TheSwipeHintsDriveOnControlReleasesTheHeldTank) {
  GameManager& gm = Load(2);
  TutorialManager& t = Tutorial(gm);
  RunUntil(gm.loadingTime + 0.5);
  auto& body = *gm.Hvy_Tank->get<engine::RigidBody>();
  Object* drive_on = world().find_path("Canvas/TutorialHints/HintText4/DriveOn");
  ASSERT_NE(drive_on, nullptr);
  EXPECT_FALSE(drive_on->active_in_hierarchy()) << "only with the swipe hint";

  EnterZone(gm, *t.SmokeCollectablesForJoyStick[SmokeMarker::FiringPoint]);
  RunUntil(world().time() + 0.15);
  ASSERT_TRUE(HintSetShown(t, HintSet::Swipe));
  ASSERT_TRUE(body.is_kinematic);
  auto* button = drive_on->get<engine::Button>();
  ASSERT_TRUE(button && button->bound_to("HighlightEnemy.ConditionDisable"));
  ASSERT_TRUE(button->clickable());

  ASSERT_TRUE(button->click());
  Frames(2);
  EXPECT_FALSE(body.is_kinematic);
  EXPECT_TRUE(Active(gm.ObjsTo_DeActive[Control::Joystick]));
  for (const auto& hint : {t.TutorialInformation, t.textDetail[HintSet::Swipe],
                           t.ArrowsForJoySktick[HintSet::Swipe], t.Hands[HintSet::Swipe]})
    EXPECT_FALSE(Active(hint)) << "the swipe hint is put away";
  EXPECT_FALSE(drive_on->active_in_hierarchy());

  HVY_UIJoystickController& stick = *HVY_UIMobileButtons::Instance()->controllingJoystick;
  stick.pressing = true;
  stick.verticalInput = 1.f;
  const Vec3 released_at = gm.Hvy_Tank->position();
  RunUntil(world().time() + 1.5);
  EXPECT_GT(engine::distance(gm.Hvy_Tank->position(), released_at), 1.f);
}

TEST_F(TutorialTest, MissionThreesOutpostSmokeRevealsItsFirstEnemyAndTheHoldSwitchesTheSupplyHints) {
  GameManager& gm = Load(3);
  TutorialManager& t = Tutorial(gm);
  RunUntil(gm.loadingTime + 0.5);
  EnterZone(gm, *t.SmokeCollectablesForJoyStick[SmokeMarker::Outpost]);
  EXPECT_TRUE(Active(t.DummyTAnkForTutorial[PracticeTarget::Outpost]));
  for (const auto& marker : t.SmokeCollectablesForJoyStick) EXPECT_FALSE(Active(marker));

  // The supply hints show with the first two guided steps, switched on for them; their
  // words stay where the screen has them while the step travels with its crate.
  const auto& steps = LevelsFunctions::Instance()->levelFunc;
  Object* pickup = world().find_path("Canvas/TutorialHints/AirstrikeDropWords/PickupCaption");
  Object* repair = world().find_path("Canvas/TutorialHints/RepairDropWords/RepairCaption");
  ASSERT_TRUE(pickup && repair);
  EXPECT_TRUE(pickup->active_self());
  EXPECT_TRUE(repair->active_self());
  EXPECT_FALSE(pickup->active_in_hierarchy()) << "until a drop shows its step";
  const engine::Vec2 canvas = engine::canvas_size_for(1280, 720);
  const auto before = engine::layout_rect(*repair, canvas);
  steps[SupplyHint::SkyRepair]->set_position({140.f, 12.f, 260.f});
  steps[SupplyHint::SkyRepair]->set_active(true);
  Frames(2);
  EXPECT_TRUE(repair->active_in_hierarchy());
  const auto after = engine::layout_rect(*repair, canvas);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(after->min.x, before->min.x);
  EXPECT_EQ(after->min.y, before->min.y);
  steps[SupplyHint::SkyRepair]->set_active(false);
  Frames(2);
  EXPECT_FALSE(repair->active_in_hierarchy());

  // One enemy left: the pick-up hints go and the call for the airstrike comes.
  const auto& hold = gm.HvyCamera->get<HighlightEnemy>()->deactive_activator_deactivater;
  steps[SupplyHint::GroundAirstrike]->set_active(true);
  Complete::EnemyCount = 1;
  Frames(2);
  EXPECT_FALSE(pickup->active_self());
  EXPECT_FALSE(hold[AimHold::PickupPointer]->active_self());
  EXPECT_TRUE(Active(hold[AimHold::CallAirstrike]));
}

// The lesson holds the tank where it rolls into the firing point and has it destroy both
// tanks in front from there: wherever in the zone it is held, they stand within the
// shell's reach. The barrel follows the view's aim point, a little below the horizon, so
// the shell sinks on its way and meets level ground some fifty metres out.
TEST_F(TutorialTest, BothTanksOfTheFiringPointAreWithinTheShellsReachFromAnywhereInIt) {
  GameManager& gm = Load(2);
  TutorialManager& t = Tutorial(gm);
  RunUntil(gm.loadingTime + 0.5);
  const Object& zone = *t.SmokeCollectablesForJoyStick[SmokeMarker::FiringPoint];
  const auto* volume = zone.get<engine::Collider>();
  ASSERT_NE(volume, nullptr);
  const Object& terrain = *gm.levels.at(2)->find("Terrain");
  const auto& field = *terrain.get<engine::Collider>()->height_field();
  const auto ground = [&](Vec3 at) {
    return terrain.position().y + field.height_at(at.x - terrain.position().x, at.z - terrain.position().z);
  };
  constexpr float kMuzzle = 2.2f;  // over the tank's base
  constexpr float kSink = 0.034f;  // the barrel's slope below the horizon
  constexpr float kShellSpeed = 250.f;
  const Object& group = *gm.Enemies.at(1);
  ASSERT_GE(group.child_count(), 2u);
  for (const float x : {-0.5f, 0.5f})
    for (const float z : {-0.5f, 0.5f}) {
      Vec3 held =
          zone.transform_point(volume->center() + Vec3{x * volume->size().x, 0.f, z * volume->size().z});
      held.y = ground(held);
      for (size_t k = 0; k < 2; ++k) {
        const Object& body = *group.child(k)->child(0);
        const Vec3 to = body.position() - held;
        const float d = std::hypot(to.x, to.z);
        const float flight = d / kShellSpeed;
        const float over = held.y + kMuzzle - kSink * d - 4.905f * flight * flight - body.position().y;
        SCOPED_TRACE(body.path() + " from " + std::to_string(held.x) + ", " + std::to_string(held.z));
        EXPECT_GT(over, 0.5f) << "the shell's line is under its hull " << d << " m out";
        EXPECT_LT(over, 2.4f) << "the shell passes over it " << d << " m out";
      }
    }
}

}  // namespace
