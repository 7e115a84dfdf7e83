#pragma once
// The game's view of the player's profile: integers and floats by key, kept by the
// engine's preferences store of the running world. Every write is durable at once.
#include <string_view>

#include "profile/ProfileKeys.h"

class ProfileStore {
 public:
  static int GetInt(std::string_view key, int def = 0);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float def = 0.f);
  static void SetFloat(std::string_view key, float value);
  // Deleting a key that is not there does nothing.
  static void DeleteKey(std::string_view key);

  // A flag counts as set only when it holds exactly 1.
  static bool IsSet(std::string_view key, int def = 0) { return GetInt(key, def) == 1; }

  // A stat of tank N at level L (1 to 3) is stored as 3 * (N - 1) + L.
  static int UpgradeValue(int tank, int level) { return 3 * (tank - 1) + level; }
  // The level a stored value means for this tank: any value that is not one of the
  // tank's own three (another tank's value, a stale or damaged one) is level 0.
  static int UpgradeLevel(int tank, int stored);

  // The mission to set up, from "LevelNo". The menu only stores 1 to 15; a stored value
  // outside that, or one stored as a float, is damage that would load a mission scene
  // with no mission in it: it is logged, mission 1 is played and "LevelNo" says 1 again,
  // so that everything reading it afterwards agrees. A missing key (no mission chosen
  // yet) plays mission 1 too.
  static constexpr int kFirstMission = 1;
  static constexpr int kLastMission = 15;
  static int MissionToPlay();

  // Tank N is selected while its key holds N.
  static bool IsTankSelected(int tank);
  // Selects tank N: its key := N, "presentTankPlayed" := N - 1, the other seven tank keys
  // deleted. Tanks outside 1 to 8 are ignored.
  static void SelectTank(int tank);
};
