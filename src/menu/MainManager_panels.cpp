// Panel navigation, the exit and rating dialogs, the outside pages, the welcome reward
// and the advertisement coin controls.
#include <climits>
#include <cstdint>

#include "menu/MainManager.h"

#include "ads/AdPlacements.h"
#include "menu/MenuTables.h"
#include "platform/animation.h"
#include "platform/object_list.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"

using engine::lists::component_at;
using engine::lists::set_active;
using engine::lists::set_all_active;

namespace {

// Coins only ever grow by rewards here; a balance near the top of the range (an edited
// profile) stays at the top instead of wrapping round to a negative balance.
int AddCoins(int coins, int reward) {
  // The sum is made in 64 bits because overflowing an int is undefined. With a 32-bit int,
  // 2147483600 coins and a reward of 100 give 2147483700, which is above INT_MAX, so 2147483647 is
  // returned.
  const std::int64_t sum = static_cast<std::int64_t>(coins) + reward;
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}

}  // namespace

// Runs the first row whose command matches and stops there. An unknown command falls through the
// loop and does nothing, not even a click sound.
void MainManager::AllPannelBtns(std::string_view command) {
  // run is a plain function pointer, so the lambdas capture nothing and get the menu as their
  // argument. click tells whether the click sound follows the action; the rating rows and LS leave
  // it out.
  struct Row {
    std::string_view command;
    void (*run)(MainManager&);
    bool click;
  };
  static constexpr Row kRows[] = {
      {"levels", [](MainManager& m) { m.OnLevels(); }, true},
      {"missions", [](MainManager& m) { m.OnMissions(); }, true},
      {"backToHanger", [](MainManager& m) { m.OnBackToHanger(); }, true},
      {"backFromLevels", [](MainManager& m) { m.OnBackFromLevels(); }, true},
      {"hanger", [](MainManager& m) { m.OnHanger(); }, true},
      {"backFromHanger", [](MainManager& m) { m.OnBackFromHanger(); }, true},
      {"shop", [](MainManager& m) { m.ShowPanel(menu::kShopPanel, true); }, true},
      {"backFromShop", [](MainManager& m) { m.ShowPanel(menu::kShopPanel, false); }, true},
      {"settings",
       [](MainManager& m) {
         // The tab pair is put back to idle on opening as well as on closing, so the panel starts
         // the same way however it was left.
         m.ShowPanel(menu::kSettingsPanel, true);
         m.ShowPanel(menu::kSettingsTab, false);
         m.ShowPanel(menu::kSettingsTabIdle, true);
       },
       true},
      {"quitSoundPannel",
       [](MainManager& m) {
         m.ShowPanel(menu::kSettingsPanel, false);
         m.ShowPanel(menu::kSettingsTab, false);
         m.ShowPanel(menu::kSettingsTabIdle, true);
       },
       true},
      {"exit", [](MainManager& m) { m.ShowPanel(menu::kExitPanel, true); }, true},
      {"yes", [](MainManager& m) { m.world().quit(); }, true},
      {"no", [](MainManager& m) { m.ShowPanel(menu::kExitPanel, false); }, true},
      {"moregames", [](MainManager& m) { m.OpenPage(m.developerPageUrl); }, true},
      {"privacypolicy", [](MainManager& m) { m.OpenPage(m.privacyPolicyUrl); }, true},
      {"LS", [](MainManager& m) { m.OnLS(); }, false},
      {"rate",
       [](MainManager& m) {
         set_active(m.rateUSPannel, true);
         // The dialog opens first and its close control follows three seconds later, from
         // activeClose.
         m.start_sequence(m.activeClose());
       },
       false},
      {"onestar", [](MainManager& m) { m.ChooseStars(1); }, false},
      {"twostar", [](MainManager& m) { m.ChooseStars(2); }, false},
      {"threestar", [](MainManager& m) { m.ChooseStars(3); }, false},
      {"fourstar", [](MainManager& m) { m.ChooseStars(4); }, false},
      {"fivestar", [](MainManager& m) { m.ChooseStars(5); }, false},
      {"ratelink",
       [](MainManager& m) {
         m.OpenPage(m.storePageUrl);
         m.CloseRating();
         // CloseRating clears the stars but not the options, so the option that ChooseStars turned
         // on has to be hidden here.
         set_active(m.rateOptions, menu::kRateStoreLink, false);
         m.FinishRating();
       },
       false},
      {"nothanks",
       [](MainManager& m) {
         m.CloseRating();
         set_active(m.rateOptions, menu::kRateLowFollowUp, false);
         m.FinishRating();
       },
       false},
      {"close",
       [](MainManager& m) {
         // Closing is not an answer: FinishRating is not called, so the interact key is left alone
         // and the rate button is not disabled. That is why the close control has to be hidden
         // here as well.
         m.CloseRating();
         set_active(m.rateOptions, menu::kRateLowFollowUp, false);
         set_active(m.rateOptions, menu::kRateStoreLink, false);
         set_active(m.rateOptions, menu::kRateClose, false);
       },
       false},
  };
  for (const Row& row : kRows) {
    if (row.command != command) continue;
    row.run(*this);
    if (row.click) ClickSound();
    return;
  }
}

