#pragma once
// Every point of play that asks the advertising SDK for an interstitial, in one place.
// Mission and menu code call these instead of talking to the SDK themselves, so each
// counter and rule exists once.
//
// Two patterns: show-or-cache (show the ready advertisement, otherwise ask for the next
// one) and show-only. Nothing here waits for the player to watch it: a reward that
// depends on an advertisement follows the show call at once.
//
// The counters live for the run of the application in their owners' static fields
// (GameManager::Adpause, GameManager::Adcomplete, EbulletExplusion::Adfail); the rules
// take the counter so that the owner keeps it, e.g.
//   AdPlacements::Pause(world(), GameManager::Adpause);
#include <string_view>

namespace engine {
class World;
}

class AdPlacements {
 public:
  // Placement names handed to the SDK (and seen in its call log).
  static constexpr std::string_view kStartup = "startup";
  static constexpr std::string_view kShopCoins = "shop_coins";
  static constexpr std::string_view kRewardedCoins = "rewarded_coins";
  static constexpr std::string_view kPause = "pause";
  static constexpr std::string_view kResume = "resume";
  static constexpr std::string_view kMissionWon = "mission_won";
  static constexpr std::string_view kMissionFailed = "mission_failed";
  static constexpr std::string_view kDoubleCoins = "double_coins";
  static constexpr std::string_view kAdsShow = "ads_show";

  // --- The two patterns ---------------------------------------------------------------
  // Shows when one is loaded (true), otherwise asks the SDK to cache one (false).
  static bool ShowOrCache(engine::World& world, std::string_view placement);
  // Shows when one is loaded (true), otherwise nothing (false).
  static bool ShowOnly(engine::World& world, std::string_view placement);

  // Raises an every-second counter; when it reaches 2 it goes back to 0 and the answer
  // is true (this is the time to place an advertisement).
  static bool CountToSecond(int& counter);

  // --- Mission ------------------------------------------------------------------------
  // "pause": every second pause of the run. Pass GameManager::Adpause. True when an
  // advertisement was placed (shown or cached).
  static bool Pause(engine::World& world, int& Adpause);
  // "resume": every resume, show-or-cache. True when one was shown.
  static bool Resume(engine::World& world);
  // First step of the completion sequence: every second win of the run. Pass
  // GameManager::Adcomplete. True when an advertisement was placed.
  static bool MissionWon(engine::World& world, int& Adcomplete);
  // Failure, both ways (the destroyed tank after its waits, and the mission timer):
  // every second failure of the run, one shared counter. True when placed.
  static bool MissionFailed(engine::World& world, int& Adfail);
  // The same with the shell's own counter, EbulletExplusion::Adfail.
  static bool MissionFailed(engine::World& world);

  // --- Mission end: double coins -----------------------------------------------------
  // Whether the double-coins offer may show at the end of the tally: "2xcoins" is 1 and
  // an advertisement is loaded.
  static bool DoubleCoinsOfferVisible(engine::World& world, int two_x_coins);
  // The double-coins control: true when an advertisement was shown, and the caller
  // doubles the reward at once; otherwise one is cached and nothing is granted.
  static bool DoubleCoins(engine::World& world);

  // --- Menu -------------------------------------------------------------------------
  // The shop's advertisement coin control once the menu has decided to place one (its
  // first press in the visit, network reachable): show-or-cache, grants nothing.
  static bool ShopCoins(engine::World& world);
  // The rewarded-coins control: true when shown, and the caller adds the coins at
  // once; otherwise one is cached and nothing is granted.
  static bool RewardedCoins(engine::World& world);

  // --- Start-up -----------------------------------------------------------------------
  // One step of the start-up wait: show-or-cache.
  static bool Startup(engine::World& world);
};
