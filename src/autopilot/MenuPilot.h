#pragma once
// Going through the menu as a player would: the welcome reward, the hangar (the best tank
// owned and the upgrades the coins allow), the next unlocked mission and Play.
#include <string>

#include "autopilot/Hands.h"

namespace engine {
class World;
}

namespace autopilot {

class MenuPilot {
 public:
  // One frame in the menu scene; `mission` is the one to start.
  void frame(const engine::World& world, Hands& hands, Screen& screen, int mission);
  std::string status() const { return doing_; }
  // A new visit of the menu: the hangar is looked at again.
  void arrived() {
    shopped_ = false;
    picked_ = 0;
  }

 private:
  bool shop(const engine::World& world, Hands& hands, Screen& screen);

  bool shopped_ = false;
  int picked_ = 0;  // the mission whose card this visit opened
  double next_tap_ = 0;
  double stuck_since_ = -1;
  std::string doing_ = "in the menu";
};

}  // namespace autopilot
