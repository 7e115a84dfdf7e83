// The upgrade screen: the stat pop-ups, buying the three levels of each stat, and the
// refresh of every tank's buy controls, fill bars and values while the hangar is open.
#include <array>
#include <charconv>
#include <string>

#include "menu/MainManager.h"
#include "menu/MenuTables.h"
#include "platform/object_list.h"
#include "profile/ProfileStore.h"

using engine::lists::at;
using engine::lists::set_active;
using engine::lists::set_all_active;

namespace {

// The stat keys, made once: the refresh reads 32 of them every frame.
const std::string& StatKeyOf(int tank, int stat) {
  // The lambda runs on the first call only, and the table then lives as long as the program, so
  // callers may hold the returned reference. Tanks count from 1 and stats from 0, with no range
  // check.
  static const auto kKeys = [] {
    std::array<std::array<std::string, menu::kStats>, menu::kTanks> keys;
    for (int t = 1; t <= menu::kTanks; ++t)
      for (int s = 0; s < menu::kStats; ++s)
        keys[static_cast<size_t>(t - 1)][static_cast<size_t>(s)] =
            ProfileKeys::StatKey(menu::kStatOf[static_cast<size_t>(s)], t);
    return keys;
  }();
  return kKeys[static_cast<size_t>(tank - 1)][static_cast<size_t>(stat)];
}

// Each tank has four pop-ups in a row: tank 3 with stat 1 gives 4 * 2 + 1 = 9.
int PopupOf(int tank, int stat) { return 4 * (tank - 1) + stat; }

void ShowNumber(engine::Text* text, const std::vector<int>& amounts, int position) {
  // A missing text or a position outside the amounts leaves the display as it is, so a short list
  // does no harm.
  if (!text || position < 0 || static_cast<size_t>(position) >= amounts.size()) return;
  // Sixteen characters hold any 32-bit int, since -2147483648 takes 11, so the conversion cannot
  // run out of room.
  char buf[16];
  const auto end = std::to_chars(buf, buf + sizeof buf, amounts[static_cast<size_t>(position)]).ptr;
  const std::string_view shown(buf, static_cast<size_t>(end - buf));
  // This runs every frame while the hangar is open, so the text is written only when the number
  // has changed.
  if (text->text != shown) text->text.assign(shown);
}

}  // namespace

const MainManager::TankLists& MainManager::ListsOf(int tank) {
  // The table holds pointers to members, not to the lists of one menu, so it can be static;
  // RefreshTank joins them with this.
  static const std::array<TankLists, menu::kTanks> kLists = {{
      {&MainManager::BuyBtnsTank1, &MainManager::RefillTank1, &MainManager::PlusBtnsTank1,
       &MainManager::T1CurrentValue, &MainManager::CurrentAmounts},
      {&MainManager::BuyBtnsTank2, &MainManager::RefillTank2, &MainManager::PlusBtnsTank2,
       &MainManager::T2CurrentValue, &MainManager::CurrentAmountsT2},
      {&MainManager::BuyBtnsTank3, &MainManager::RefillTank3, &MainManager::PlusBtnsTank3,
       &MainManager::T3CurrentValue, &MainManager::CurrentAmountsT3},
      {&MainManager::BuyBtnsTank4, &MainManager::RefillTank4, &MainManager::PlusBtnsTank4,
       &MainManager::T4CurrentValue, &MainManager::CurrentAmountsT4},
      {&MainManager::BuyBtnsTank5, &MainManager::RefillTank5, &MainManager::PlusBtnsTank5,
       &MainManager::T5CurrentValue, &MainManager::CurrentAmountsT5},
      {&MainManager::BuyBtnsTank6, &MainManager::RefillTank6, &MainManager::PlusBtnsTank6,
       &MainManager::T6CurrentValue, &MainManager::CurrentAmountsT6},
      {&MainManager::BuyBtnsTank7, &MainManager::RefillTank7, &MainManager::PlusBtnsTank7,
       &MainManager::T7CurrentValue, &MainManager::CurrentAmountsT7},
      {&MainManager::BuyBtnsTank8, &MainManager::RefillTank8, &MainManager::PlusBtnsTank8,
       &MainManager::T8CurrentValue, &MainManager::CurrentAmountsT8},
  }};
  return kLists[static_cast<size_t>(tank - 1)];
}

// Level 0 marks a command that opens a pop-up; higher levels buy. An unknown command is ignored
// without a sound.
void MainManager::AllUpgrades(std::string_view command) {
  const menu::UpgradeCommand* c = menu::FindUpgradeCommand(command);
  if (!c) return;
  if (c->level == 0) OpenUpgrade(c->text, c->tank, c->stat);
  else BuyUpgrade(c->text, c->tank, c->stat, c->level);
}

