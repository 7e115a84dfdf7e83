// The hangar showroom: stepping through the eight tanks (showing a tank selects it),
// the ownership display, and buying tanks with coins.
#include <array>

#include "menu/MainManager.h"
#include "menu/MenuTables.h"
#include "platform/object_list.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"

using engine::lists::set_active;
using engine::lists::set_all_active;

// Steps through the tanks and keeps their ownership in the profile and in these static flags.
// presentTank is a zero-based index, and tank numbers are one higher; nextTank and prevTank move
// the index, then ShowTanks redraws from it and stores the selection. Each tank has two profile
// keys: the bought key decides what the showroom displays and sells, while the unlock key is
// copied into the flags by CheckUnlockTanks_Cond. IsTankUnlocked answers from the flags alone, so
// that copy has to run before the upgrade screen asks.
engine::Static<bool> MainManager::is_tank2unlock{false};
engine::Static<bool> MainManager::is_tank3unlock{false};
engine::Static<bool> MainManager::is_tank4unlock{false};
engine::Static<bool> MainManager::is_tank5unlock{false};
engine::Static<bool> MainManager::is_tank6unlock{false};
engine::Static<bool> MainManager::is_tank7unlock{false};
engine::Static<bool> MainManager::is_tank8unlock{false};

namespace {

// Tank 1 has no flag and numbers outside the range have none either, so one null test covers both
// for the callers. Tank 3 reads entry 2, which is is_tank3unlock.
engine::Static<bool>* FlagOf(int tank) {
  static const std::array<engine::Static<bool>*, menu::kTanks> kFlags = {
      nullptr,
      &MainManager::is_tank2unlock,
      &MainManager::is_tank3unlock,
      &MainManager::is_tank4unlock,
      &MainManager::is_tank5unlock,
      &MainManager::is_tank6unlock,
      &MainManager::is_tank7unlock,
      &MainManager::is_tank8unlock,
  };
  return tank >= 1 && tank <= menu::kTanks ? kFlags[static_cast<size_t>(tank - 1)] : nullptr;
}

// The bought key and the unlock key of tank N, read with the tank's own default.
int Bought(int tank) {
  return ProfileStore::GetInt(ProfileKeys::NeverActiveKey(tank), menu::OwnershipDefault(tank));
}
int Unlocked(int tank) {
  return ProfileStore::GetInt(ProfileKeys::UnlockKey(tank), menu::OwnershipDefault(tank));
}

}  // namespace

bool MainManager::IsTankUnlocked(int tank) {
  if (tank == 1) return true;
  const engine::Static<bool>* flag = FlagOf(tank);
  return flag && flag->get();
}

// Ignores tank 1 and numbers out of range, which is why ShowTanks can pass tank 1 without a test.
void MainManager::SetTankUnlocked(int tank, bool owned) {
  if (engine::Static<bool>* flag = FlagOf(tank)) *flag = owned;
}

void MainManager::CheckUnlockTanks_Cond() {
  for (int tank = 2; tank <= menu::kTanks; ++tank) {
    // Any value but 1 is stored as 0. A key that is not set counts with the tank's default, so a
    // tank owned by default passes this test and gets its flag.
    if (Unlocked(tank) != 1) ProfileStore::SetInt(ProfileKeys::UnlockKey(tank), 0);
    SetTankUnlocked(tank, Unlocked(tank) == 1);
  }
}

void MainManager::ShowOwnedControls() {
  for (int position : menu::kOwnedControls) set_active(tanksUnlocking, position, true);
}

void MainManager::ShowLockPair(int tank, bool on) {
  // Tank 1 is never locked, and the upper bound keeps the index inside the pair table.
  if (tank < 2 || tank > menu::kTanks) return;
  const menu::LockPair& pair = menu::kLockPairs[static_cast<size_t>(tank - 1)];
  set_active(tanksUnlocking, pair.first, on);
  set_active(tanksUnlocking, pair.second, on);
}

