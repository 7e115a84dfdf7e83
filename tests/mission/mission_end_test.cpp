// Winning and losing a mission: the objective counter, the victory presentation and the
// completion bookkeeping, mission 7's flags, mission 10's zone, mission 12's countdown,
// the reinforcement clocks, and the commands of the end panels.
#include <string>

#include "achievements/AchievementsScript.h"
#include "ads/DeploymentConfig.h"
#include "audio/BGMusicScript.h"
#include "enemies/ConveyControl.h"
#include "enemies/EbulletExplusion.h"
#include "mission_end_fixture.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics/collider.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_UIDragController.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
// A chain of timed steps may land up to a frame late at each step.
constexpr double kSlack = 4 * kFrame;

engine::AudioSource& Music() { return *BGMusicScript::Instance()->Music(); }

TEST_F(MissionEndTest, KillsCountUpFromZeroWhileTheTotalStays) {
  GameManager& gm = Start(4);
  EXPECT_EQ(Complete::EnemyCount, 6);
  EXPECT_EQ(gm.objsremaining->text, "0");
  for (int k = 1; k <= 3; ++k) {
    Kill(gm);
    EXPECT_EQ(gm.objsremaining->text, std::to_string(k));
    EXPECT_EQ(Complete::final_destroyedunits, 150 * k);
  }
  EXPECT_EQ(gm.totalObjs->text, "6");
  EXPECT_TRUE(gm.vicCam);
}

// The count is right from the moment the scene loads, not only once the enemies show:
// a count left over from the last mission would change mission 2's attack at once.
TEST_F(MissionEndTest, CountIsTheMissionsOwnWhileItLoads) {
  Complete::EnemyCount = 2;
  Load(2);
  EXPECT_EQ(Complete::EnemyCount, 3);
  Frames(2);
  EXPECT_EQ(GameManager::PlayerAttack, 20);  // tank 1 as it comes
}

TEST_F(MissionEndTest, LastKillStartsTheVictoryThenTheCompletionSequence) {
  struct Case {
    int lock_before, lock_after, completed_before, completed_after;
  };
  for (const Case& c : {Case{3, 6, 2, 5}, Case{6, 6, 5, 5}, Case{9, 9, 7, 7}}) {
    SetUp();
    prefs().set_int("LockOpened", c.lock_before);
    prefs().set_int("Levelcompleted", c.completed_before);
    GameManager& gm = Start(5);
    gm.Hvy_Tank->get<HVY_TankController>()->engineRunning = true;
    Kill(gm, Complete::EnemyCount - 1);
    EXPECT_TRUE(gm.vicCam);
    EXPECT_EQ(prefs().get_int("LockOpened"), c.lock_before);

    const double t0 = world().time();
    Kill(gm);
    EXPECT_EQ(prefs().get_int("LockOpened"), c.lock_after);
    EXPECT_FALSE(gm.vicCam);
    EXPECT_TRUE(gm.encapsulation);
    EXPECT_FALSE(gm.Hvy_Tank->get<HVY_TankController>()->engineRunning);
    EXPECT_TRUE(world().render_settings().fog);
    EXPECT_FALSE(Active(gm.HvyCamera));
    EXPECT_TRUE(Active(gm.victory_Camera));
    EXPECT_FALSE(Active(gm.gunRotationnBtn));
    for (const auto& control : gm.ObjsTo_DeActive) EXPECT_FALSE(ActiveSelf(control));
    EXPECT_EQ(Plays("v_pannels"), 1);
    EXPECT_EQ(Plays("v_planes"), 1);

    RunUntil(t0 + 2 - kFrame);
    EXPECT_FALSE(Active(gm.victoriaJets));
    RunUntil(t0 + 2 + kSlack);
    EXPECT_TRUE(Active(gm.victoriaJets));
    EXPECT_FALSE(Active(gm.victory_text));
    RunUntil(t0 + 4 + kSlack);
    EXPECT_TRUE(Active(gm.victory_text));
    EXPECT_FLOAT_EQ(Music().spatial_blend(), 0.4f);

    RunUntil(t0 + 5.2 - kFrame);
    EXPECT_EQ(prefs().get_int("Levelcompleted"), c.completed_before);
    EXPECT_FALSE(gm.score);
    RunUntil(t0 + 5.2 + kSlack);
    EXPECT_EQ(prefs().get_int("Levelcompleted"), c.completed_after);
    EXPECT_TRUE(gm.score);
    EXPECT_FALSE(Music().enabled());
    EXPECT_FALSE(VictoryPanelShown(gm));

    RunUntil(t0 + 7.2 - kFrame);
    EXPECT_FALSE(VictoryPanelShown(gm));
    RunUntil(t0 + 7.2 + kSlack);
    EXPECT_TRUE(VictoryPanelShown(gm));
    EXPECT_FALSE(Active(gm.victory_text));
    EXPECT_TRUE(Active(gm.victory_Camera));

    // Later calls of the entry point (a convoy's second vehicle, say) start nothing more.
    gm.startVictoryWork();
    EXPECT_EQ(Plays("v_planes"), 1);
  }
}