void MainManager::TurnAllPanelsOff() { set_all_active(AllMainPOannels, false); }

// Panels are addressed by their position in AllMainPOannels, so the menu:: constants must match
// the order of that list.
void MainManager::ShowPanel(int position, bool on) { set_active(AllMainPOannels, position, on); }

void MainManager::OnLevels() {
  // hasTPDisplayed stays 0 until play stores 1, so this step belongs to the first-play guide
  // alone.
  if (ProfileStore::GetInt(ProfileKeys::hasTPDisplayed) == 0) Apply(menu::guide::kFirstPlayLevels);
  // At 2 the hangar guide is under way. Its key is not changed here; play moves it to 3.
  if (ProfileStore::GetInt(ProfileKeys::hasCPDisplayed) == 2) {
    Apply(menu::guide::kHangarLevels);
    HandOver();
  }
  ShowPanel(menu::kLevelsPanel, true);
  ShowPanel(menu::kMainMenuPanel, false);
  // The two route objects exclude each other: this one is on when the level list was opened from
  // the main menu, the other when it was opened from the hangar.
  set_active(tanksUnlocking, menu::kRouteFromMenu, true);
  set_active(tanksUnlocking, menu::kRouteFromHangar, false);
  set_active(ObjectsForHangerandMainMenu, menu::kMainMenuScenery, false);
  openLocks();
}

// Switches panels without touching camera, scenery or active_updation, so the state that OnHanger
// set up stays in place behind the level list.
void MainManager::OnMissions() {
  ShowPanel(menu::kHangarPanel, false);
  ShowPanel(menu::kLevelsPanel, true);
  set_active(tanksUnlocking, menu::kRouteFromMenu, false);
  set_active(tanksUnlocking, menu::kRouteFromHangar, true);
  openLocks();
}

// Only panels change here. Camera, scenery and active_updation are not set, so the hangar comes
// back complete only if OnHanger has already prepared them.
void MainManager::OnBackToHanger() {
  TurnAllPanelsOff();
  ShowPanel(menu::kLevelsPanel, false);
  ShowPanel(menu::kMainMenuPanel, false);
  ShowPanel(menu::kHangarPanel, true);
}

void MainManager::OnBackFromLevels() {
  TurnAllPanelsOff();
  ShowPanel(menu::kLevelsPanel, false);
  ShowPanel(menu::kMainMenuPanel, true);
  set_active(ObjectsForHangerandMainMenu, menu::kMainMenuScenery, true);
}

void MainManager::OnHanger() {
  // Lets on_frame refresh the upgrade displays of the tanks; it stays on until OnBackFromHanger
  // clears it.
  active_updation = true;
  // Entering the hangar starts its guide, whether or not a mission asked for it.
  if (ProfileStore::GetInt(ProfileKeys::hasCPDisplayed) != 3)
    ProfileStore::SetInt(ProfileKeys::hasCPDisplayed, 2);
  // After the lines above the key is either 2 or 3, so a finished guide (3) is neither restarted
  // nor shown again.
  if (ProfileStore::GetInt(ProfileKeys::hasCPDisplayed) == 2) Apply(menu::guide::kHangarEntered);
  // Everything goes off before the hangar panel goes on; the other order would hide the hangar
  // panel too.
  TurnAllPanelsOff();
  ShowPanel(menu::kHangarPanel, true);
  set_active(MainMenuCam, false);
  set_active(ObjectsForHangerandMainMenu, menu::kMainMenuScenery, false);
  set_active(ObjectsForHangerandMainMenu, menu::kHangarScenery, true);
}

