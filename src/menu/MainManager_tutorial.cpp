// The menu guides: the first-play guide (until Play is pressed once), the level
// buttons' attention animations, and the hangar guide through tank 1's first upgrades.
// Profile keys carry every guide from one menu visit to the next.
#include "menu/MainManager.h"
#include "menu/MenuTables.h"
#include "platform/animation.h"
#include "platform/object_list.h"
#include "profile/ProfileStore.h"

using engine::lists::at;
using engine::lists::component_at;
using engine::lists::set_active;

// Runs the guides as small state machines whose states are profile keys. For the level prompts and
// the hangar guide, 1 means asked for, 2 showing and 3 done; the first-play key goes from 0 to 1
// when Play is pressed. The steps themselves are data that Apply turns into hints and arrows.
// LoadTutorial picks up the stored states at menu start, and the panel, level and upgrade methods
// move them on.
void MainManager::LoadTutorial() {
  const int first_play = ProfileStore::GetInt(ProfileKeys::hasTPDisplayed);
  if (first_play == 0) {
    Apply(menu::guide::kFirstPlayStart);
    SetTutorialControls(false);
  }
  if (first_play == 1) set_active(objs_deactiveForTut, menu::kFirstPlayBadge, false);

  // Any state but 3 goes back to 1 and then to 2 below, so the level 1 prompt returns at every
  // menu start until that level is chosen.
  if (ProfileStore::GetInt(ProfileKeys::popUpbtn) != 3) ProfileStore::SetInt(ProfileKeys::popUpbtn, 1);
  if (ProfileStore::GetInt(ProfileKeys::popUpbtn) == 1) {
    SetLevelAttention(1, true);
    ProfileStore::SetInt(ProfileKeys::popUpbtn, 2);
  }

  // A mission asked for the hangar guide: it starts now.
  if (ProfileStore::GetInt(ProfileKeys::hasCPDisplayed) == 1) {
    Apply(menu::guide::kHangarRequested);
    ProfileStore::SetInt(ProfileKeys::hasCPDisplayed, 2);
  }
}

void MainManager::DelayTut() { Apply(menu::guide::kFirstPlayDelay); }

void MainManager::FirstPlayLevelChosen() {
  if (ProfileStore::GetInt(ProfileKeys::hasTPDisplayed) != 0) {
    set_active(objs_ActiveForTut, menu::kCardCloseButton, true);
    return;
  }
  // During the first-play guide the card's close button is withheld, and the guide's next step
  // follows two seconds later.
  set_active(objs_ActiveForTut, menu::kCardCloseButton, false);
  invoke("DelayTut", 2.0, [this] { DelayTut(); });
}

// Removals run before additions, so a hint or arrow named in both lists of a step ends up visible.
void MainManager::Apply(const menu::GuideStep& step) {
  for (int h : step.hints_off) set_active(ObjsForMainTut, h, false);
  for (int a : step.arrows_off) set_active(ArrowsForTut, a, false);
  for (int h : step.hints_on) set_active(ObjsForMainTut, h, true);
  for (int a : step.arrows_on) set_active(ArrowsForTut, a, true);
}

// Ends the hangar part of the guide: some hints keep their place, but their buttons no longer
// respond.
void MainManager::HandOver() {
  Apply(menu::guide::kHandOver);
  for (int h : menu::guide::kHandOverLockedHints)
    if (engine::Button* b = component_at<engine::Button>(ObjsForMainTut, h)) b->interactable = false;
}

void MainManager::SetLevelAttention(int mission, bool on) {
  // Missions count from 1 and buttons from 0. A missing button or animation is skipped.
  if (engine::Image* level = at(allLevelImg, mission - 1))
    if (auto* attention = level->object().get<engine::Animation>()) attention->set_enabled(on);
}

// Switches the level list's scrolling and the button for more missions together, so a guide cannot
// leave one of them usable without the other.
void MainManager::SetTutorialControls(bool on) {
  if (auto* scroll = component_at<engine::ScrollView>(objs_deactiveForTut, menu::kLevelList))
    scroll->input_enabled = on;
  if (auto* button = component_at<engine::Button>(objs_deactiveForTut, menu::kMoreMissionsButton))
    button->interactable = on;
}
