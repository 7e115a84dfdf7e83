// The reward of a won mission: the tally on the victory panel, the coins written every
// frame, and the double-coins offer.
#include <string>

#include "mission/Coin_board.h"
#include "mission_end_fixture.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kSlack = 4 * kFrame;
// From the victory call: 5.2 s to the completion sequence, 2 s more to the panel.
constexpr double kPanelAfter = 7.2;
constexpr int kStartCoins = 500;

// 85 steps of 0.05 s for 900 units and 87 % health, then 0.4 s before the total.
constexpr double kTallyFor900And87 = 85 * 0.05 + 0.4;

class RewardsTest : public MissionEndTest {
 protected:
  // Mission 4 won by its sixth kill with the health bar at `health`.
  GameManager& WinMissionFour(float health) {
    prefs().set_int("coins", kStartCoins);
    GameManager& gm = Start(4);
    gm.Player_health->set_fill_amount(health);
    KillAll(gm);
    won_at_ = world().time();
    return gm;
  }
  // A mission won by reaching its last zone: no target destroyed.
  GameManager& WinByZone(float health) {
    prefs().set_int("coins", kStartCoins);
    GameManager& gm = Start(11);
    gm.Player_health->set_fill_amount(health);
    gm.startVictoryWork();
    won_at_ = world().time();
    return gm;
  }
  void RunToTheEndOfTheTally(double tally_seconds) { RunUntil(won_at_ + kPanelAfter + tally_seconds + 0.5); }

  double won_at_ = 0;
};

TEST_F(RewardsTest, SixTargetsAtHealth0874) {
  GameManager& gm = WinMissionFour(0.874f);
  EXPECT_EQ(Complete::final_destroyedunits, 900);
  EXPECT_EQ(Coin_board::coins_counter, 0);

  // The rows appear as the tally reaches them.
  RunUntil(won_at_ + kPanelAfter + kSlack);
  ASSERT_TRUE(VictoryPanelShown(gm));
  EXPECT_TRUE(Active(gm.MissionCompletionReward_Panel[0]));
  EXPECT_FALSE(Active(gm.MissionCompletionReward_Panel[1]));
  RunUntil(won_at_ + kPanelAfter + 0.5);
  const int first = std::stoi(Line(gm, 0));
  EXPECT_GT(first, 100);
  EXPECT_LT(first, 1000);
  EXPECT_FALSE(Active(gm.MissionCompletionReward_Panel[1]));

  RunUntil(won_at_ + kPanelAfter + kTallyFor900And87 - 5 * kFrame);
  EXPECT_EQ(Line(gm, 3), "200");
  EXPECT_EQ(Line(gm, 4), "0");
  RunToTheEndOfTheTally(kTallyFor900And87);
  EXPECT_EQ(gm.final_health, 87);
  EXPECT_EQ(Line(gm, 0), "1000");
  EXPECT_EQ(Line(gm, 1), "900");
  EXPECT_EQ(Line(gm, 2), "85");
  EXPECT_EQ(Line(gm, 3), "200");
  EXPECT_EQ(Line(gm, 4), "2185");
  // A coin for each line that lands on its target; 87 is not a step of 5.
  EXPECT_EQ(Plays("coin"), 3);
  EXPECT_FALSE(Active(gm.MissionCompletionReward_Panel[4]));

  // The profile holds the rule's reward, rewritten every frame; the total line keeps the
  // tally's.
  Frames(5);
  EXPECT_EQ(prefs().get_int("coins"), kStartCoins + 2187);
  EXPECT_EQ(Coin_board::coins_counter, 2187);
  EXPECT_EQ(Line(gm, 4), "2185");
  EXPECT_EQ(world().find_path("Canvas/CoinBoard/Value")->get<engine::Text>()->text, "2187");
}

TEST_F(RewardsTest, DoublingWritesTwiceTheTallyTotal) {
  prefs().set_int("2xcoins", 1);
  world().ads().configure(engine::Ads::Mode::always_ready);
  GameManager& gm = WinMissionFour(0.874f);
  RunToTheEndOfTheTally(kTallyFor900And87);
  ASSERT_TRUE(Active(gm.MissionCompletionReward_Panel[4]));

  ASSERT_TRUE(Press("", "GameManager.Doublecoins"));
  EXPECT_EQ(AdCalls("show", "double_coins"), 1);
  EXPECT_EQ(prefs().get_int("coins"), kStartCoins + 4370);
  EXPECT_EQ(Line(gm, 4), "4370");
  EXPECT_EQ(Coin_board::coins_counter, 4370);
  EXPECT_FALSE(Active(gm.MissionCompletionReward_Panel[4]));
  // The per-frame bookkeeping is over: the doubled reward stays.
  Frames(10);
  EXPECT_EQ(prefs().get_int("coins"), kStartCoins + 4370);
  EXPECT_EQ(Coin_board::coins_counter, 4370);
}

