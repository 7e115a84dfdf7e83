#pragma once
// What each tank yields at each upgrade level: top speed, reload time with the fill of
// the reload indicator, damage per shell and the share of the health bar an enemy shell
// takes. One table per stat; the lookup methods of the drive and gun controllers, the
// mission controller and the enemy shell are thin calls into it.
//
// The mission controller's attack lookup of tank N is
//   if (auto attack = TankStats::SelectedAttack(N)) PlayerAttack = *attack;
// (TankStats::Attack(N, TankStats::StatLevel(TankStat::Attack, N)) is the raw value).
#include <optional>

#include "profile/ProfileKeys.h"

// The timed fill of the reload indicator after a shot: wait w1, fill f1; wait w2,
// fill f2; wait w3, full.
struct ReloadSequence {
  const char* name;  // "timeReloadT5_2000"
  double w1;
  float f1;
  double w2;
  float f2;
  double w3;
  double fill_time() const { return w1 + w2 + w3; }
};

class TankStats {
 public:
  static constexpr int kTanks = 8;
  static constexpr int kLevels = 4;  // 0 to 3

  // Table values for tank 1 to 8 and level 0 to 3 (arguments outside are clamped).
  static float MaxSpeed(int tank, int level);
  static float ReloadTime(int tank, int level);
  static const ReloadSequence& Reload(int tank, int level);
  static int Attack(int tank, int level);
  static float Armour(int tank, int level);

  // The stored level of a stat of a tank, 0 to 3, whichever tank is selected.
  static int StatLevel(TankStat stat, int tank);
  // The stat's value for tank N when tank N is the selected tank, else none.
  static std::optional<int> SelectedLevel(TankStat stat, int tank);
  static std::optional<float> SelectedMaxSpeed(int tank);
  static std::optional<float> SelectedReloadTime(int tank);
  static const ReloadSequence* SelectedReload(int tank);
  static std::optional<int> SelectedAttack(int tank);
  static std::optional<float> SelectedArmour(int tank);
};
