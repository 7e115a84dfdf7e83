// Advertisements at the end of missions: every second win and every second failure of
// the run, the counters living across reloads of the mission scene.
#include "enemies/EbulletExplusion.h"
#include "mission_end_fixture.h"

namespace {

constexpr double kSlack = 4.0 / 60.0;

class MissionAdsTest : public MissionEndTest {
 protected:
  // Retry from the end panel, and play through the new visit's loading screens.
  GameManager& Retry(GameManager& gm) {
    gm.AllGPFunctions("retry");
    Frames(1);
    GameManager& next = *GameManager::Instance();
    RunFor(next.loadingTime + 0.5);
    return next;
  }
};

TEST_F(MissionAdsTest, EverySecondWinOfTheRunPlacesAnAdvertisement) {
  world().ads().configure(engine::Ads::Mode::always_ready);
  GameManager* gm = &Start(4);
  const int expected_shows[] = {0, 1, 1, 2};
  for (int win = 0; win < 4; ++win) {
    KillAll(*gm);
    RunFor(5.2 + kSlack);
    EXPECT_EQ(AdCalls("show", "mission_won"), expected_shows[win]) << "win " << win + 1;
    gm = &Retry(*gm);
  }
}

TEST_F(MissionAdsTest, EverySecondFailureOfTheRunPlacesAnAdvertisement) {
  GameManager* gm = &Start(12);
  for (int failure = 1; failure <= 3; ++failure) {
    gm->TimeLeft = 5;  // a short countdown, so that it runs out before the enemies arrive
    RunFor(30);        // the countdown runs out with all nine standing
    ASSERT_TRUE(Active(gm->AllPannels[2])) << failure;
    EXPECT_EQ(AdCalls("cache", "mission_failed"), failure >= 2 ? 1 : 0) << failure;
    EXPECT_EQ(EbulletExplusion::Adfail, failure % 2);
    gm = &Retry(*gm);
  }
}

}  // namespace
