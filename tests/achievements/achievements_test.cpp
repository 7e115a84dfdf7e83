/*
 * Reports won missions through AchievementsScript in a fresh engine world and checks what reaches
 * the platform's achievement service and what the log says. The fixture loads the start-up scene,
 * which brings the reporter, then goes online and signs in, so a test begins in a state where
 * reports go through. The outcome is compared in two views: the recorded identifiers turned back
 * into names, and the log lines. Both accumulate across scene loads, so a test that loops over
 * cases calls SetUp again for each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "achievements/AchievementsScript.h"
#include "ads/DeploymentConfig.h"
#include "content/StartupScene.h"
#include "platform/world.h"

using Value = AchievementsScript::achievementValues;

class AchievementsTest : public ::testing::Test {
 protected:
  // Besides the call gtest makes before each test, looping tests call this by hand; replacing
  // world_ drops the previous run together with its reports and log.
  void SetUp() override {
    world_ = engine::World::fresh_run();
    RegisterStartupScene(*world_);
    world_->register_scene("Main", 1, [](engine::World& w) { w.create("MenuStandIn"); });
    world_->register_scene("Levels", 2, [](engine::World& w) { w.create("MissionStandIn"); });
    // The reporter comes with this scene; in a run that has not loaded it, Instance() is null and
    // nothing can be reported.
    ASSERT_TRUE(world_->load_scene_now("Startup"));
    Online(true);
    world_->achievements().set_authenticated(true);
  }

  void Online(bool on) { world_->network().override_reachable(on); }
  engine::World& world() { return *world_; }

  // The identifiers reported so far, as achievement names.
  std::vector<std::string> Reported() const {
    // An identifier's position in this list is the achievement's number, which Name turns back
    // into the text the tests compare.
    const auto& ids = DeploymentConfig::Get().achievement_ids;
    std::vector<std::string> out;
    for (const auto& r : world_->achievements().reports()) {
      // An identifier not found in the configuration keeps its question mark, so it stands out in
      // a failed comparison instead of being lost.
      std::string name = "?" + r.id;
      for (int v = 0; v < AchievementsScript::kCount; ++v)
        if (ids[static_cast<size_t>(v)] == r.id) name = AchievementsScript::Name(v);
      EXPECT_EQ(r.progress, 100.0) << r.id;
      out.push_back(name);
    }
    return out;
  }
  std::vector<std::string> AchievementLines() const {
    std::vector<std::string> out;
    // The spaces around the word match the reporter's answer lines, such as "Captain achievement
    // Success", and the order of the log is kept.
    for (const auto& l : world_->log().lines())
      if (l.find(" achievement ") != std::string::npos) out.push_back(l);
    return out;
  }

  std::unique_ptr<engine::World> world_;
};

TEST_F(AchievementsTest, EachWonMissionReportsItsCompletionThenItsRank) {
  struct Case {
    int mission;
    std::vector<std::string> reports;
  };
  // Odd missions also bring a rank, even ones just their completion. The order inside a list
  // matters, because the vectors are compared element by element: mission 5 must give
  // Mission5Completed before Captain.
  const std::vector<Case> cases = {
      {1, {"Mission1Completed", "SecondLieutenant"}},
      {2, {"Mission2Completed"}},
      {3, {"Mission3Completed", "FirstLieutenant"}},
      {4, {"Mission4Completed"}},
      {5, {"Mission5Completed", "Captain"}},
      {6, {"Mission6Completed"}},
      {7, {"Mission7Completed", "Major"}},
      {8, {"Mission8Completed"}},
      {9, {"Mission9Completed", "LieutenantColonel"}},
      {10, {"Mission10Completed"}},
      {11, {"Mission11Completed", "Colonel"}},
      {12, {"Mission12Completed"}},
      {13, {"Mission13Completed", "BrigadierGeneral"}},
      {14, {"Mission14Completed"}},
      {15, {"Mission15Completed", "MajorGeneral"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    // Without a new run, mission 2's list would still begin with the two reports of mission 1.
    SetUp();
    AchievementsScript::ReportMission(world(), c.mission);
    EXPECT_EQ(Reported(), c.reports);
    std::vector<std::string> lines;
    for (const auto& r : c.reports) lines.push_back(r + " achievement Success");
    EXPECT_EQ(AchievementLines(), lines);
  }
}

TEST_F(AchievementsTest, NothingIsReportedSignedOutOrOfflineAndNothingIsQueued) {
  struct Case {
    const char* name;
    bool signed_in, online;
  };
  const Case cases[] = {{"offline", true, false}, {"signed out", false, true}, {"both", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    world().achievements().set_authenticated(c.signed_in);
    Online(c.online);
    // Mission 3 would give two reports if signed in and online, so an empty list here shows that
    // the report was held back.
    AchievementsScript::ReportMission(world(), 3);
    EXPECT_TRUE(Reported().empty());
    EXPECT_TRUE(AchievementLines().empty());
    // The network (or the sign-in) returns: the earlier win stays unreported.
    world().achievements().set_authenticated(true);
    Online(true);
    // 120 steps of 1/60 s give two seconds of game time in which a queued report could still go
    // out.
    for (int i = 0; i < 120; ++i) world().step(1.0 / 60);
    EXPECT_TRUE(Reported().empty());
  }
}

TEST_F(AchievementsTest, WinningAgainReportsAgain) {
  AchievementsScript::ReportMission(world(), 1);
  // The reporter outlives the scene change, and no memory of the first win holds back the second:
  // two wins of two reports each make four lines.
  ASSERT_TRUE(world().load_scene_now("Levels"));  // a later visit of the mission
  AchievementsScript::ReportMission(world(), 1);
  EXPECT_EQ(Reported(), (std::vector<std::string>{"Mission1Completed", "SecondLieutenant",
                                                  "Mission1Completed", "SecondLieutenant"}));
  EXPECT_EQ(AchievementLines().size(), 4u);
}

TEST_F(AchievementsTest, AFailedAnswerOnlyWritesItsLine) {
  // The service still records both attempts but answers each with a failure, so the log and the
  // report count are checked separately.
  world().achievements().set_fail_reports(true);
  AchievementsScript::ReportMission(world(), 15);
  EXPECT_EQ(AchievementLines(), (std::vector<std::string>{"Mission15Completed achievement Failed",
                                                          "MajorGeneral achievement Failed"}));
  EXPECT_EQ(world().achievements().reports().size(), 2u);  // no retry
}

TEST_F(AchievementsTest, SingleReportsByValueAndOutOfRangeNumbers) {
  AchievementsScript* reporter = AchievementsScript::Instance();
  ASSERT_NE(reporter, nullptr);
  // The four values no mission reports still have their own identifier and line.
  reporter->checkAcheivement(Value::TopTankWarrior);
  // Plain numbers work as well as enum values: 23 is LieutenantGeneral. The next two calls, -1 and
  // 27, must leave neither a report nor a log line.
  reporter->checkAcheivement(23);
  reporter->checkAcheivement(-1);
  reporter->checkAcheivement(27);
  EXPECT_EQ(Reported(), (std::vector<std::string>{"TopTankWarrior", "LieutenantGeneral"}));
  EXPECT_EQ(AchievementLines(), (std::vector<std::string>{"TopTankWarrior achievement Success",
                                                          "LieutenantGeneral achievement Success"}));
  // Missions outside 1 to 15 have nothing to report.
  AchievementsScript::ReportMission(world(), 0);
  AchievementsScript::ReportMission(world(), 16);
  // Still the two reports from the single calls above, so missions 0 and 16 added none.
  EXPECT_EQ(world().achievements().reports().size(), 2u);
}

TEST_F(AchievementsTest, WithoutAReporterTheWinGoesOnUnreported) {
  world_ = engine::World::fresh_run();  // a run that never passed the start-up scene
  Online(true);
  ASSERT_EQ(AchievementsScript::Instance(), nullptr);
  AchievementsScript::ReportMission(world(), 5);
  EXPECT_TRUE(world().achievements().reports().empty());
}

TEST_F(AchievementsTest, OneReporterEvenIfTheStartUpSceneComesBack) {
  // Comparing pointers shows that the first reporter itself survives the reload, not an equal
  // replacement. A second one left alive would show in the count taken a frame later.
  AchievementsScript* first = AchievementsScript::Instance();
  ASSERT_TRUE(world().load_scene_now("Startup"));
  world().step(1.0 / 60);
  EXPECT_EQ(AchievementsScript::Instance(), first);
  EXPECT_EQ(world().find_all<AchievementsScript>().size(), 1u);
  AchievementsScript::ReportMission(world(), 2);
  EXPECT_EQ(Reported(), (std::vector<std::string>{"Mission2Completed"}));
}
