#include <functional>

#include "ads/AdPlacements.h"
#include "ads/AdsShow.h"
#include "ads_fixture.h"
#include "enemies/EbulletExplusion.h"

using Words = std::vector<std::string>;
using Mode = engine::Ads::Mode;

// Each one-shot placement with an advertisement ready and with none: what the SDK is
// asked and what the caller is told (true: shown, a reward may follow).
struct OneShot {
  const char* name;
  std::function<bool(engine::World&)> place;
  std::string_view placement;
  // Expected SDK calls for this placement, in order, as returned by Calls.
  Words when_ready, when_not_ready;
};

TEST_F(AdsTest, OneShotPlacementsFollowTheirPattern) {
  // The rows share one pattern, asking first and then showing or caching, except the last: the
  // button's ShowOnly leaves out the cache request when nothing is loaded.
  const std::vector<OneShot> cases = {
      {"resume", AdPlacements::Resume, AdPlacements::kResume, {"is_loaded", "show"}, {"is_loaded", "cache"}},
      {"double coins",
       AdPlacements::DoubleCoins,
       AdPlacements::kDoubleCoins,
       {"is_loaded", "show"},
       {"is_loaded", "cache"}},
      {"shop coins",
       AdPlacements::ShopCoins,
       AdPlacements::kShopCoins,
       {"is_loaded", "show"},
       {"is_loaded", "cache"}},
      {"rewarded coins",
       AdPlacements::RewardedCoins,
       AdPlacements::kRewardedCoins,
       {"is_loaded", "show"},
       {"is_loaded", "cache"}},
      {"start-up step",
       AdPlacements::Startup,
       AdPlacements::kStartup,
       {"is_loaded", "show"},
       {"is_loaded", "cache"}},
      {"AdsShow button",
       [](engine::World& w) { return AdPlacements::ShowOnly(w, AdPlacements::kAdsShow); },
       AdPlacements::kAdsShow,
       {"is_loaded", "show"},
       {"is_loaded"}},
  };
  for (const OneShot& c : cases) {
    for (bool ready : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (ready ? ", ready" : ", not ready"));
      // A new run for each combination, so that the call list and shown_count start from nothing.
      SetUp();
      ads().initialize("key");
      ads().configure(ready ? Mode::always_ready : Mode::never_ready);
      EXPECT_EQ(c.place(world()), ready);
      // Calls filters by placement, so the initialize call made above does not appear in the list.
      EXPECT_EQ(Calls(c.placement), ready ? c.when_ready : c.when_not_ready);
      EXPECT_EQ(ads().shown_count(), ready ? 1 : 0);
    }
  }
}

TEST_F(AdsTest, AdsShowButtonIsShowOnly) {
  engine::Object& o = world().create("Button");
  AdsShow& button = o.add<AdsShow>();
  ads().initialize("key");
  ads().configure(Mode::never_ready);
  // With nothing ready the press must pass without a cache request; the second press, once the
  // mode has changed, shows the advertisement.
  button.ShowAd();
  EXPECT_EQ(Count("cache"), 0);
  ads().configure(Mode::always_ready);
  button.ShowAd();
  EXPECT_EQ(ads().shown_count(), 1);
}

