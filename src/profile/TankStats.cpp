/*
 * Turns a tank number and an upgrade level into the number the game plays with, by table lookup.
 * The raw lookups clamp their arguments, so they cannot read outside a table. StatLevel gets the
 * level from the profile, where tank and level are packed into one integer, and the Selected
 * methods add a gate: they yield a value only while that tank is the selected one. No result is
 * cached here, so each call asks the profile again and a new upgrade or selection shows at the
 * next call.
 */
#include "profile/TankStats.h"

#include <algorithm>

#include "profile/ProfileStore.h"

namespace {

// These size the tables below. A row or column too many fails to compile, but a missing one is
// silently filled with zeros, so raising either constant means extending every table.
constexpr int kTanks = TankStats::kTanks;
constexpr int kLevels = TankStats::kLevels;

// Rows are tanks 1 to 8, columns levels 0 to 3.

// Top speed, km/h. Tank 8 starts a full step above tank 7.
constexpr float kMaxSpeed[kTanks][kLevels] = {
    {35.0f, 37.0f, 39.0f, 41.0f}, {35.5f, 37.5f, 39.5f, 41.5f}, {36.0f, 38.0f, 40.0f, 42.0f},
    {36.5f, 38.5f, 40.5f, 42.5f}, {37.0f, 39.0f, 41.0f, 43.0f}, {37.5f, 39.5f, 41.5f, 43.5f},
    {38.0f, 40.0f, 42.0f, 44.0f}, {39.0f, 41.0f, 43.0f, 45.0f},
};

// Seconds between two shots.
constexpr float kReloadTime[kTanks][kLevels] = {
    {4.0f, 3.5f, 3.3f, 3.0f}, {3.8f, 3.5f, 3.1f, 2.9f}, {3.2f, 3.0f, 2.8f, 2.5f}, {3.2f, 3.0f, 2.8f, 2.5f},
    {3.0f, 2.8f, 2.6f, 2.4f}, {2.8f, 2.6f, 2.4f, 2.2f}, {2.6f, 2.4f, 2.2f, 2.0f}, {2.2f, 2.0f, 1.8f, 1.5f},
};

// The reload indicator's fill. Two of them do not last as long as the reload they show:
// tank 1 at level 0 shows full a second early, tank 3 at level 2 a little late.
constexpr ReloadSequence kReload[kTanks][kLevels] = {
    {{"timeReloadT1Def", 0.5, 0.4f, 1.0, 0.8f, 1.5},
     {"timeReloadT1_1000", 1.0, 0.3f, 1.25, 0.5f, 1.25},
     {"timeReloadT1_2000", 1.0, 0.3f, 1.15, 0.5f, 1.15},
     {"timeReloadT1_3000", 1.0, 0.4f, 1.0, 0.7f, 1.0}},
    {{"timeReloadT2Def", 1.0, 0.4f, 1.4, 0.8f, 1.4},
     {"timeReloadT2_1000", 1.0, 0.3f, 1.25, 0.5f, 1.25},
     {"timeReloadT2_2000", 1.0, 0.3f, 1.05, 0.5f, 1.05},
     {"timeReloadT2_3000", 1.0, 0.5f, 0.95, 0.8f, 0.95}},
    {{"timeReloadT3Def", 0.2, 0.4f, 1.5, 0.8f, 1.5},
     {"timeReloadT3_1000", 0.4, 0.4f, 1.3, 0.8f, 1.3},
     {"timeReloadT3_2000", 0.3, 0.6f, 1.4, 0.8f, 1.4},
     {"timeReloadT3_3000", 0.5, 0.6f, 1.0, 0.8f, 1.0}},
    {{"timeReloadT4Def", 0.3, 0.4f, 1.4, 0.8f, 1.5},
     {"timeReloadT4_1000", 0.4, 0.4f, 1.3, 0.8f, 1.3},
     {"timeReloadT4_2000", 0.4, 0.6f, 1.2, 0.8f, 1.2},
     {"timeReloadT4_3000", 0.5, 0.4f, 1.0, 0.8f, 1.0}},
    {{"timeReloadT5Def", 0.5, 0.4f, 1.25, 0.8f, 1.25},
     {"timeReloadT5_1000", 0.4, 0.4f, 1.2, 0.8f, 1.2},
     {"timeReloadT5_2000", 0.2, 0.6f, 1.2, 0.8f, 1.2},
     {"timeReloadT5_3000", 0.4, 0.4f, 1.0, 0.8f, 1.0}},
    {{"timeReloadT6Def", 0.2, 0.4f, 1.3, 0.8f, 1.3},
     {"timeReloadT6_1000", 0.4, 0.4f, 1.8, 0.8f, 0.4},
     {"timeReloadT6_2000", 0.2, 0.6f, 1.1, 0.8f, 1.1},
     {"timeReloadT6_3000", 0.4, 0.4f, 0.9, 0.8f, 0.9}},
    {{"timeReloadT7Def", 0.6, 0.4f, 1.0, 0.8f, 1.0},
     {"timeReloadT7_1000", 0.4, 0.4f, 1.0, 0.8f, 1.0},
     {"timeReloadT7_2000", 0.2, 0.6f, 1.0, 0.8f, 1.0},
     {"timeReloadT7_3000", 0.2, 0.4f, 0.9, 0.8f, 0.9}},
    {{"timeReloadT8Def", 0.2, 0.4f, 1.0, 0.8f, 1.0},
     {"timeReloadT8_1000", 0.2, 0.4f, 0.9, 0.8f, 0.9},
     {"timeReloadT8_2000", 0.2, 0.6f, 0.8, 0.8f, 0.8},
     {"timeReloadT8_3000", 0.3, 0.4f, 0.6, 0.8f, 0.6}},
};

// Damage of one shell. Most tanks gain nothing from their first attack upgrade.
constexpr int kAttack[kTanks][kLevels] = {
    {20, 25, 30, 34},  {20, 20, 25, 50},  {30, 40, 60, 80},  {20, 20, 25, 50},
    {25, 25, 50, 100}, {25, 25, 50, 100}, {25, 25, 50, 100}, {25, 25, 50, 100},
};

// Share of a full health bar one enemy shell takes. Each tank's row is the previous
// tank's moved one step down the same ladder; tank 1's first upgrade buys nothing.
constexpr float kArmour[kTanks][kLevels] = {
    {0.168f, 0.168f, 0.145f, 0.135f}, {0.168f, 0.145f, 0.135f, 0.12f},  {0.145f, 0.135f, 0.12f, 0.11f},
    {0.135f, 0.12f, 0.11f, 0.091f},   {0.12f, 0.11f, 0.091f, 0.085f},   {0.11f, 0.091f, 0.085f, 0.078f},
    {0.091f, 0.085f, 0.078f, 0.074f}, {0.085f, 0.078f, 0.074f, 0.069f},
};

// Tanks count from 1, rows from 0: tank 3 reads row 2. Numbers outside take the nearest tank, so 0
// reads row 0 and 9 reads row 7.
int Row(int tank) { return std::clamp(tank, 1, kTanks) - 1; }
// Levels already count from 0, so only the clamp is needed: -1 becomes 0 and 5 becomes 3.
int Col(int level) { return std::clamp(level, 0, kLevels - 1); }

}  // namespace