// The convoy missions also put away the convoy's scenery and its warning.
TEST_F(MissionEndTest, ConvoyMissionsHideTheConvoyWarningAtVictory) {
  for (int mission : {9, 4}) {
    SetUp();
    GameManager& gm = Start(mission);
    engine::Object& warning = world().create("ConvoyWarning");
    world().create("Convoy").add<ConveyControl>().WarningTxt = engine::Ref<engine::Object>(warning);
    ASSERT_TRUE(ActiveSelf(gm.ObjsToActive[14]));
    gm.startVictoryWork();
    const bool convoy = mission == 9;
    EXPECT_EQ(warning.active_self(), !convoy) << mission;
    EXPECT_EQ(ActiveSelf(gm.ObjsToActive[14]), !convoy) << mission;
    EXPECT_EQ(ActiveSelf(gm.ObjsToActive[15]), !convoy) << mission;
  }
}

// A scene control may stop the mission on the objective's own panel.
TEST_F(MissionEndTest, ObjectivePanelFreezesTheMission) {
  GameManager& gm = Start(4);
  Complete& objective = Objective(gm);
  engine::Object& panel = world().create("CompletePanel");
  panel.set_active(false);
  objective.completePanel = engine::Ref<engine::Object>(panel);
  objective.activecom();
  EXPECT_TRUE(panel.active_self());
  EXPECT_EQ(world().time_scale(), 0.0);
}

// A second report of a kill once nothing is standing pays nothing and starts nothing.
TEST_F(MissionEndTest, ReportsPastTheLastTargetAreIgnored) {
  GameManager& gm = Start(4);
  KillAll(gm);
  Kill(gm, 2);
  EXPECT_EQ(Complete::EnemyCount, 0);
  EXPECT_EQ(Complete::final_destroyedunits, 900);
  EXPECT_EQ(gm.objsremaining->text, "6");
}

TEST_F(MissionEndTest, MissionOneWinShowsTheHintUnlessTheMenuGuideWasSeen) {
  for (int seen : {0, 1}) {
    SetUp();
    prefs().set_int("hasCPDisplayed", seen);
    GameManager& gm = Start(1);
    KillAll(gm);
    RunFor(7.2 + kSlack);
    ASSERT_TRUE(VictoryPanelShown(gm));
    EXPECT_TRUE(gm.onceForMainTut);
    EXPECT_EQ(Active(gm.GamePlay_MainTut[0]), seen == 0) << seen;
  }
}