// Tank 1 needs no ownership test, and its pop-ups come first in the list, so the stat is already
// the position. It is also the only tank with guide steps.
void MainManager::OpenUpgrade(std::string_view command, int tank, int stat) {
  if (tank == 1) {
    set_all_active(Upgrade_Items, false);
    set_active(Upgrade_Items, stat, true);
    if (ProfileStore::GetInt(ProfileKeys::hasCPDisplayed) == 2)
      if (const auto* step = menu::guide::FindUpgradeStep(command)) Apply(step->step);
  } else if (IsTankUnlocked(tank)) {
    set_all_active(Upgrade_Items, false);
    set_active(Upgrade_Items, PopupOf(tank, stat), true);
    set_active(upgradeToUnlocktext, false);
  } else {
    // A locked tank gets this text instead of a pop-up; ShowTanks hides it again when the showroom
    // is redrawn.
    set_active(upgradeToUnlocktext, true);
  }
  ClickSound();
}

void MainManager::BuyUpgrade(std::string_view command, int tank, int stat, int level) {
  const std::string& key = StatKeyOf(tank, stat);
  // Levels count from 1 and prices from 0, so level 3 reads entry 2.
  const int price = menu::kUpgradePrice[static_cast<size_t>(level - 1)];
  // Only a level above the stored one is sold: a second tap that arrives before the
  // screen refreshes would otherwise pay again for the same level, and a lower level
  // would take a bought one away.
  const bool raises = ProfileStore::UpgradeLevel(tank, ProfileStore::GetInt(key)) < level;
  // With level 1 stored, a request for level 2 passes and one for level 1 does not. The balance
  // must be above the price; having exactly the price is not enough.
  if (raises && ProfileStore::GetInt(ProfileKeys::coins) > price) {
    totalAmount -= price;
    ProfileStore::SetInt(ProfileKeys::coins, totalAmount);
    ShowStoredCoins();
    // What is stored is the tank's own value for the level, not the level number; UpgradeLevel
    // turns it back into a level when it is read.
    ProfileStore::SetInt(key, ProfileStore::UpgradeValue(tank, level));
    // The guide moves on only after a sale of a first level on tank 1, so a refused purchase
    // leaves its hints in place.
    if (tank == 1 && level == 1 && ProfileStore::GetInt(ProfileKeys::hasCPDisplayed) == 2)
      if (const auto* step = menu::guide::FindUpgradeStep(command)) {
        Apply(step->step);
        // on_start looks for this key and, once it is set, no longer hides the mission hints.
        if (step->last) ProfileStore::SetInt(ProfileKeys::missionbtn, 1);
      }
  }
  // The sound depends on the command alone, so it plays whether or not anything was bought.
  if (command == menu::kClickingUpgrade) ClickSound();
  else UpgradeSound();
}

void MainManager::RefreshTank(int tank) {
  const TankLists& lists = ListsOf(tank);
  const ObjectList& buy = this->*lists.buy;
  const ImageList& bars = this->*lists.refill;
  const ObjectList& plus = this->*lists.plus;
  const TextList& values = this->*lists.values;
  const std::vector<int>& amounts = this->*lists.amounts;

  for (int s = 0; s < menu::kStats; ++s) {
    const int stored = ProfileStore::GetInt(StatKeyOf(tank, s));
    // A level of 0 with a stored 0 is a stat not yet upgraded and is drawn; a level of 0 with any
    // other number stored is skipped below.
    const int level = ProfileStore::UpgradeLevel(tank, stored);
    // Another tank's value (or any stray number) leaves the display as it is.
    if (stored != 0 && level == 0) continue;
    // Three buy controls belong to each stat, and the one at the current level is shown. Stat 2 at
    // level 1 uses positions 6 to 8 and shows 7; at level 3 none matches, so all three are hidden.
    for (int j = 0; j < menu::kUpgradeLevels; ++j) set_active(buy, 3 * s + j, j == level);
    // At level 0 the bar keeps the fill it has, and the fill table is not read at index -1. Level
    // 3 is full without a table entry.
    if (engine::Image* bar = at(bars, s); bar && level > 0)
      bar->set_fill_amount(level == 3 ? 1.f : menu::kUpgradeFill[tank - 1][s][level - 1]);
    // Each stat has four amounts, for levels 0 to 3: stat 2 at level 1 shows position 4 * 2 + 1 =
    // 9.
    ShowNumber(at(values, s), amounts, 4 * s + level);
    if (level == 3) {
      // A finished stat closes its pop-up and loses its plus button. OpenUpgrade does not look at
      // the level, so hiding the button is what keeps the pop-up from being opened there again.
      set_active(Upgrade_Items, PopupOf(tank, s), false);
      set_active(plus, s, false);
    }
  }
}

// on_frame calls these fixed entries in turn; all of them share RefreshTank, so a change there
// reaches every tank.
void MainManager::UpdtationForTank1() { RefreshTank(1); }
void MainManager::UpdtationForTank2() { RefreshTank(2); }
void MainManager::UpdtationForTank3() { RefreshTank(3); }
void MainManager::UpdtationForTank4() { RefreshTank(4); }
void MainManager::UpdtationForTank5() { RefreshTank(5); }
void MainManager::UpdtationForTank6() { RefreshTank(6); }
void MainManager::UpdtationForTank7() { RefreshTank(7); }
void MainManager::UpdtationForTank8() { RefreshTank(8); }
