// Every list position the game names has an entry in the authored scenes. In play a
// missing entry is skipped without a word; here it fails loudly, naming the list, the
// position and the list's size.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "content/MenuScene.h"
#include "content/MissionScene.h"
#include "enemies/PowerUps.h"
#include "menu/MainManager.h"
#include "menu/MenuTables.h"
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "mission/LevelsFunctions.h"
#include "mission/MissionLists.h"
#include "mission/PowerGenerator.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "tank/HighlightEnemy.h"
#include "tutorial/TutorialManager.h"

namespace {

// A predicate formatter: gtest hands it the text of both expressions with their values.
template <class List>
::testing::AssertionResult HasEntry(const char* list_text, const char* position_text, const List& list,
                                    int position) {
  // The position stays an int until it is known not to be negative; cast first, -1 would become a
  // huge index and the message would lose the real number.
  const bool in_bounds = position >= 0 && static_cast<size_t>(position) < list.size();
  // The bounds test has to come first, since it keeps the list from being indexed past its end. An
  // entry in range must also convert to true, so an empty reference counts as missing.
  if (in_bounds && list[static_cast<size_t>(position)]) return ::testing::AssertionSuccess();
  // In a loop the position's text is just the variable's name, such as "control", so the number
  // printed after it tells which entry is missing. The two endings separate a list that is too
  // short from one with a gap.
  return ::testing::AssertionFailure()
         << list_text << ": index " << position_text << " = " << position
         << (in_bounds ? " has no entry" : " is out of bounds") << " (size() = " << list.size() << ")";
}

// The check is non-fatal, so one run reports every missing position of a scene, and callers can
// stream more detail after it.
#define EXPECT_ENTRY(list, position) EXPECT_PRED_FORMAT2(HasEntry, list, position)

// Gives each test a world of its own. The tests register their scene themselves, then reach its
// lists through the manager's Instance(). Pointers are checked with ASSERT before they are
// followed, list entries with EXPECT.
class NamedPositionsTest : public ::testing::Test {
 protected:
  void SetUp() override { world_ = engine::World::fresh_run(); }

