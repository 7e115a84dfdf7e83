#pragma once
// The tutorial of the first missions, on the player's tank: the timed hint sets at the
// start of missions 1 and 2, the smoke markers of missions 2 and 3, and the tutorial's
// zones ("check1" to "check4"), which reveal practice targets, hold the tank for the swipe
// hint and end mission 1 in victory.
//
// A hint set k is the hint panel with position k of textDetail, ArrowsForJoySktick and
// Hands (HintSet in MissionLists.h); showing or hiding it switches those four objects.
#include <cstddef>
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/sequence.h"

class TutorialManager : public engine::Behaviour<TutorialManager> {
 public:
  using ObjectList = std::vector<engine::Ref<engine::Object>>;

  ObjectList SmokeCollectablesForJoyStick;          // SmokeMarker: each with a box collider
  engine::Ref<engine::Object> TutorialInformation;  // the hint panel
  ObjectList ArrowsForJoySktick;                    // HintSet: the joystick's arrow
  ObjectList textDetail;                            // HintSet: the words
  ObjectList Hands;                                 // HintSet: the pointing hand
  ObjectList ArrowsDestination;                     // WayArrow
  // While true, "check2" brings the swipe hint; set at start and never cleared.
  bool disableSwipeScreen = false;
  ObjectList DummyTAnkForTutorial;  // PracticeTarget

  // Set-up, when the mission starts; missions past 3 get nothing.
  void on_start() override;
  // The tank entered a trigger volume: the volume's tag picks the zone's effect. Entering
  // a zone again repeats it.
  void on_trigger_enter(engine::Collider& other) override;

  engine::Sequence disableFarword();
  engine::Sequence disableRight();
  engine::Sequence leftArrow();
  engine::Sequence disableLeft();
  // Shows the swipe hint and holds the tank still: its body turns kinematic until the gun
  // reset (or the aim's release control) lets it go, and the joystick goes away.
  engine::Sequence swipeScreen();

 private:
  void ShowHintSet(int set, bool on) const;
  void SetMarker(int marker, bool on) const;
};
