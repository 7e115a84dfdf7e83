#pragma once
// Every key of the player's profile, in one place. Tank keys are formed from a prefix and
// the tank number (1 to 8); the stat keys of tank 1 carry no number, tank N carries N - 1.
#include <string>
#include <string_view>

enum class TankStat { Speed = 0, FireSpeed = 1, Attack = 2, Armour = 3 };

namespace ProfileKeys {

// Progress and currency.
inline constexpr std::string_view coins = "coins";
inline constexpr std::string_view gems = "gems";
inline constexpr std::string_view LevelNo = "LevelNo";
inline constexpr std::string_view Levelcompleted = "Levelcompleted";
inline constexpr std::string_view LockOpened = "LockOpened";
inline constexpr std::string_view enableScroll = "enableScroll";

// Tanks.
inline constexpr std::string_view presentTankPlayed = "presentTankPlayed";

// Stocks.
inline constexpr std::string_view Airstrikes = "Airstrikes";
inline constexpr std::string_view Healths = "Healths";

// Guides and one-time flags.
inline constexpr std::string_view hasTPDisplayed = "hasTPDisplayed";
inline constexpr std::string_view hasCPDisplayed = "hasCPDisplayed";
inline constexpr std::string_view popUpbtn = "popUpbtn";
inline constexpr std::string_view popUpbtnl2 = "popUpbtnl2";
inline constexpr std::string_view missionbtn = "missionbtn";
inline constexpr std::string_view claim = "claim";
inline constexpr std::string_view interact = "interact";
inline constexpr std::string_view x2coins = "2xcoins";

// Volume: a level, and the flag that says it has been stored.
inline constexpr std::string_view sound = "sound";  // effects level
inline constexpr std::string_view onces = "onces";
inline constexpr std::string_view check = "check";  // music level
inline constexpr std::string_view once = "once";

inline constexpr int kTankCount = 8;

// "tank3": holds 3 while tank 3 is the selected tank.
std::string TankKey(int tank);
// "is_T3Unlock" and "buy_neverActiveT3", tanks 2 to 8.
std::string UnlockKey(int tank);
std::string NeverActiveKey(int tank);
// "Speed" for tank 1, "Speed2" for tank 3 ...
std::string StatKey(TankStat stat, int tank);

}  // namespace ProfileKeys
