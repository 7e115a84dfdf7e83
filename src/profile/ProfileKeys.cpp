/*
 * Builds the per-tank profile keys by joining a fixed prefix and the tank number, without checking
 * that the number is in range.
 */
#include "profile/ProfileKeys.h"

namespace ProfileKeys {

std::string TankKey(int tank) { return "tank" + std::to_string(tank); }

std::string UnlockKey(int tank) { return "is_T" + std::to_string(tank) + "Unlock"; }

std::string NeverActiveKey(int tank) { return "buy_neverActiveT" + std::to_string(tank); }

std::string StatKey(TankStat stat, int tank) {
  // Also the fallback for a value outside the four cases; Armour of tank 8 ends as "Armour7".
  const char* prefix = "Speed";
  switch (stat) {
    case TankStat::Speed:
      prefix = "Speed";
      break;
    case TankStat::FireSpeed:
      prefix = "FireSpeed";
      break;
    case TankStat::Attack:
      prefix = "Attack";
      break;
    case TankStat::Armour:
      prefix = "Armour";
      break;
  }
  // Tank 1's keys were there before the others and never got a number.
  return tank == 1 ? std::string(prefix) : prefix + std::to_string(tank - 1);
}

}  // namespace ProfileKeys
