// Mission selection: the level buttons' states, the level cards, and Play with its
// loading screen.
#include <string>

#include "menu/MainManager.h"
#include "menu/MenuTables.h"
#include "platform/animation.h"
#include "platform/object_list.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"

using engine::lists::at;
using engine::lists::set_active;
using engine::lists::set_all_active;

// Turns the profile's mission progress into button looks, and a tapped button into a loaded
// mission. openLocks styles the buttons from lockopenedNo, which LoadMainMenu must have set first.
// levelLoad keeps the chosen mission in the static LevelPlayed and in the profile, and play stores
// it again before loading starts. The loading runs as two chained sequences: loading swaps the two
// stages, then starts LevelStart, which loads the scene. On the way, levelLoad and play also move
// the guides' profile keys on.
void MainManager::openLocks() {
  for (int i = 0; i < static_cast<int>(locks.size()); ++i) {
    // lockopenedNo is the zero-based index of the next mission: with 2, buttons 0 and 1 look
    // completed, button 2 is next and 3 onward are locked.
    const menu::LevelLook& look = i < lockopenedNo    ? menu::kCompletedLevel
                                  : i == lockopenedNo ? menu::kNextLevel
                                                      : menu::kLockedLevel;
    if (engine::Image* button = at(allLevelImg, i)) {
      button->color = look.background.color();
      // A lock covers its button: a mission that is not open cannot be chosen.
      if (auto* b = button->object().get<engine::Button>()) b->interactable = !look.lock_shown;
    }
    if (engine::Text* label = at(allLevelNotxts, i)) label->color = look.label.color();
    set_active(locks, i, look.lock_shown);
  }
}

void MainManager::CheckLevelComp_Scrollval() {
  if (ProfileStore::IsSet(ProfileKeys::enableScroll)) {
    SetTutorialControls(true);
    set_active(objs_deactiveForTut, menu::kScrollHintLeft, true);
    set_active(objs_deactiveForTut, menu::kScrollHintRight, true);
  }
  // When no position comes back for the completed count, the list stays where it is.
  if (const auto position = menu::ScrollPositionFor(ProfileStore::GetInt(ProfileKeys::Levelcompleted)))
    if (engine::ScrollView* scroll = scrollbar.get()) scroll->set_horizontal_position(*position);
}

void MainManager::levelLoad(int levelno) {
  ClickSound();
  FirstPlayLevelChosen();
  LevelPlayed = levelno;
  // Every card goes off first, so choosing another level cannot leave two cards showing.
  hideLvlDetail();
  if (engine::Image* ribbon = red_ribbon.get()) ribbon->set_enabled(true);
  ProfileStore::SetInt(ProfileKeys::LevelNo, LevelPlayed);
  if (engine::Text* title = levelNoTxt.get()) title->text = "Level" + std::to_string(levelno);
  // Missions count from 1 and cards from 0, so level 3 opens card 2.
  if (engine::Object* card = at(alllevelDetail, levelno - 1)) {
    card->set_active(true);
    if (auto* tween = card->get<engine::Tween>()) tween->restart();
  }
  // At 2 the level 1 prompt is showing. Storing 3 marks it as followed, which stops LoadTutorial
  // from starting it again at the next menu start.
  if (levelno == 1 && ProfileStore::GetInt(ProfileKeys::popUpbtn) == 2) {
    Apply(menu::guide::kLevel1Chosen);
    SetLevelAttention(1, false);
    ProfileStore::SetInt(ProfileKeys::popUpbtn, 3);
  }
  if (levelno == 2 && ProfileStore::GetInt(ProfileKeys::popUpbtnl2) == 2) {
    Apply(menu::guide::kLevel2Chosen);
    SetLevelAttention(2, false);
    ProfileStore::SetInt(ProfileKeys::popUpbtnl2, 3);
  }
  if (levelno == menu::kComingSoonLevel) {
    // Replaces the "Level" title set above, so it has to come after it.
    if (engine::Text* title = levelNoTxt.get()) title->text = "Coming Soon";
    set_all_active(PlaybtnComingsoon, false);
  }
}

void MainManager::hideLvlDetail() { set_all_active(alllevelDetail, false); }

void MainManager::play() {
  Apply(menu::guide::kFirstPlayPlay);
  // From now on LoadTutorial skips the first-play guide and FirstPlayLevelChosen shows the card's
  // close button.
  ProfileStore::SetInt(ProfileKeys::hasTPDisplayed, 1);
  if (ProfileStore::GetInt(ProfileKeys::hasCPDisplayed) == 2) {
    Apply(menu::guide::kHangarPlay);
    ProfileStore::SetInt(ProfileKeys::hasCPDisplayed, 3);
  }
  // Reads the key again, so a guide that the block above has just moved from 2 to 3 gets its
  // controls back in this same call.
  if (ProfileStore::GetInt(ProfileKeys::hasCPDisplayed) == 3) SetTutorialControls(true);
  ProfileStore::SetInt(ProfileKeys::LevelNo, LevelPlayed);
  ShowPanel(menu::kLoadingPanel, true);
  start_sequence(loading());
  // Pressing Play ends the level 2 prompt too, whichever level was chosen.
  if (ProfileStore::GetInt(ProfileKeys::popUpbtnl2) == 2) {
    SetLevelAttention(2, false);
    ProfileStore::SetInt(ProfileKeys::popUpbtnl2, 3);
  }
  ClickSound();
}

engine::Sequence MainManager::loading() {
  co_await engine::next_frame();
  set_active(loadingStuff, menu::kLoadingFirstStage, true);
  co_await engine::wait(1.0);
  set_active(loadingStuff, menu::kLoadingFirstStage, false);
  set_active(loadingStuff, menu::kLoadingSecondStage, true);
  start_sequence(LevelStart());
}

engine::Sequence MainManager::LevelStart() {
  co_await engine::wait(2.0);
  // Reached about three seconds after Play: one frame and one second in loading, then two seconds
  // here.
  world().load_scene(menu::kMissionScene);
}
