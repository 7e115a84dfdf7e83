/*
 * Runs the guided hints of missions 1 to 3, by timers and by the zones the tank enters. on_start
 * picks the opening by mission number: mission 1 takes its drive hint down after a wait, mission 2
 * starts a chain of sequences for the turn hints, and mission 3 only shows its marker. From then
 * on on_trigger_enter acts on the zone's tag, whatever the mission, swapping markers for practice
 * targets or starting the victory work. The scene lists are addressed by fixed indexes, so their
 * order matters.
 */
#include "tutorial/TutorialManager.h"

#include "mission/GameManager.h"
#include "mission/MissionLists.h"
#include "platform/object_list.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

using engine::lists::set_active;
using engine::lists::set_all_active;

namespace {

// Mission 2's turn hints run one after the other: right hidden at 5 s, left shown at 7 s and
// hidden at 10 s.
constexpr double kDriveHintSeconds = 5.0;
constexpr double kTurnRightSeconds = 5.0;
constexpr double kBetweenTurnHints = 2.0;
constexpr double kTurnLeftSeconds = 3.0;
constexpr double kSwipeHintDelay = 0.1;

int Mission() {
  const GameManager* gm = GameManager::Instance();
  return gm ? gm->templvl : 0;
}

void EnableCollider(engine::Object* o, bool on) {
  if (!o) return;
  if (auto* box = o->get<engine::Collider>()) box->set_enabled(on);
}

}  // namespace

// One index picks the matching text, arrow and hand from three parallel lists. The information
// object is shared by the sets, so hiding one set hides it too.
void TutorialManager::ShowHintSet(int set, bool on) const {
  set_active(TutorialInformation, on);
  set_active(textDetail, set, on);
  set_active(ArrowsForJoySktick, set, on);
  set_active(Hands, set, on);
}

void TutorialManager::SetMarker(int marker, bool on) const {
  set_active(SmokeCollectablesForJoyStick, marker, on);
}

void TutorialManager::on_start() {
  disableSwipeScreen = true;
  switch (Mission()) {
    case 1:
      for (const auto& marker : SmokeCollectablesForJoyStick) {
        set_active(marker, false);
        EnableCollider(marker.get(), false);
      }
      // This sequence only takes the drive hint down; on_start does not put it up, so it has to be
      // showing already.
      start_sequence(disableFarword());
      break;
    case 2:
      EnableCollider(engine::lists::at(SmokeCollectablesForJoyStick, SmokeMarker::FiringPoint), true);
      SetMarker(SmokeMarker::FiringPoint, true);
      ShowHintSet(HintSet::TurnRight, true);
      start_sequence(disableRight());
      break;
    case 3:
      EnableCollider(engine::lists::at(SmokeCollectablesForJoyStick, SmokeMarker::Outpost), true);
      SetMarker(SmokeMarker::Outpost, true);
      break;
    default:
      break;
  }
}

engine::Sequence TutorialManager::disableFarword() {
  co_await engine::wait(kDriveHintSeconds);
  ShowHintSet(HintSet::Drive, false);
}

engine::Sequence TutorialManager::disableRight() {
  co_await engine::wait(kTurnRightSeconds);
  ShowHintSet(HintSet::TurnRight, false);
  start_sequence(leftArrow());
}

engine::Sequence TutorialManager::leftArrow() {
  co_await engine::wait(kBetweenTurnHints);
  ShowHintSet(HintSet::TurnLeft, true);
  start_sequence(disableLeft());
}

engine::Sequence TutorialManager::disableLeft() {
  co_await engine::wait(kTurnLeftSeconds);
  ShowHintSet(HintSet::TurnLeft, false);
}

engine::Sequence TutorialManager::swipeScreen() {
  co_await engine::wait(kSwipeHintDelay);
  ShowHintSet(HintSet::Swipe, true);
  // The hull is held still for the swipe step; in mission 2 resetMainGun::resetGunPos lets it go
  // again.
  if (GameManager* gm = GameManager::Instance()) {
    if (engine::Object* tank = gm->Hvy_Tank.get())
      if (auto* body = tank->get<engine::RigidBody>()) body->is_kinematic = true;
    set_active(gm->ObjsTo_DeActive, Control::Joystick, false);
  }
}

void TutorialManager::on_trigger_enter(engine::Collider& other) {
  const engine::Object& zone = other.object();
  GameManager* gm = GameManager::Instance();
  if (zone.compare_tag("check1")) {
    SetMarker(SmokeMarker::Finish, false);
    set_active(ArrowsDestination, WayArrow::FinishNear, false);
    set_active(ArrowsDestination, WayArrow::FinishFar, false);
    if (gm) gm->startVictoryWork();
  } else if (zone.compare_tag("check2")) {
    // The swipe hint waits in its own sequence, so the rest of this zone's changes do not wait for
    // it.
    if (disableSwipeScreen) start_sequence(swipeScreen());
    SetMarker(SmokeMarker::FiringPoint, false);
    set_active(ArrowsDestination, WayArrow::FiringPointNear, false);
    set_active(ArrowsDestination, WayArrow::FiringPointFar, false);
    if (gm) set_active(gm->ObjsTo_DeActive, Control::MissionControls, true);
    set_active(DummyTAnkForTutorial, PracticeTarget::FirstShot, true);
  } else if (zone.compare_tag("check3")) {
    SetMarker(SmokeMarker::LastTarget, false);
    set_active(DummyTAnkForTutorial, PracticeTarget::LastShot, true);
  } else if (zone.compare_tag("check4")) {
    // Hides the whole marker list, where the other zones each hide one entry.
    set_all_active(SmokeCollectablesForJoyStick, false);
    set_active(DummyTAnkForTutorial, PracticeTarget::Outpost, true);
  }
}
