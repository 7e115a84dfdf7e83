#include "autopilot/MenuPilot.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "menu/MenuTables.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "profile/ProfileKeys.h"

namespace autopilot {

namespace {

// A person's pace between two taps, so that each screen has shown what it opens.
constexpr double kTapPause = 0.35;
// A buy tap whose coins have not gone down by then bought nothing.
constexpr double kBuySettle = 1.0;
constexpr int kLastMission = 15;

// The upgrades of the played tank in the order they pay off: the damage of its shells
// first (the first level only opens the second), then armour and reload, speed last.
struct Upgrade {
  TankStat stat;
  const char* name;    // the pop-up command's word
  const char* prefix;  // the buy command's
  int level;
};
constexpr std::array<Upgrade, 12> kUpgrades = {{
    {TankStat::Attack, "attack", "atT8", 1},
    {TankStat::Attack, "attack", "atT8", 2},
    {TankStat::Armour, "armor", "arT8", 1},
    {TankStat::FireSpeed, "firespeed", "fsT8", 1},
    {TankStat::Attack, "attack", "atT8", 3},
    {TankStat::Armour, "armor", "arT8", 2},
    {TankStat::FireSpeed, "firespeed", "fsT8", 2},
    {TankStat::Armour, "armor", "arT8", 3},
    {TankStat::FireSpeed, "firespeed", "fsT8", 3},
    {TankStat::Speed, "speed", "spT8", 1},
    {TankStat::Speed, "speed", "spT8", 2},
    {TankStat::Speed, "speed", "spT8", 3},
}};

// The stored level of a stat of a tank: 3 (N - 1) + L stands for level L of tank N.
int Level(const engine::Prefs& prefs, TankStat stat, int tank) {
  const int v = prefs.get_int(ProfileKeys::StatKey(stat, tank));
  const int base = 3 * (tank - 1);
  return v > base && v <= base + 3 ? v - base : 0;
}

bool Owned(const engine::Prefs& prefs, int tank) {
  return tank == 1 || prefs.get_int(ProfileKeys::NeverActiveKey(tank), menu::OwnershipDefault(tank)) == 1;
}

}  // namespace

Purchase NextPurchase(const engine::Prefs& prefs) {
  const int coins = prefs.get_int("coins");
  Purchase p;
  for (const Upgrade& u : kUpgrades) {
    if (Level(prefs, u.stat, kPlayedTank) >= u.level) continue;
    const int price = menu::kUpgradePrice[static_cast<size_t>(u.level - 1)];
    // The upgrades come in their order: one not affordable waits for more coins.
    if (coins <= price) return p;
    p.kind = Purchase::Kind::upgrade;
    p.open = std::string("t8") + u.name;
    p.command = std::string(u.prefix) + std::to_string(u.level) + "000";
    p.what = std::string(u.name) + " " + std::to_string(u.level);
    p.price = price;
    return p;
  }
  for (const menu::TankOffer& offer : menu::kTankOffers) {  // cheapest first
    if (Owned(prefs, offer.tank)) continue;
    if (coins <= offer.price) return p;
    p.kind = Purchase::Kind::tank;
    p.tank = offer.tank;
    p.command = std::string(offer.command);
    p.what = "tank " + std::to_string(offer.tank);
    p.price = offer.price;
    return p;
  }
  return p;
}

std::optional<int> NextMission(const engine::Prefs& prefs) {
  const int open = std::max(1, prefs.get_int("LockOpened"));
  if (open > kLastMission) return std::nullopt;
  return open;
}

std::vector<std::string> MenuPilot::take_bought() {
  std::vector<std::string> out;
  out.swap(bought_);
  return out;
}

bool MenuPilot::shop(const engine::World& world, Hands& hands, Screen& screen) {
  const engine::Prefs& prefs = world.prefs();
  const int shown = prefs.get_int("presentTankPlayed") + 1;
  const Purchase next = NextPurchase(prefs);
  const int want = next.kind == Purchase::Kind::none ? kPlayedTank : next.tank;
  if (shopped_ || (next.kind == Purchase::Kind::none && shown == kPlayedTank)) {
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
  // In the hangar: the tank (the shorter way round), then the buy control (an upgrade's
  // behind its pop-up).
  if (screen.button("MainManager.prevTank")) {
    if (shown != want) {
      doing_ = "showing tank " + std::to_string(want);
      const int ahead = (want - shown + 8) % 8;
      return tap(ahead <= 4 ? "MainManager.nextTank" : "MainManager.prevTank", "");
    }
    const char* handler =
        next.kind == Purchase::Kind::tank ? "MainManager.UnlockTanks" : "MainManager.AllUpgrades";
    doing_ = "buying " + next.what;
    if (tap(handler, next.command)) {
      pending_ = next.what;
      coins_at_tap_ = prefs.get_int("coins");
      return true;
    }
    if (next.kind == Purchase::Kind::upgrade) return tap("MainManager.AllUpgrades", next.open);
    return false;
  }
  doing_ = "to the hangar";
  return tap("MainManager.AllPannelBtns", "hanger");
}

void MenuPilot::frame(const engine::World& world, Hands& hands, Screen& screen, int mission) {
  hands.lift_all();
  const double now = world.unscaled_time();
  if (!pending_.empty() && world.prefs().get_int("coins") < coins_at_tap_) {
    bought_.push_back(pending_);
    pending_.clear();
  }
  if (hands.tapping() || now < next_tap_) return;
  if (!pending_.empty() && now >= next_tap_ + kBuySettle) pending_.clear();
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