// The every-second placements, run five times in a row: only the second and the fourth
// place an advertisement (shown when ready, cached otherwise).
TEST_F(AdsTest, EverySecondPlacementsPlaceOnTheSecondAndFourth) {
  // The rules change this variable by reference, which lets the test watch the count after each
  // call.
  int counter = 0;
  using Rule = std::function<bool(engine::World&, int&)>;
  // MissionFailed can also be called without a counter, and then uses the run's own; the lambda
  // passes the test's variable instead.
  const std::vector<std::pair<std::string_view, Rule>> rules = {
      {AdPlacements::kPause, AdPlacements::Pause},
      {AdPlacements::kMissionWon, AdPlacements::MissionWon},
      {AdPlacements::kMissionFailed,
       [](engine::World& w, int& c) { return AdPlacements::MissionFailed(w, c); }},
  };
  for (const auto& [placement, rule] : rules) {
    for (bool ready : {true, false}) {
      SCOPED_TRACE(std::string(placement) + (ready ? ", ready" : ", not ready"));
      SetUp();
      // Five calls leave the counter at 1, so without this reset the next combination would place
      // on its first call.
      counter = 0;
      ads().initialize("key");
      ads().configure(ready ? Mode::always_ready : Mode::never_ready);
      std::vector<bool> placed;
      std::vector<int> after;
      for (int n = 0; n < 5; ++n) {
        placed.push_back(rule(world(), counter));
        after.push_back(counter);
      }
      // True marks the turn on which the rule acts, even if it could only cache. From 0 the first
      // call counts to 1 and places nothing; the second finds 1, places and returns to 0.
      EXPECT_EQ(placed, (std::vector<bool>{false, true, false, true, false}));
      EXPECT_EQ(after, (std::vector<int>{1, 0, 1, 0, 1}));
      const Words one = ready ? Words{"is_loaded", "show"} : Words{"is_loaded", "cache"};
      // Two acting turns out of five give the one-turn pattern twice; the other turns do not even
      // ask is_loaded.
      Words two = one;
      two.insert(two.end(), one.begin(), one.end());
      EXPECT_EQ(Calls(placement), two);
    }
  }
}

TEST_F(AdsTest, BothWaysOfFailingShareOneCounter) {
  ads().initialize("key");
  ads().configure(Mode::always_ready);
  // A destroyed tank, then the mission timer running out, in the same run.
  EXPECT_FALSE(AdPlacements::MissionFailed(world()));
  // The call without a counter argument has moved Adfail to 1, so passing Adfail explicitly below
  // continues the same count.
  EXPECT_EQ(static_cast<int>(EbulletExplusion::Adfail), 1);
  EXPECT_TRUE(AdPlacements::MissionFailed(world(), EbulletExplusion::Adfail));
  EXPECT_EQ(static_cast<int>(EbulletExplusion::Adfail), 0);
  EXPECT_EQ(ads().shown_count(), 1);
}

TEST_F(AdsTest, CountersLiveAcrossSceneLoadsAndResetWithAFreshRun) {
  ads().initialize("key");
  ASSERT_TRUE(world().load_scene_now("Levels"));
  EXPECT_FALSE(AdPlacements::MissionFailed(world()));  // first failure of the run
  ASSERT_TRUE(world().load_scene_now("Main"));
  ASSERT_TRUE(world().load_scene_now("Levels"));
  EXPECT_TRUE(AdPlacements::MissionFailed(world()));  // the second, a visit later
  EXPECT_FALSE(AdPlacements::MissionFailed(world()));
  // The third failure starts a new pair and leaves 1 behind. If that carried over into the next
  // run, the first failure there would place an advertisement.
  EXPECT_EQ(static_cast<int>(EbulletExplusion::Adfail), 1);

  SetUp();  // a new run of the application
  EXPECT_EQ(static_cast<int>(EbulletExplusion::Adfail), 0);
  ads().initialize("key");
  EXPECT_FALSE(AdPlacements::MissionFailed(world()));
}

TEST_F(AdsTest, DoubleCoinsOfferNeedsTheFlagAndALoadedAdvertisement) {
  struct Case {
    int two_x_coins;
    Mode mode;
    bool visible;
  };
  // Just the value 1 turns the offer on: 2 hides it even with an advertisement loaded, and 1 is
  // not enough when none is.
  const Case cases[] = {
      {1, Mode::always_ready, true},
      {1, Mode::never_ready, false},
      {0, Mode::always_ready, false},
      {2, Mode::always_ready, false},
  };
  ads().initialize("key");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.two_x_coins);
    ads().configure(c.mode);
    EXPECT_EQ(AdPlacements::DoubleCoinsOfferVisible(world(), c.two_x_coins), c.visible);
  }
  // All four cases ran in the same world, so these counts cover them together.
  EXPECT_EQ(Count("show"), 0);  // asking for the offer never shows or caches
  EXPECT_EQ(Count("cache"), 0);
}
