/*
 * Reads and writes the player's profile through the current world's prefs, looked up afresh on
 * every call so no pointer outlives a world. Without a world, writes do nothing. On top of the
 * plain accessors sit the rules for a playable mission number, upgrade levels and a single
 * selected tank.
 */
#include "profile/ProfileStore.h"

#include <cstdio>
#include <string>

#include "platform/prefs.h"
#include "platform/world.h"

namespace {

// The profile lives with the running world; without one there is nothing to read or
// write, and every read gives its default.
engine::Prefs* Store() {
  engine::World* world = engine::World::current();
  return world ? &world->prefs() : nullptr;
}

}  // namespace

int ProfileStore::GetInt(std::string_view key, int def) {
  const engine::Prefs* store = Store();
  return store ? store->get_int(key, def) : def;
}

void ProfileStore::SetInt(std::string_view key, int value) {
  if (engine::Prefs* store = Store()) store->set_int(key, value);
}

float ProfileStore::GetFloat(std::string_view key, float def) {
  const engine::Prefs* store = Store();
  return store ? store->get_float(key, def) : def;
}

void ProfileStore::SetFloat(std::string_view key, float value) {
  if (engine::Prefs* store = Store()) store->set_float(key, value);
}

void ProfileStore::DeleteKey(std::string_view key) {
  if (engine::Prefs* store = Store()) store->remove(key);
}

int ProfileStore::MissionToPlay() {
  engine::Prefs* store = Store();
  if (!store || !store->has(ProfileKeys::LevelNo)) return kFirstMission;
  // A float is rejected even when its value would be a mission number.
  const bool whole = store->kind(ProfileKeys::LevelNo) == engine::Prefs::Kind::Int;
  const int stored = store->get_int(ProfileKeys::LevelNo);
  if (whole && stored >= kFirstMission && stored <= kLastMission) return stored;

  char shown[32];
  if (whole) std::snprintf(shown, sizeof shown, "%d", stored);
  else
    std::snprintf(shown, sizeof shown, "%g (a float)",
                  static_cast<double>(store->get_float(ProfileKeys::LevelNo)));
  // A non-null store means there is a current world, so this needs no check of its own.
  engine::World::current()->log().write(std::string("profile: \"LevelNo\" holds ") + shown +
                                        ", which is no mission (1 to 15); playing mission 1");
  // Storing the repaired number lets the next call return early, without logging again.
  store->set_int(ProfileKeys::LevelNo, kFirstMission);
  return kFirstMission;
}

int ProfileStore::UpgradeLevel(int tank, int stored) {
  // The lowest matching level wins; a stored value that matches none counts as level 0.
  for (int level = 1; level <= 3; ++level)
    if (stored == UpgradeValue(tank, level)) return level;
  return 0;
}

bool ProfileStore::IsTankSelected(int tank) {
  if (tank < 1 || tank > ProfileKeys::kTankCount) return false;
  return GetInt(ProfileKeys::TankKey(tank)) == tank;
}

// Selecting tank 3 stores 3 under "tank3" and the zero-based 2 under presentTankPlayed, then
// removes the other seven tank keys so that one selection remains.
void ProfileStore::SelectTank(int tank) {
  if (tank < 1 || tank > ProfileKeys::kTankCount) return;
  SetInt(ProfileKeys::TankKey(tank), tank);
  SetInt(ProfileKeys::presentTankPlayed, tank - 1);
  for (int other = 1; other <= ProfileKeys::kTankCount; ++other)
    if (other != tank) DeleteKey(ProfileKeys::TankKey(other));
}
