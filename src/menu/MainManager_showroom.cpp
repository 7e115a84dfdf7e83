// The hangar showroom: stepping through the eight tanks (showing a tank selects it),
// the ownership display, and buying tanks with coins.
#include <array>

#include "menu/MainManager.h"
#include "menu/MenuLists.h"
#include "menu/MenuTables.h"
#include "platform/world.h"
#include "profile/ProfileStore.h"

using menu_lists::SetActive;
using menu_lists::SetAllActive;

engine::Static<bool> MainManager::is_tank2unlock{false};
engine::Static<bool> MainManager::is_tank3unlock{false};
engine::Static<bool> MainManager::is_tank4unlock{false};
engine::Static<bool> MainManager::is_tank5unlock{false};
engine::Static<bool> MainManager::is_tank6unlock{false};
engine::Static<bool> MainManager::is_tank7unlock{false};
engine::Static<bool> MainManager::is_tank8unlock{false};

namespace {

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
int Bought(int tank) { return ProfileStore::GetInt(ProfileKeys::NeverActiveKey(tank), menu::OwnershipDefault(tank)); }
int Unlocked(int tank) { return ProfileStore::GetInt(ProfileKeys::UnlockKey(tank), menu::OwnershipDefault(tank)); }

}  // namespace

bool MainManager::IsTankUnlocked(int tank) {
  if (tank == 1) return true;
  const engine::Static<bool>* flag = FlagOf(tank);
  return flag && flag->get();
}

void MainManager::SetTankUnlocked(int tank, bool owned) {
  if (engine::Static<bool>* flag = FlagOf(tank)) *flag = owned;
}

void MainManager::CheckUnlockTanks_Cond() {
  for (int tank = 2; tank <= menu::kTanks; ++tank) {
    if (Unlocked(tank) != 1) ProfileStore::SetInt(ProfileKeys::UnlockKey(tank), 0);
    SetTankUnlocked(tank, Unlocked(tank) == 1);
  }
}

void MainManager::ShowOwnedControls() {
  for (int position : menu::kOwnedControls) SetActive(tanksUnlocking, position, true);
}

void MainManager::ShowLockPair(int tank, bool on) {
  if (tank < 2 || tank > menu::kTanks) return;
  const menu::LockPair& pair = menu::kLockPairs[static_cast<size_t>(tank - 1)];
  SetActive(tanksUnlocking, pair.first, on);
  SetActive(tanksUnlocking, pair.second, on);
}

void MainManager::ShowTanks() {
  const int shown = presentTank;
  const int tank = shown + 1;
  tempTank = shown;
  ClickSound();

  for (int i = 0; i < static_cast<int>(TanksInHanger.size()); ++i) {
    SetActive(TanksInHanger, i, i == tempTank);
    SetActive(upgarde_Pannels, i, i == tempTank);
  }
  SetAllActive(TanksInMainMenu, false);
  SetActive(TanksInMainMenu, shown, true);

  // The shown tank is the selected one, owned or not.
  ProfileStore::SelectTank(tank);

  SetAllActive(upgarde_Pannels, false);
  SetActive(upgarde_Pannels, shown, true);

  SetAllActive(tanksUnlocking, false);
  if (tank == 1 || Bought(tank) == 1) {
    ShowOwnedControls();
    SetTankUnlocked(tank, true);
  } else {
    ShowLockPair(tank, true);
  }
  SetActive(upgradeToUnlocktext, false);
}

void MainManager::nextTank() {
  presentTank = presentTank == menu::kTanks - 1 ? 0 : presentTank + 1;
  ShowTanks();
  SetAllActive(Upgrade_Items, false);
  ClickSound();
}

void MainManager::prevTank() {
  const int from = presentTank == 0 ? menu::kTanks : presentTank;
  presentTank = from - 1;
  SetAllActive(Upgrade_Items, false);
  ShowTanks();
  ClickSound();
}

void MainManager::UnlockTanks(std::string_view command) {
  for (const menu::TankOffer& offer : menu::kTankOffers) {
    if (offer.command != command) continue;
    // An owned tank is not sold a second time.
    if (Bought(offer.tank) != 1 && ProfileStore::GetInt(ProfileKeys::coins) > offer.price) {
      totalAmount -= offer.price;
      ProfileStore::SetInt(ProfileKeys::coins, totalAmount);
      ShowStoredCoins();
      SetAllActive(tanksUnlocking, false);
      ShowOwnedControls();
      ProfileStore::SetInt(ProfileKeys::NeverActiveKey(offer.tank), 1);
      ProfileStore::SetInt(ProfileKeys::UnlockKey(offer.tank), 1);
      if (Unlocked(offer.tank) == 1) {
        SetTankUnlocked(offer.tank, true);
        SetActive(upgradeToUnlocktext, false);
      }
      if (offer.tank == 2) world().log().write("buyTank2");
    }
    ClickSound();
    return;
  }
}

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

void MainManager::offTankStuff() {
  for (int i = 0; i < static_cast<int>(TanksInHanger.size()); ++i) {
    SetActive(TanksInHanger, i, false);
    SetActive(upgarde_Pannels, i, false);
  }
  SetAllActive(TanksInMainMenu, false);
  SetAllActive(tanksUnlocking, false);
}