void MainManager::OnBackFromHanger() {
  active_updation = false;
  ShowPanel(menu::kMainMenuPanel, true);
  ShowPanel(menu::kHangarPanel, false);
  set_active(ObjectsForHangerandMainMenu, menu::kMainMenuScenery, true);
  set_active(ObjectsForHangerandMainMenu, menu::kHangarScenery, false);
  set_active(MainMenuCam, true);
  // Closes an upgrade pop-up that was left open, so it does not reappear at the next visit to the
  // hangar.
  set_all_active(Upgrade_Items, false);
}

void MainManager::OnLS() {
  // Only the hangar guide hands over to level selection this way.
  if (ProfileStore::GetInt(ProfileKeys::hasCPDisplayed) != 2) return;
  Apply(menu::guide::kHangarToLevels);
  ShowPanel(menu::kLevelsPanel, true);
  ShowPanel(menu::kHangarPanel, false);
  // Comes after the guide step above, so whatever HandOver turns on or off has the last word.
  HandOver();
  openLocks();
}

void MainManager::OpenPage(const std::string& url) { world().web().open(url, world().log()); }

void MainManager::ChooseStars(int stars) {
  // Stars only add up until the dialog closes.
  for (int i = 0; i < stars; ++i) set_active(filledStars, i, true);
  // One to three stars lead to the low follow-up, four or five to the store link. Four stars light
  // positions 0 to 3 and show the link.
  set_active(rateOptions, stars <= 3 ? menu::kRateLowFollowUp : menu::kRateStoreLink, true);
}

void MainManager::CloseRating() {
  set_active(rateUSPannel, false);
  // All five stars go dark whatever was chosen, because ChooseStars only turns stars on and the
  // next opening must start empty.
  for (int i = 0; i < 5; ++i) set_active(filledStars, i, false);
}

void MainManager::FinishRating() {
  set_active(rateOptions, menu::kRateClose, false);
  // interact marks that the rating was answered once. A later answer only hides the close control
  // above and leaves the button and its glow alone.
  if (ProfileStore::GetInt(ProfileKeys::interact) != 0) return;
  if (auto* rate = component_at<engine::Button>(rateOptions, menu::kRateButton)) rate->interactable = false;
  if (auto* tween = component_at<engine::Tween>(rateOptions, menu::kRateGlow)) tween->pause();
  ProfileStore::SetInt(ProfileKeys::interact, 1);
}

engine::Sequence MainManager::activeClose() {
  co_await engine::wait(3.0);
  set_active(rateOptions, menu::kRateClose, true);
}

engine::Sequence MainManager::checkConn() {
  co_await engine::wait(2.0);
  set_active(internetConnectivityPannel, false);
}

// Grants the welcome coins and sets the claim key, which on_start tests before it shows the
// welcome panel.
void MainManager::claim() {
  totalAmount = AddCoins(totalAmount, menu::kWelcomeCoins);
  // The balance is stored before ShowStoredCoins, because the counter is read back from the
  // profile and would otherwise show the old amount.
  ProfileStore::SetInt(ProfileKeys::coins, totalAmount);
  ShowStoredCoins();
  ShowPanel(menu::kWelcomePanel, false);
  ProfileStore::SetInt(ProfileKeys::claim, 1);
  ClickSound();
}

void MainManager::shop_Get100Coins() {
  // The notice takes itself down: checkConn hides the panel again after two seconds.
  auto notice = [this] {
    set_active(internetConnectivityPannel, true);
    start_sequence(checkConn());
  };
  if (btnPress) {
    notice();
  } else {
    btnPress = true;
    if (!world().network().reachable()) {
      notice();
    } else {
      AdPlacements::ShopCoins(world());
    }
  }
  ClickSound();
}

void MainManager::Rewarded() {
  // Without a true result nothing is granted and the balance stays as it is.
  if (!AdPlacements::RewardedCoins(world())) return;
  // Granted at once, from the coins shown.
  ProfileStore::SetInt(ProfileKeys::coins, AddCoins(Coins, ads_coins));
  ShowStoredCoins();
  // ShowStoredCoins refreshes Coins but not totalAmount. Purchases subtract from totalAmount and
  // store the result, so without this line the next purchase would wipe out the reward.
  totalAmount = ProfileStore::GetInt(ProfileKeys::coins);
}
