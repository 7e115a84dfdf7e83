#pragma once
// Going through the menu as a player would: the welcome reward, the hangar (the best tank
// owned, its upgrades and then the other tanks as the coins allow), the next unlocked
// mission and Play.
#include <optional>
#include <string>
#include <vector>

#include "autopilot/Hands.h"

namespace engine {
class Prefs;
class World;
}  // namespace engine

namespace autopilot {

// What the hangar is visited for, decided from the profile alone: the tank to show and,
// if any, what to buy while it is shown.
struct Purchase {
  enum class Kind { none, upgrade, tank };
  Kind kind = Kind::none;
  int tank = 8;         // the tank to show (1 to 8)
  std::string open;     // the upgrade's pop-up command ("t8attack"), for an upgrade
  std::string command;  // the buy command ("atT81000", "buyT2")
  std::string what;     // for the trace: "attack 1", "tank 2"
  int price = 0;
};

// The buying rule: the tank the campaign plays is tank 8 (owned from the start, and ahead
// of every tank for sale in speed, reload and armour at any level); its upgrades come
// first, in the order they pay off; once it has all twelve, the tanks for sale, cheapest
// first. Only what the coins pay for now (more coins than the price).
Purchase NextPurchase(const engine::Prefs& prefs);
// The tank the campaign plays.
inline constexpr int kPlayedTank = 8;

// The mission the campaign plays next: the last one the level selection has unlocked,
// none once all fifteen are won.
std::optional<int> NextMission(const engine::Prefs& prefs);

class MenuPilot {
 public:
  // One frame in the menu scene; `mission` is the one to start.
  void frame(const engine::World& world, Hands& hands, Screen& screen, int mission);
  std::string status() const { return doing_; }
  // A new visit of the menu: the hangar is looked at again.
  void arrived() {
    shopped_ = false;
    picked_ = 0;
    stuck_since_ = -1;
  }
  // What was bought since the last call ("attack 1", "tank 2"), in order.
  std::vector<std::string> take_bought();

 private:
  bool shop(const engine::World& world, Hands& hands, Screen& screen);

  bool shopped_ = false;
  int picked_ = 0;  // the mission whose card this visit opened
  double next_tap_ = 0;
  double stuck_since_ = -1;
  // The buy tap made and the coins before it: bought once the coins go down.
  std::string pending_;
  int coins_at_tap_ = 0;
  std::vector<std::string> bought_;
  std::string doing_ = "in the menu";
};

}  // namespace autopilot