  std::unique_ptr<engine::World> world_;
};

TEST_F(NamedPositionsTest, MissionSceneHasEveryNamedPosition) {
  RegisterMissionScene(*world_);
  // The mission is chosen before the load. The scene is loaded once, for mission 1, yet the checks
  // below also reach the groups of missions 7, 9 and 12, so those must be there whichever mission
  // is picked.
  world_->prefs().set_int("LevelNo", 1);
  ASSERT_TRUE(world_->load_scene_now(kMissionSceneName));
  const GameManager* found = GameManager::Instance();
  ASSERT_NE(found, nullptr);
  const GameManager& gm = *found;

  EXPECT_ENTRY(gm.AllPannels, Panel::Pause);
  EXPECT_ENTRY(gm.AllPannels, Panel::Victory);
  EXPECT_ENTRY(gm.AllPannels, Panel::Failure);
  EXPECT_ENTRY(gm.AllPannels, Panel::HitFlash);
  // Loops up to a Count take the positions to run from 0 without gaps; a position added before
  // Count is then checked with no change here.
  for (int control = 0; control < Control::Count; ++control) EXPECT_ENTRY(gm.ObjsTo_DeActive, control);
  EXPECT_ENTRY(gm.ObjsToActive, Scenery::LateA);
  EXPECT_ENTRY(gm.ObjsToActive, Scenery::LateB);
  // One mode number indexes all three lists, so they must stay in step: a new mode needs an entry
  // in each.
  for (int mode = 0; mode < Environment::Count; ++mode) {
    EXPECT_ENTRY(gm.Environments, mode);
    EXPECT_ENTRY(gm.Skyboxes, mode);
    EXPECT_ENTRY(gm.skidMat, mode);
  }
  EXPECT_ENTRY(gm.skidMarks, SkidMark::Left);
  EXPECT_ENTRY(gm.skidMarks, SkidMark::Right);
  EXPECT_ENTRY(gm.OriginalMeshes, TankPart::Hull);
  EXPECT_ENTRY(gm.OriginalMeshes, TankPart::Turret);
  EXPECT_ENTRY(gm.OriginalMeshes, TankPart::TrackLeft);
  EXPECT_ENTRY(gm.OriginalMeshes, TankPart::TrackRight);
  EXPECT_ENTRY(gm.demoPlanes, DemoPlane::First);
  EXPECT_ENTRY(gm.demoPlanes, DemoPlane::Second);
  EXPECT_ENTRY(gm.objs_L12_animation, Level12Intro::Camera);
  EXPECT_ENTRY(gm.objs_L12_animation, Level12Intro::Bombers);
  EXPECT_ENTRY(gm.objs_L12_animation, Level12Intro::BaseSmoke);
  EXPECT_ENTRY(gm.objs_L12_animation, Level12Intro::Reinforcements);
  EXPECT_ENTRY(gm.objs_L12_animation, Level12Intro::Wreckage);
  EXPECT_ENTRY(gm.LevelObjsText, ObjectiveText::Mission1);
  EXPECT_ENTRY(gm.LevelObjsText, ObjectiveText::Caption);
  // The range includes Total, which needs a text and a coin animation. The panel list is not asked
  // for an entry at Total; its double-coins offer is checked by its own name after the loop.
  for (int line = TallyLine::Reward; line <= TallyLine::Total; ++line) {
    EXPECT_ENTRY(gm.MissionCompletionReward, line);
    EXPECT_ENTRY(gm.MissionCompleteCoinAnim, line);
    if (line != TallyLine::Total) {
      EXPECT_ENTRY(gm.MissionCompletionReward_Panel, line);
    }
  }
  EXPECT_ENTRY(gm.MissionCompletionReward_Panel, RewardPanel::DoubleCoinsOffer);
  EXPECT_ENTRY(gm.GamePlay_MainTut, MainTutorial::NextMissionHint);
  EXPECT_ENTRY(gm.rateOptions, Rating::LowFollowUp);
  EXPECT_ENTRY(gm.rateOptions, Rating::HighFollowUp);
  EXPECT_ENTRY(gm.rateOptions, Rating::Dialog);

  const LevelsFunctions* steps = LevelsFunctions::Instance();
  ASSERT_NE(steps, nullptr);
  for (int step = 0; step < GuidedStep::Count; ++step) EXPECT_ENTRY(steps->levelFunc, step);
  // The supply hints have their own names but index the same list as the guided steps, so moving
  // entries in levelFunc affects both.
  EXPECT_ENTRY(steps->levelFunc, SupplyHint::GroundAirstrike);
  EXPECT_ENTRY(steps->levelFunc, SupplyHint::SkyRepair);
  EXPECT_ENTRY(gm.ObjsToActive, Scenery::EscortLostHides);

  // The tutorial on the player's tank, and the mission-3 hints of the aim's hold.
  const auto* tutorial = gm.Hvy_Tank->get<TutorialManager>();
  ASSERT_NE(tutorial, nullptr);
  EXPECT_TRUE(tutorial->TutorialInformation);
  // A set's text, arrow and hand share one index across the three lists.
  for (int set = 0; set < HintSet::Count; ++set) {
    EXPECT_ENTRY(tutorial->textDetail, set);
    EXPECT_ENTRY(tutorial->ArrowsForJoySktick, set);
    EXPECT_ENTRY(tutorial->Hands, set);
  }
  for (int marker = 0; marker < SmokeMarker::Count; ++marker)
    EXPECT_ENTRY(tutorial->SmokeCollectablesForJoyStick, marker);
  for (int arrow = 0; arrow < WayArrow::Count; ++arrow) EXPECT_ENTRY(tutorial->ArrowsDestination, arrow);
  for (int target = 0; target < PracticeTarget::Count; ++target)
    EXPECT_ENTRY(tutorial->DummyTAnkForTutorial, target);
  const auto* aim = gm.HvyCamera->get<HighlightEnemy>();
  ASSERT_NE(aim, nullptr);
  for (int hint = 0; hint < AimHold::Count; ++hint) EXPECT_ENTRY(aim->deactive_activator_deactivater, hint);

  // Every supply item names both pick-up captions; every smoke box has its three parts.
  const auto generators = world_->find_all<PowerGenerator>(true);
  // Exactly one generator is required because the checks below read only generators[0].
  ASSERT_EQ(generators.size(), 1u);
  for (const auto* pool : {&generators[0]->allPower1, &generators[0]->allPower2})
    for (const auto& item : *pool) {
      const auto* pickup = item->get<PowerUps>();
      ASSERT_NE(pickup, nullptr) << item->path();
      // Every item repeats the same list and position text, so the item's path is added to tell
      // which one failed.
      EXPECT_ENTRY(pickup->powersCollectedTexts, PickupCaption::Airstrike) << item->path();
      EXPECT_ENTRY(pickup->powersCollectedTexts, PickupCaption::Repair) << item->path();
    }
  for (const auto& box : generators[0]->allSmokeBox) {
    // A box's parts are known by child order, not by name. The children are copied into a vector
    // of references so that HasEntry can check them like any other list; it proves that a child
    // exists at the position, not which child it is.
    std::vector<engine::Ref<engine::Object>> parts(box->children().begin(), box->children().end());
    EXPECT_ENTRY(parts, SmokeBoxPart::LandingSmoke) << box->path();
    EXPECT_ENTRY(parts, SmokeBoxPart::Parachute) << box->path();
    EXPECT_ENTRY(parts, SmokeBoxPart::HangingPoint) << box->path();
  }

  // The objective of mission M sits on its enemy group, Enemies position M - 1.
  auto objective = [&gm](int mission) -> const Complete* {
    // Mission 7 reads position 6. A list too short makes at() throw, which fails the test, while
    // an empty entry gives null and is caught by the caller's ASSERT.
    const engine::Object* group = gm.Enemies.at(static_cast<size_t>(mission - 1)).get();
    return group ? group->get<Complete>() : nullptr;
  };
  const Complete* castle = objective(7);
  ASSERT_NE(castle, nullptr);
  EXPECT_ENTRY(castle->flagPirated, CastleFlag::Enemy);
  EXPECT_ENTRY(castle->flagPirated, CastleFlag::Lowering);
  // Missions 9 and 12 read groups 8 and 11, and both need a first wave to send.
  for (int mission : {9, 12}) {
    const Complete* waves = objective(mission);
    ASSERT_NE(waves, nullptr) << "mission " << mission;
    EXPECT_ENTRY(waves->EnemyIndex, Reinforcement::FirstWave) << "mission " << mission;
  }
}

TEST_F(NamedPositionsTest, MenuSceneHasEveryNamedPosition) {
  RegisterMenuScene(*world_);
  ASSERT_TRUE(world_->load_scene_now(kMenuSceneName));
  const MainManager* found = MainManager::Instance();
  ASSERT_NE(found, nullptr);
  const MainManager& mm = *found;

  for (int panel = 0; panel < menu::kPanelCount; ++panel) EXPECT_ENTRY(mm.AllMainPOannels, panel);
  EXPECT_ENTRY(mm.ObjectsForHangerandMainMenu, menu::kMainMenuScenery);
  EXPECT_ENTRY(mm.ObjectsForHangerandMainMenu, menu::kHangarScenery);

  // This loop runs over the table's values, not over a count: each value is itself a position in
  // tanksUnlocking. The lock pairs and route controls checked below index that same list.
  for (int owned : menu::kOwnedControls) EXPECT_ENTRY(mm.tanksUnlocking, owned);
  EXPECT_ENTRY(mm.tanksUnlocking, menu::kTank2Locked);
  EXPECT_ENTRY(mm.tanksUnlocking, menu::kRouteFromMenu);
  EXPECT_ENTRY(mm.tanksUnlocking, menu::kRouteFromHangar);
  // Row tank - 1 holds a tank's pair, so tank 2 reads row 1. Tank 1's row 0 is skipped, and the
  // last tank reads row kTanks - 1.
  for (int tank = 2; tank <= menu::kTanks; ++tank) {
    const menu::LockPair& pair = menu::kLockPairs[static_cast<size_t>(tank - 1)];
    EXPECT_ENTRY(mm.tanksUnlocking, pair.first) << "tank " << tank;
    EXPECT_ENTRY(mm.tanksUnlocking, pair.second) << "tank " << tank;
  }

  for (int option = 0; option < menu::kRateOptionCount; ++option) EXPECT_ENTRY(mm.rateOptions, option);
  for (int object = 0; object < menu::kTutorialObjectCount; ++object)
    EXPECT_ENTRY(mm.objs_deactiveForTut, object);
  EXPECT_ENTRY(mm.objs_ActiveForTut, menu::kCardCloseButton);
  EXPECT_ENTRY(mm.loadingStuff, menu::kLoadingFirstStage);
  EXPECT_ENTRY(mm.loadingStuff, menu::kLoadingSecondStage);
  EXPECT_ENTRY(mm.ObjsForMainTut, menu::guide::kToLevelsHint);
  EXPECT_ENTRY(mm.ObjsForMainTut, menu::guide::kLevelsShopHint);
  EXPECT_ENTRY(mm.ObjsForMainTut, menu::guide::kLevelsSettingsHint);
}

}  // namespace
