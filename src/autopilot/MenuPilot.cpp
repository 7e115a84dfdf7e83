#include "autopilot/MenuPilot.h"

#include <array>
#include <optional>
#include <string>

#include "platform/prefs.h"
#include "platform/world.h"

namespace autopilot {

namespace {

// A person's pace between two taps, so that each screen has shown what it opens.
constexpr double kTapPause = 0.35;

// The tank the campaign plays: tank 8 is owned from the start and outdoes every tank for
// sale in speed, reload and armour.
constexpr int kTank = 8;

// The upgrades of tank 8 in the order they pay off: the damage of its shells first (the
// first level only opens the second), then armour and reload, speed last.
struct Upgrade {
  const char* stat;  // the pop-up command's word and the buy command's prefix
  const char* buy;
  int level;
  int price;
};
constexpr std::array<Upgrade, 12> kUpgrades = {{
    {"attack", "atT8", 1, 1000},
    {"attack", "atT8", 2, 1500},
    {"armor", "arT8", 1, 1000},
    {"firespeed", "fsT8", 1, 1000},
    {"attack", "atT8", 3, 2000},
    {"armor", "arT8", 2, 1500},
    {"firespeed", "fsT8", 2, 1500},
    {"armor", "arT8", 3, 2000},
    {"firespeed", "fsT8", 3, 2000},
    {"speed", "spT8", 1, 1000},
    {"speed", "spT8", 2, 1500},
    {"speed", "spT8", 3, 2000},
}};

// The stored level of a stat of tank 8 (its keys carry the suffix 7).
int Level(const engine::Prefs& prefs, const char* stat) {
  const std::string key = std::string(stat == std::string("attack")      ? "Attack"
                                      : stat == std::string("armor")     ? "Armour"
                                      : stat == std::string("firespeed") ? "FireSpeed"
                                                                         : "Speed") +
                          "7";
  const int v = prefs.get_int(key);
  const int base = 3 * (kTank - 1);
  return v > base && v <= base + 3 ? v - base : 0;
}

const Upgrade* NextUpgrade(const engine::Prefs& prefs) {
  for (const Upgrade& u : kUpgrades)
    if (Level(prefs, u.stat) < u.level) return prefs.get_int("coins") > u.price ? &u : nullptr;
  return nullptr;
}

}  // namespace

bool MenuPilot::shop(const engine::World& world, Hands& hands, Screen& screen) {
  const engine::Prefs& prefs = world.prefs();
  const bool right_tank = prefs.get_int("presentTankPlayed") == kTank - 1;
  const Upgrade* next = NextUpgrade(prefs);
  if (shopped_ || (right_tank && !next)) {
    shopped_ = true;
    return false;
  }
  auto tap = [&](const char* handler, const std::string& argument) {
    if (const auto at = screen.button(handler, argument)) {
      hands.tap(*at);
      return true;
    }
    return false;
  };
  // In the hangar: the tank, then the upgrade's pop-up and its buy control.
  if (screen.button("MainManager.prevTank")) {
    if (!right_tank) {
      doing_ = "picking tank 8";
      return tap("MainManager.prevTank", "");
    }
    if (next) {
      doing_ = std::string("buying ") + next->stat + " " + std::to_string(next->level);
      const std::string buy = std::string(next->buy) + std::to_string(next->level) + "000";
      if (tap("MainManager.AllUpgrades", buy)) return true;
      return tap("MainManager.AllUpgrades", "t8" + std::string(next->stat));
    }
  }
  doing_ = "to the hangar";
  if (tap("MainManager.AllPannelBtns", "hanger")) return true;
  return false;
}

void MenuPilot::frame(const engine::World& world, Hands& hands, Screen& screen, int mission) {
  hands.lift_all();
  const double now = world.unscaled_time();
  if (hands.tapping() || now < next_tap_) return;
  auto tapped = [&](std::optional<engine::Vec2> at) {
    if (!at) return false;
    hands.tap(*at);
    next_tap_ = now + kTapPause;
    stuck_since_ = -1;
    return true;
  };

  if (tapped(screen.button("MainManager.claim"))) {
    doing_ = "claiming the welcome reward";
    return;
  }
  if (shop(world, hands, screen)) {
    next_tap_ = now + kTapPause;
    stuck_since_ = -1;
    return;
  }
  const std::string level = std::to_string(mission);
  // The mission's card is open: play it. (Play starts whichever mission was picked last.)
  if (picked_ == mission && tapped(screen.button("MainManager.play"))) {
    doing_ = "playing mission " + level;
    return;
  }
  if (picked_ != mission && tapped(screen.button("MainManager.levelLoad", level))) {
    doing_ = "picking mission " + level;
    picked_ = mission;
    return;
  }
  // The level list, from the hangar or the main menu.
  if (tapped(screen.button("MainManager.AllPannelBtns", "missions")) ||
      tapped(screen.button("MainManager.AllPannelBtns", "levels"))) {
    doing_ = "to the missions";
    return;
  }
  // A mission further along the list than it shows.
  if (tapped(screen.button("ScrollView.set_horizontal_position", "1"))) {
    doing_ = "scrolling the missions";
    return;
  }
  if (stuck_since_ < 0) stuck_since_ = now;
  // Nothing that leads on is shown: step back out of whatever opened.
  if (now - stuck_since_ > 3.0) {
    for (const char* back :
         {"backFromShop", "quitSoundPannel", "no", "close", "backFromLevels", "backFromHanger"})
      if (tapped(screen.button("MainManager.AllPannelBtns", back))) {
        doing_ = std::string("stepping back (") + back + ")";
        return;
      }
    if (tapped(screen.button("MainManager.hideLvlDetail"))) return;
  }
}

}  // namespace autopilot
