// The menu start, the frame step, and the sounds and coin counter every part shares.
#include <string>

#include "audio/BGMusicScript.h"
#include "audio/SoundMenager.h"
#include "audio/othersound.h"
#include "menu/MainManager.h"
#include "menu/MenuTables.h"
#include "platform/object_list.h"
#include "profile/ProfileStore.h"

using engine::lists::set_active;

// Builds the menu from the profile once, then does the little work needed per frame. on_start
// repairs the tank index, fills the ownership flags, moves the guides on and finally shows the
// main menu, in an order the later steps depend on. The coin balance exists three times: in the
// profile, in Coins for the counter and in totalAmount for purchases. ShowStoredCoins brings only
// Coins up to date, so code that changes the balance must take care of totalAmount itself.
engine::Static<engine::Ref<MainManager>> MainManager::instance;
engine::Static<int> MainManager::LevelPlayed{0};

void MainManager::on_start() {
  instance = engine::Ref<MainManager>(this);
  if (!ProfileStore::IsSet(ProfileKeys::claim)) ShowPanel(menu::kWelcomePanel, true);

  // The music object of the first scene plays on; the menu wants it on and flat.
  if (BGMusicScript* music = BGMusicScript::Instance()) {
    if (engine::AudioSource* source = music->Music()) source->set_enabled(true);
    music->play();
    if (engine::AudioSource* source = music->Music()) source->set_spatial_blend(0.f);
  }

  // The showroom only ever stores 0 to 7; anything else (an edited or damaged profile)
  // would point past the tank lists, so it shows tank 1 instead.
  presentTank = ProfileStore::GetInt(ProfileKeys::presentTankPlayed);
  if (presentTank < 0 || presentTank >= menu::kTanks) presentTank = 0;

  CheckUnlockTanks_Cond();
  LoadTutorial();
  LoadMainMenu();
  // Has to follow LoadTutorial, which switches the level list's controls off during the first-play
  // guide. With enableScroll set they are switched on again here; the other order would leave them
  // off.
  CheckLevelComp_Scrollval();
  btnPress = false;
  active_updation = false;

  // 1 asks for the level 2 prompt. Storing 2 marks it as showing, the state that levelLoad and
  // play look for.
  if (ProfileStore::GetInt(ProfileKeys::popUpbtnl2) == 1) {
    SetLevelAttention(2, true);
    ProfileStore::SetInt(ProfileKeys::popUpbtnl2, 2);
  }
  // BuyUpgrade sets missionbtn at the last step of the upgrade guide; until then the mission hints
  // stay off at each start.
  if (!ProfileStore::IsSet(ProfileKeys::missionbtn))
    for (int hint : menu::guide::kMissionHints) set_active(ObjsForMainTut, hint, false);
}

void MainManager::LoadMainMenu() {
  // Comes first because it clears all of tanksUnlocking and would undo the entries set further
  // down.
  ShowTanks();

  Coins = ProfileStore::GetInt(ProfileKeys::coins);
  if (engine::Text* t = coinsText.get()) t->text = std::to_string(Coins);
  totalAmount = ProfileStore::GetInt(ProfileKeys::coins);
  Gems = ProfileStore::GetInt(ProfileKeys::gems);
  if (engine::Text* t = gemsText.get()) t->text = std::to_string(Gems);
  totalGems = ProfileStore::GetInt(ProfileKeys::gems);

  set_active(tanksUnlocking, menu::kOwnedControls[0], true);
  set_active(tanksUnlocking, menu::kOwnedControls[1], true);
  set_active(tanksUnlocking, menu::kTank2Locked, false);

  ShowPanel(menu::kMainMenuPanel, true);
  set_active(MainMenuCam, true);
  set_active(ObjectsForHangerandMainMenu, menu::kMainMenuScenery, true);
  set_active(ObjectsForHangerandMainMenu, menu::kHangarScenery, false);

  // LockOpened counts the open missions and is at least 1, so a new profile gets index 0 and its
  // first button is the next mission. A stored 4 gives index 3: buttons 0 to 2 are completed and 3
  // is next.
  if (ProfileStore::GetInt(ProfileKeys::LockOpened) == 0) ProfileStore::SetInt(ProfileKeys::LockOpened, 1);
  lockopenedNo = ProfileStore::GetInt(ProfileKeys::LockOpened) - 1;

  set_active(tanksUnlocking, menu::kRouteFromMenu, false);
  set_active(tanksUnlocking, menu::kRouteFromHangar, false);
}

void MainManager::on_frame() {
  // The upgrade badge waits until the hangar guide is over, then follows the balance in both
  // directions.
  if (ProfileStore::GetInt(ProfileKeys::hasCPDisplayed) == 3)
    set_active(upgradeIcon, totalAmount >= menu::kUpgradeBadgeCoins);
  // All eight tanks are refreshed, not just the shown one, but only while active_updation is on.
  if (active_updation) {
    UpdtationForTank1();
    UpdtationForTank2();
    UpdtationForTank3();
    UpdtationForTank4();
    UpdtationForTank5();
    UpdtationForTank6();
    UpdtationForTank7();
    UpdtationForTank8();
  }
  if (ProfileStore::GetInt(ProfileKeys::popUpbtnl2) == 3) SetLevelAttention(2, false);
}

// Silent when the slider value is 0 or there is no sound object, so callers need no test of their
// own.
void MainManager::ClickSound() const {
  if (othersound::slidval.get() > 0.f)
    if (SoundMenager* sounds = SoundMenager::Singlton()) sounds->PlaySound(SoundGame::Button);
}

void MainManager::UpgradeSound() const {
  if (othersound::slidval.get() > 0.f)
    if (SoundMenager* sounds = SoundMenager::Singlton()) sounds->PlaySound(SoundGame::Upgrade);
}

// Reads the balance back from the profile, so callers must store the new amount first.
void MainManager::ShowStoredCoins() {
  Coins = ProfileStore::GetInt(ProfileKeys::coins);
  if (engine::Text* t = coinsText.get()) t->text = std::to_string(Coins);
}
