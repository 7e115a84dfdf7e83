/*
 * Sends every placement through one of two helpers that first ask the world's advertising service
 * whether it is loaded. Pause, win and failure pass a two-step counter beforehand, so the service
 * is reached on every second call only. The answers differ in meaning: the counted functions
 * return true once the counter fires, even if the advertisement was merely cached, while the
 * others return true only for one that was shown.
 */
#include "ads/AdPlacements.h"

#include <string>

#include "enemies/EbulletExplusion.h"
#include "platform/world.h"

bool AdPlacements::ShowOrCache(engine::World& world, std::string_view placement) {
  const std::string name(placement);
  engine::Ads& ads = world.ads();
  if (ads.is_loaded(name)) {
    ads.show(name);
    return true;
  }
  ads.cache(name);
  return false;
}

bool AdPlacements::ShowOnly(engine::World& world, std::string_view placement) {
  const std::string name(placement);
  engine::Ads& ads = world.ads();
  if (!ads.is_loaded(name)) return false;
  ads.show(name);
  return true;
}

bool AdPlacements::CountToSecond(int& counter) {
  // From 0, the first call leaves 1 and answers false; the second reaches 2, resets to 0 and
  // answers true.
  counter += 1;
  // A counter that somehow went past 2 is treated like one that reached it, so the
  // placement never stops firing for the rest of the run.
  if (counter < 2) return false;
  counter = 0;
  return true;
}

bool AdPlacements::Pause(engine::World& world, int& Adpause) {
  if (!CountToSecond(Adpause)) return false;
  ShowOrCache(world, kPause);
  return true;
}

bool AdPlacements::Resume(engine::World& world) { return ShowOrCache(world, kResume); }

bool AdPlacements::MissionWon(engine::World& world, int& Adcomplete) {
  if (!CountToSecond(Adcomplete)) return false;
  ShowOrCache(world, kMissionWon);
  return true;
}

bool AdPlacements::MissionFailed(engine::World& world, int& Adfail) {
  if (!CountToSecond(Adfail)) return false;
  ShowOrCache(world, kMissionFailed);
  return true;
}

bool AdPlacements::MissionFailed(engine::World& world) {
  return MissionFailed(world, EbulletExplusion::Adfail);
}

bool AdPlacements::DoubleCoinsOfferVisible(engine::World& world, int two_x_coins) {
  // Only looks: nothing is cached here, and the service is not asked unless the value is exactly
  // 1.
  return two_x_coins == 1 && world.ads().is_loaded(std::string(kDoubleCoins));
}

bool AdPlacements::DoubleCoins(engine::World& world) { return ShowOrCache(world, kDoubleCoins); }

bool AdPlacements::ShopCoins(engine::World& world) { return ShowOrCache(world, kShopCoins); }

bool AdPlacements::RewardedCoins(engine::World& world) { return ShowOrCache(world, kRewardedCoins); }

bool AdPlacements::Startup(engine::World& world) { return ShowOrCache(world, kStartup); }