float TankStats::MaxSpeed(int tank, int level) { return kMaxSpeed[Row(tank)][Col(level)]; }
float TankStats::ReloadTime(int tank, int level) { return kReloadTime[Row(tank)][Col(level)]; }
// The reference points into the constant table, so it stays valid for the whole run.
const ReloadSequence& TankStats::Reload(int tank, int level) { return kReload[Row(tank)][Col(level)]; }
int TankStats::Attack(int tank, int level) { return kAttack[Row(tank)][Col(level)]; }
float TankStats::Armour(int tank, int level) { return kArmour[Row(tank)][Col(level)]; }

// Tank 3 at level 2 is stored as 3 * 2 + 2 = 8. The same 8 under tank 2, whose own values are 4 to
// 6, means level 0. A missing key reads as 0, which is below every tank's values and so is level 0
// too.
int TankStats::StatLevel(TankStat stat, int tank) {
  // An unknown tank is refused here, not clamped, so tank 9 does not pass for tank 8 with its
  // upgrades.
  if (tank < 1 || tank > kTanks) return 0;
  return ProfileStore::UpgradeLevel(tank, ProfileStore::GetInt(ProfileKeys::StatKey(stat, tank)));
}

std::optional<int> TankStats::SelectedLevel(TankStat stat, int tank) {
  const int level = StatLevel(stat, tank);
  // None and 0 differ: 0 is the level of a selected tank without upgrades, none says the tank is
  // not the selected one.
  if (!ProfileStore::IsTankSelected(tank)) return std::nullopt;
  return level;
}

std::optional<float> TankStats::SelectedMaxSpeed(int tank) {
  // The condition tests whether a level is present, not whether it is nonzero, so level 0 still
  // gives the base speed.
  if (auto level = SelectedLevel(TankStat::Speed, tank)) return MaxSpeed(tank, *level);
  return std::nullopt;
}

std::optional<float> TankStats::SelectedReloadTime(int tank) {
  // Shares the FireSpeed level with SelectedReload, so the reload time and the indicator's fill
  // come from the same cell of their tables.
  if (auto level = SelectedLevel(TankStat::FireSpeed, tank)) return ReloadTime(tank, *level);
  return std::nullopt;
}

// Null stands for "not selected". Otherwise the pointer leads into the constant table, and the
// caller must not free it.
const ReloadSequence* TankStats::SelectedReload(int tank) {
  if (auto level = SelectedLevel(TankStat::FireSpeed, tank)) return &Reload(tank, *level);
  return nullptr;
}

std::optional<int> TankStats::SelectedAttack(int tank) {
  // With tank 5 selected and 3 * 4 + 2 = 14 stored, the level is 2 and the damage 50.
  if (auto level = SelectedLevel(TankStat::Attack, tank)) return Attack(tank, *level);
  return std::nullopt;
}

// Lower is better: at 0.168 six shells empty a full bar, at 0.135 it takes eight.
std::optional<float> TankStats::SelectedArmour(int tank) {
  if (auto level = SelectedLevel(TankStat::Armour, tank)) return Armour(tank, *level);
  return std::nullopt;
}