void MainManager::ShowTanks() {
  const int shown = presentTank;
  const int tank = shown + 1;
  tempTank = shown;
  ClickSound();

  for (int i = 0; i < static_cast<int>(TanksInHanger.size()); ++i) {
    set_active(TanksInHanger, i, i == tempTank);
    set_active(upgarde_Pannels, i, i == tempTank);
  }
  // The main menu scene follows the hangar's choice, so leaving the hangar finds the same tank
  // there.
  set_all_active(TanksInMainMenu, false);
  set_active(TanksInMainMenu, shown, true);

  // The shown tank is the selected one, owned or not.
  ProfileStore::SelectTank(tank);

  set_all_active(upgarde_Pannels, false);
  set_active(upgarde_Pannels, shown, true);

  // Removes the lock pair of the tank shown before. The list also holds the route objects, so
  // those go off as well.
  set_all_active(tanksUnlocking, false);
  if (tank == 1 || Bought(tank) == 1) {
    ShowOwnedControls();
    // Raises the flag along with the display, so IsTankUnlocked agrees that a bought tank can be
    // upgraded.
    SetTankUnlocked(tank, true);
  } else {
    ShowLockPair(tank, true);
  }
  set_active(upgradeToUnlocktext, false);
}

void MainManager::nextTank() {
  // Wraps round at the end: with eight tanks, index 7 is followed by 0.
  presentTank = presentTank == menu::kTanks - 1 ? 0 : presentTank + 1;
  ShowTanks();
  set_all_active(Upgrade_Items, false);
  ClickSound();
}

void MainManager::prevTank() {
  // Counting from kTanks at index 0 makes the step back land on the last tank: 0 becomes 8, then
  // 7. Any other index just drops by one.
  const int from = presentTank == 0 ? menu::kTanks : presentTank;
  presentTank = from - 1;
  set_all_active(Upgrade_Items, false);
  ShowTanks();
  ClickSound();
}

// Sells the tank whose offer matches the command. The stored balance must be above the price: for
// a price of 500, 500 coins are refused and 501 are enough. A refused offer still clicks, while an
// unknown command is silent.
void MainManager::UnlockTanks(std::string_view command) {
  for (const menu::TankOffer& offer : menu::kTankOffers) {
    if (offer.command != command) continue;
    // An owned tank is not sold a second time.
    if (Bought(offer.tank) != 1 && ProfileStore::GetInt(ProfileKeys::coins) > offer.price) {
      totalAmount -= offer.price;
      ProfileStore::SetInt(ProfileKeys::coins, totalAmount);
      ShowStoredCoins();
      set_all_active(tanksUnlocking, false);
      ShowOwnedControls();
      // Both keys are needed: the bought key removes the lock display and blocks a second sale,
      // and the unlock key brings the flag back at the next menu start.
      ProfileStore::SetInt(ProfileKeys::NeverActiveKey(offer.tank), 1);
      ProfileStore::SetInt(ProfileKeys::UnlockKey(offer.tank), 1);
      if (Unlocked(offer.tank) == 1) {
        SetTankUnlocked(offer.tank, true);
        set_active(upgradeToUnlocktext, false);
      }
      if (offer.tank == 2) world().log().write("buyTank2");
    }
    ClickSound();
    return;
  }
}

// A lighter update than ShowTanks: it sets the lock pair and the owned controls of the current
// tank and leaves the other entries of tanksUnlocking alone.
void MainManager::checkTankLockStuff() {
  const int tank = presentTank + 1;
  if (tank < 2 || tank > menu::kTanks) return;
  if (Bought(tank) != 1) {
    ShowLockPair(tank, true);
  } else {
    ShowLockPair(tank, false);
    ShowOwnedControls();
  }
}

// Hides the tanks but keeps presentTank, so a later ShowTanks brings the same one back.
void MainManager::offTankStuff() {
  for (int i = 0; i < static_cast<int>(TanksInHanger.size()); ++i) {
    set_active(TanksInHanger, i, false);
    set_active(upgarde_Pannels, i, false);
  }
  set_all_active(TanksInMainMenu, false);
  set_all_active(tanksUnlocking, false);
}