TEST_F(MissionEndTest, WonMissionReportsItsAchievementsWhenSignedInAndOnline) {
  struct Case {
    int mission;
    bool online;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {5, true, {"Mission5Completed achievement Success", "Captain achievement Success"}},
      {4, true, {"Mission4Completed achievement Success"}},
      {5, false, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    world().network().override_reachable(c.online);
    world().create("Reporter").add<AchievementsScript>();
    Frames(1);
    GameManager& gm = Start(c.mission);
    KillAll(gm);
    RunFor(5.2 + kSlack);
    std::vector<std::string> reported;
    for (const auto& line : world().log().lines())
      if (line.find("achievement") != std::string::npos) reported.push_back(line);
    EXPECT_EQ(reported, c.log) << c.mission;
  }
}

TEST_F(MissionEndTest, MissionSevenRaisesTheFlagInsteadOfTheVictoryCamera) {
  GameManager& gm = Start(7);
  Complete& objective = Objective(gm);
  ASSERT_EQ(objective.insideCastleEnemy.size(), 2u);
  ASSERT_EQ(objective.flagPirated.size(), 2u);
  Kill(gm, 4);
  EXPECT_FALSE(ActiveSelf(objective.insideCastleEnemy[0]));
  Kill(gm);  // 4 left: the defenders come out
  for (const auto& defender : objective.insideCastleEnemy) EXPECT_TRUE(ActiveSelf(defender));
  Kill(gm, 3);

  const double t0 = world().time();
  Kill(gm);
  Kill(gm);  // a second report of the same kill replays nothing
  EXPECT_EQ(prefs().get_int("LockOpened"), 8);
  EXPECT_TRUE(Active(gm.HvyCamera));
  EXPECT_FALSE(Active(gm.victory_Camera));
  EXPECT_EQ(Plays("v_planes"), 0);
  EXPECT_FALSE(Active(gm.Map));
  for (const auto& control : gm.ObjsTo_DeActive) EXPECT_FALSE(ActiveSelf(control));

  RunUntil(t0 + 5 + kSlack);
  EXPECT_FALSE(Active(gm.HvyCamera));
  EXPECT_TRUE(Active(objective.CameraForFlagAnimation));
  EXPECT_TRUE(Active(objective.flagPirated[0]));
  RunUntil(t0 + 10 + kSlack);
  EXPECT_FALSE(Active(objective.flagPirated[0]));
  EXPECT_TRUE(objective.flagPirated[1]->get<engine::Animation>()->is_playing("lower"));
  RunUntil(t0 + 15 + kSlack);
  EXPECT_FALSE(Active(objective.flagPirated[1]));
  EXPECT_TRUE(objective.flagvictory->get<engine::Animation>()->is_playing("raise"));

  RunUntil(t0 + 23 - kFrame);
  EXPECT_FALSE(gm.score);
  EXPECT_EQ(prefs().get_int("Levelcompleted"), 0);
  RunUntil(t0 + 23 + kSlack);
  EXPECT_TRUE(gm.score);
  EXPECT_EQ(prefs().get_int("Levelcompleted"), 7);
  EXPECT_EQ(GameManager::Adcomplete, 1);
  RunUntil(t0 + 25 + kSlack);
  EXPECT_TRUE(VictoryPanelShown(gm));
  EXPECT_EQ(GameManager::Adcomplete, 1);
}

TEST_F(MissionEndTest, MissionTenZoneShowsOnceAtMostTwoTargetsRemainFromTenSeconds) {
  {
    GameManager& gm = Start(10);
    Kill(gm, 4);
    RunUntil(9.99);
    EXPECT_FALSE(Active(gm.CompletionBox));
    RunUntil(10.05);
    EXPECT_TRUE(Active(gm.CompletionBox));
    EXPECT_FALSE(gm.once_CP_Activator);
    // One request is enough: none are left waiting behind it.
    EXPECT_FALSE(gm.is_invoking("Activate_CBox"));
  }
  {
    SetUp();
    GameManager& gm = Start(10);
    Kill(gm, 3);
    RunUntil(12);
    EXPECT_FALSE(Active(gm.CompletionBox));
    Kill(gm);
    EXPECT_FALSE(Active(gm.CompletionBox));
    Frames(1);
    EXPECT_TRUE(Active(gm.CompletionBox));
    // Hidden again by the mission, it stays hidden: the zone shows once.
    gm.CompletionBox->set_active(false);
    Frames(3);
    EXPECT_FALSE(Active(gm.CompletionBox));
  }
}

// Mission 12: its intro starts two countdown chains 20 s in; 5 s on the clock shown
// falling by one every 2 s, time up at 30 s and the outcome at the next step.
TEST_F(MissionEndTest, CountdownOutcomeByTargetsStanding) {
  struct Case {
    int standing;
    bool won, lost;
  };
  for (const Case& c : {Case{8, true, false}, Case{9, false, true}, Case{10, false, false}}) {
    SetUp();
    GameManager& gm = Start(12);
    gm.TimeLeft = 5;  // a short countdown, before the intro starts it
    HVY_UIDragController::aimpressed = true;
    ASSERT_EQ(Complete::EnemyCount, 9);
    if (c.standing < 9) Kill(gm, 9 - c.standing);
    if (c.standing > 9) Complete::EnemyCount = c.standing;  // a group with more targets than authored

    RunUntil(22.5);
    EXPECT_EQ(gm.timerText->text, "4");
    RunUntil(24.5);
    EXPECT_EQ(gm.timerText->text, "3");
    RunUntil(31);
    EXPECT_EQ(gm.timerText->text, "0");
    EXPECT_TRUE(gm.timerText->enabled());
    EXPECT_TRUE(gm.vicCam);
    EXPECT_FALSE(Active(gm.AllPannels[2]));

    RunUntil(33);
    EXPECT_EQ(!gm.vicCam, c.won) << c.standing;
    EXPECT_EQ(prefs().get_int("LockOpened"), c.won ? 13 : 0);
    EXPECT_EQ(Active(gm.AllPannels[2]), c.lost);
    EXPECT_EQ(gm.timerText->enabled(), !c.won && !c.lost);
    EXPECT_EQ(Plays("fail"), c.lost ? 1 : 0);
    EXPECT_EQ(EbulletExplusion::Adfail, c.lost ? 1 : 0);
    if (c.lost) {
      EXPECT_FALSE(HVY_UIDragController::aimpressed);
      EXPECT_FALSE(Active(gm.Map));
      for (const auto& set : gm.Enemies) EXPECT_FALSE(ActiveSelf(set));
    }
    if (c.won) {
      EXPECT_TRUE(ActiveSelf(gm.Enemies[11]));
    }

    // The outcome is applied once; a kill after time-up changes nothing either.
    Kill(gm);
    RunUntil(45);
    EXPECT_EQ(Plays("fail"), c.lost ? 1 : 0);
    EXPECT_EQ(EbulletExplusion::Adfail, c.lost ? 1 : 0);
    EXPECT_EQ(Active(gm.AllPannels[2]), c.lost);
  }
}

// The tank rolling into the enemy base starts the clock: mission 9's first wave at once,
// then one every 90 s and 60 s after; pausing holds the clock, entering again does not
// hurry it.
TEST_F(MissionEndTest, MissionNineWavesFollowTheirClock) {
  GameManager& gm = Start(9);
  Complete& objective = Objective(gm);
  ASSERT_EQ(objective.EnemyIndex.size(), 6u);
  engine::Object& tank = world().create("Probe");
  tank.set_tag("Player");
  auto& body = tank.add<engine::Collider>();
  engine::Object& other = world().create("Stray");
  auto& stray = other.add<engine::Collider>();

  objective.on_trigger_enter(stray);
  EXPECT_FALSE(ActiveSelf(objective.EnemyIndex[0]));
  const double t0 = world().time();
  objective.on_trigger_enter(body);
  EXPECT_TRUE(ActiveSelf(objective.EnemyIndex[0]));

  RunUntil(t0 + 20);
  objective.on_trigger_enter(body);
  gm.AllGPFunctions("pause");
  for (int f = 0; f < 600; ++f) world().step(kFrame);
  gm.AllGPFunctions("resume");

  const double waves[] = {90, 150, 210, 270, 330};
  for (size_t w = 0; w < std::size(waves); ++w) {
    RunUntil(t0 + waves[w] - 0.1);
    EXPECT_FALSE(ActiveSelf(objective.EnemyIndex[w + 1])) << w + 1;
    RunUntil(t0 + waves[w] + 0.1);
    EXPECT_TRUE(ActiveSelf(objective.EnemyIndex[w + 1])) << w + 1;
  }
  EXPECT_EQ(objective.i, 5);
  RunUntil(t0 + 400);
  EXPECT_EQ(objective.i, 5);
}

TEST_F(MissionEndTest, MissionTwelveWavesFollowTheirClock) {
  GameManager& gm = Start(12);
  gm.TimeLeft = 1e6f;  // keep the countdown out of the way
  Complete& objective = Objective(gm);
  ASSERT_EQ(objective.EnemyIndex.size(), 2u);
  engine::Object& tank = world().create("Probe");
  tank.set_tag("Player");
  const double t0 = world().time();
  objective.on_trigger_enter(tank.add<engine::Collider>());
  EXPECT_FALSE(ActiveSelf(objective.EnemyIndex[0]));

  RunUntil(t0 + 10);
  Kill(gm, 5);  // four standing: the first wave comes at the next clock step
  RunUntil(t0 + 13.1);
  EXPECT_TRUE(ActiveSelf(objective.EnemyIndex[0]));
  RunUntil(t0 + 59.9);
  EXPECT_FALSE(ActiveSelf(objective.EnemyIndex[1]));
  RunUntil(t0 + 60.1);
  EXPECT_TRUE(ActiveSelf(objective.EnemyIndex[1]));
  // No wave is authored beyond: the clock ends.
  RunUntil(t0 + 110);
  EXPECT_EQ(objective.i, 1);
}

// --- Commands of the end panels ------------------------------------------------------------

TEST_F(MissionEndTest, RetryAndNextReloadTheMission) {
  {
    GameManager& gm = Start(4);
    world().set_time_scale(0);
    const auto loads = world().scene_loads();
    gm.AllGPFunctions("retry");
    EXPECT_EQ(world().time_scale(), 1.0);
    for (const auto& panel : gm.LoadingPannel) EXPECT_TRUE(Active(panel));
    EXPECT_EQ(Plays("buttonclick"), 1);
    Frames(1);
    EXPECT_EQ(world().scene_loads(), loads + 1);
    EXPECT_EQ(world().scene_name(), "Levels");
    EXPECT_EQ(GameManager::Instance()->templvl, 4);
  }
  {
    SetUp();
    GameManager& gm = Start(4);
    gm.AllGPFunctions("next");
    // Moving on runs its own click steps, then the ones every "next" ends with.
    EXPECT_EQ(Plays("buttonclick"), 2);
    gm.AllGPFunctions("next");  // a second tap before the reload skips nothing
    EXPECT_EQ(prefs().get_int("LevelNo"), 5);
    Frames(1);
    EXPECT_EQ(GameManager::Instance()->templvl, 5);
  }
  {
    SetUp();
    GameManager& gm = Start(15);
    gm.AllGPFunctions("next");
    EXPECT_TRUE(Active(gm.rateOptions[2]));
    EXPECT_FALSE(world().load_pending());
    EXPECT_EQ(prefs().get_int("LevelNo"), 15);
    EXPECT_EQ(Plays("buttonclick"), 1);
  }
}

TEST_F(MissionEndTest, HomeAndHangerLeaveForTheMenu) {
  {
    GameManager& gm = Start(4);
    KillAll(gm);
    RunFor(5.2 + kSlack);  // the completion sequence silenced the music
    world().set_time_scale(0);
    gm.AllGPFunctions("home");
    EXPECT_EQ(world().time_scale(), 1.0);
    EXPECT_TRUE(Music().enabled());
    EXPECT_FLOAT_EQ(Music().spatial_blend(), 0.f);
    EXPECT_EQ(Plays("buttonclick"), 1);
    Frames(1);
    EXPECT_EQ(world().scene_name(), "Main");
  }
  for (const auto& [before, after] : {std::pair{0, 1}, std::pair{2, 1}, std::pair{3, 3}}) {
    SetUp();
    prefs().set_int("hasCPDisplayed", before);
    GameManager& gm = Start(4);
    gm.AllGPFunctions("hanger");
    EXPECT_EQ(prefs().get_int("hasCPDisplayed"), after);
    EXPECT_EQ(prefs().get_int("2xcoins"), 1);
    EXPECT_TRUE(world().log().contains("hanger"));
    EXPECT_EQ(Plays("buttonclick"), 0);
    Frames(1);
    EXPECT_EQ(world().scene_name(), "Main");
  }
}

TEST_F(MissionEndTest, RatingDialogAfterTheLastMission) {
  struct Case {
    const char* command;
    size_t stars;
    size_t follow_up;
  };
  for (const Case& c : {Case{"onestar", 1, 0}, Case{"twostar", 2, 0}, Case{"threestar", 3, 0},
                        Case{"fourstar", 4, 1}, Case{"fivestar", 5, 1}}) {
    SetUp();
    GameManager& gm = Start(15);
    gm.AllGPFunctions("next");
    gm.AllGPFunctions(c.command);
    for (size_t s = 0; s < 5; ++s) EXPECT_EQ(Active(gm.filledStars[s]), s < c.stars) << c.command << s;
    EXPECT_TRUE(Active(gm.rateOptions[c.follow_up])) << c.command;
    EXPECT_FALSE(Active(gm.rateOptions[1 - c.follow_up])) << c.command;

    const char* leave = c.follow_up == 1 ? "ratelink" : "nothanks";
    world().set_time_scale(0);
    gm.AllGPFunctions(leave);
    for (size_t s = 0; s < 5; ++s) EXPECT_FALSE(ActiveSelf(gm.filledStars[s]));
    EXPECT_FALSE(ActiveSelf(gm.rateOptions[c.follow_up]));
    EXPECT_EQ(world().time_scale(), 1.0);
    const std::vector<std::string> opened = world().web().opened();
    const std::vector<std::string> expected =
        c.follow_up == 1 ? std::vector<std::string>{DeploymentConfig::Get().app_store_page}
                         : std::vector<std::string>{};
    EXPECT_EQ(opened, expected);
    Frames(1);
    EXPECT_EQ(world().scene_index(), 1);
  }
}

TEST_F(MissionEndTest, UnknownCommandsDoNothing) {
  GameManager& gm = Start(4);
  for (const char* command : {"", "Next", "next ", "RETRY", "star"}) gm.AllGPFunctions(command);
  EXPECT_FALSE(world().load_pending());
  EXPECT_EQ(Plays("buttonclick"), 0);
  EXPECT_EQ(world().time_scale(), 1.0);
}

}  // namespace