TEST_F(RewardsTest, TheOfferNeedsTheFlagAndALoadedAdvertisement) {
  struct Case {
    int two_x;
    engine::Ads::Mode ads;
    bool offered;
  };
  for (const Case& c :
       {Case{1, engine::Ads::Mode::always_ready, true}, Case{1, engine::Ads::Mode::never_ready, false},
        Case{0, engine::Ads::Mode::always_ready, false}, Case{2, engine::Ads::Mode::always_ready, false}}) {
    SetUp();
    prefs().set_int("2xcoins", c.two_x);
    world().ads().configure(c.ads);
    GameManager& gm = WinMissionFour(0.874f);
    RunUntil(won_at_ + kPanelAfter + kTallyFor900And87 - 5 * kFrame);
    EXPECT_FALSE(Active(gm.MissionCompletionReward_Panel[4]));
    RunToTheEndOfTheTally(kTallyFor900And87);
    EXPECT_EQ(Active(gm.MissionCompletionReward_Panel[4]), c.offered) << c.two_x;
  }
}

// Shown with an advertisement ready, pressed once it is gone: only a new one is asked for.
TEST_F(RewardsTest, OfferPressedWithoutAnAdvertisementOnlyCaches) {
  prefs().set_int("2xcoins", 1);
  world().ads().configure(engine::Ads::Mode::always_ready);
  GameManager& gm = WinMissionFour(0.874f);
  RunToTheEndOfTheTally(kTallyFor900And87);
  world().ads().configure(engine::Ads::Mode::never_ready);
  ASSERT_TRUE(Press("", "GameManager.Doublecoins"));
  EXPECT_EQ(AdCalls("cache", "double_coins"), 1);
  EXPECT_EQ(AdCalls("show", "double_coins"), 0);
  Frames(2);
  EXPECT_EQ(prefs().get_int("coins"), kStartCoins + 2187);
  EXPECT_TRUE(Active(gm.MissionCompletionReward_Panel[4]));
}

// Health in percent rounds halves to the even neighbour; the health line ends on the
// largest step of 5 not above it, with a coin only when it lands on it.
TEST_F(RewardsTest, ZoneWonMissionsPayForHealthAlone) {
  struct Case {
    float fill;
    int health;
    const char* line;
    int coins_heard;
  };
  for (const Case& c : {Case{1.f, 100, "100", 4}, Case{0.625f, 62, "60", 3}, Case{0.375f, 38, "35", 3},
                        Case{0.125f, 12, "10", 3}, Case{0.f, 0, "0", 4}}) {
    SetUp();
    GameManager& gm = WinByZone(c.fill);
    const double tally = (19 + 1 + c.health / 5 + 1 + 11) * 0.05 + 0.4;
    RunToTheEndOfTheTally(tally);
    EXPECT_EQ(gm.final_health, c.health) << c.fill;
    EXPECT_EQ(Line(gm, 1), "0");
    EXPECT_EQ(Line(gm, 2), c.line) << c.fill;
    EXPECT_EQ(Plays("coin"), c.coins_heard) << c.fill;
    const int shown = 1000 + (c.health / 5) * 5 + 200;
    EXPECT_EQ(Line(gm, 4), std::to_string(shown));
    Frames(2);
    EXPECT_EQ(prefs().get_int("coins"), kStartCoins + 1200 + c.health) << c.fill;
  }
}

TEST_F(RewardsTest, CoinAndGemBoardsShowZeroUntilTheMissionIsWon) {
  Coin_board::coins_counter = 77;  // left from an earlier visit: the board starts at 0 again
  GameManager& gm = WinMissionFour(1.f);
  Frames(2);
  const auto board = [&](const char* path) { return world().find_path(path)->get<engine::Text>()->text; };
  EXPECT_EQ(board("Canvas/CoinBoard/Value"), "0");
  EXPECT_EQ(board("Canvas/GemsBoard/Value"), "0");
  RunToTheEndOfTheTally(5.0);
  ASSERT_TRUE(VictoryPanelShown(gm));
  EXPECT_EQ(board("Canvas/CoinBoard/Value"), "2200");  // 1200, 100 for health, 6 x 150
  EXPECT_EQ(board("Canvas/GemsBoard/Value"), "0");
}

}  // namespace
