#include "achievements/AchievementsScript.h"
#include "ads/AdPlacements.h"
#include "ads/DeploymentConfig.h"
#include "ads_fixture.h"

using Mode = engine::Ads::Mode;

namespace {

struct Handover {
  double menu_at = -1;  // game time when the menu scene was in place
};

}  // namespace

class StartupTest : public AdsTest {
 protected:
  // Plays the start-up scene until the menu is loaded (or 10 s pass).
  Handover Play() {
    Handover h;
    EXPECT_TRUE(world().load_scene_now("Startup"));
    while (world().time() < 10 && world().scene_index() != 1) world().step(kFrame);
    if (world().scene_index() == 1) h.menu_at = world().time();
    return h;
  }
  int Lines(std::string_view fragment) const {
    int n = 0;
    for (const auto& l : world_->log().lines())
      if (l.find(fragment) != std::string::npos) ++n;
    return n;
  }
};

// When the advertisement becomes ready decides when the menu comes: the first of the
// three steps (3, 5, 7 s) that finds one shows it and hands over; at 7 s the menu comes
// whatever happens.
TEST_F(StartupTest, HandsOverAtTheFirstStepWithAnAdvertisement) {
  struct Case {
    const char* name;
    Mode mode;
    double ready_after;
    double menu_at;
    int shows, caches, log_lines;
  };
  const Case cases[] = {
      {"ready from the start", Mode::always_ready, 0, 3, 1, 0, 1},
      {"ready at 3 s", Mode::ready_after, 3, 3, 1, 0, 1},
      {"ready at 4 s", Mode::ready_after, 4, 5, 1, 1, 2},
      {"ready at 6 s", Mode::ready_after, 6, 7, 1, 2, 3},
      {"ready at 8 s", Mode::ready_after, 8, 7, 0, 3, 3},
      {"never ready", Mode::never_ready, 0, 7, 0, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ads().configure(c.mode, c.ready_after);
    const Handover h = Play();
    EXPECT_NEAR(h.menu_at, c.menu_at, kFrame + 1e-9);
    EXPECT_EQ(world().scene_name(), "Main");
    EXPECT_EQ(ads().shown_count(), c.shows);
    EXPECT_EQ(Count("cache"), c.caches);
    EXPECT_EQ(Count("initialize"), 1);
    EXPECT_EQ(Lines(DeploymentConfig::Get().ads_sdk + ": start-up step "), c.log_lines);
    // Nothing of the start-up runs on in the menu.
    const size_t calls = ads().calls().size();
    for (int i = 0; i < 600; ++i) world().step(kFrame);
    EXPECT_EQ(ads().calls().size(), calls);
    EXPECT_EQ(world().scene_loads(), 2u);
  }
}

TEST_F(StartupTest, NeverReadyAsksThreeTimesAndWaitsSevenSeconds) {
  ads().configure(Mode::never_ready);
  const Handover h = Play();
  EXPECT_NEAR(h.menu_at, 7, kFrame + 1e-9);
  std::vector<double> asked;
  for (const auto& c : ads().calls())
    if (c.what == "cache") asked.push_back(c.at_seconds);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_NEAR(asked[0], 3, kFrame + 1e-9);
  EXPECT_NEAR(asked[1], 5, kFrame + 1e-9);
  EXPECT_NEAR(asked[2], 7, kFrame + 1e-9);
  EXPECT_EQ(Lines("start-up step 1"), 1);
  EXPECT_EQ(Lines("start-up step 2"), 1);
  EXPECT_EQ(Lines("start-up step 3"), 1);
}

TEST_F(StartupTest, InitialisesTheSdkWithTheDeploymentKeyAndRunsTheClock) {
  world().set_time_scale(0);  // e.g. left paused by whoever ran before
  ASSERT_TRUE(world().load_scene_now("Startup"));
  EXPECT_TRUE(ads().initialized());
  ASSERT_FALSE(ads().calls().empty());
  EXPECT_EQ(ads().calls().front().what, "initialize");
  EXPECT_EQ(ads().calls().front().placement, DeploymentConfig::Get().ads_app_key);
  EXPECT_EQ(world().time_scale(), 1);
}

TEST_F(StartupTest, TheAchievementReporterStaysForTheRun) {
  ads().configure(Mode::always_ready);
  Play();
  AchievementsScript* reporter = AchievementsScript::Instance();
  ASSERT_NE(reporter, nullptr);
  ASSERT_TRUE(world().load_scene_now("Levels"));
  ASSERT_TRUE(world().load_scene_now("Main"));
  EXPECT_EQ(AchievementsScript::Instance(), reporter);
  EXPECT_EQ(world().find_all<AchievementsScript>().size(), 1u);

  SetUp();
  EXPECT_EQ(AchievementsScript::Instance(), nullptr);
}
