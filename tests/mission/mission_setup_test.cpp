// Loading the mission scene for each of the fifteen missions: what the player sees
// while it loads, when it is under way, and the intros.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "audio/SoundMenager.h"
#include "enemies/EnemyShooting.h"
#include "mission/Complete.h"
#include "mission_fixture.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "tank/HighlightEnemy.h"

namespace {

using engine::Color;

constexpr Color kGrey{188 / 255.f, 188 / 255.f, 188 / 255.f, 1.f};
constexpr Color kDusk{0x63 / 255.f, 0x55 / 255.f, 0x55 / 255.f, 1.f};

// The scene's authored values for what a mission row leaves alone.
constexpr float kAuthoredLight = 0.8f;
constexpr float kAuthoredDensity = 0.003f;
constexpr float kAuthoredYaw = 45.f;

struct MissionCase {
  int mission;
  int mode;
  bool fog;
  Color fog_color;
  float density;
  float light;
  float yaw;
  int loading;
  std::optional<std::string> total;  // the target total shown once loading is over
  bool drops = true;
  bool victory_camera = true;
  bool territory = false;
};

void PrintTo(const MissionCase& c, std::ostream* os) { *os << "mission " << c.mission; }

const MissionCase kCases[] = {
    {1, 1, true, kGrey, 0.006f, 0.4f, 103.f, 2, std::nullopt},
    {2, 1, true, kGrey, 0.006f, kAuthoredLight, -383.9f, 1, "3", false},
    {3, 1, true, kGrey, kAuthoredDensity, kAuthoredLight, -257.317f, 10, "5"},
    {4, 0, true, kDusk, kAuthoredDensity, 0.5f, -272.f, 5, "6"},
    {5, 0, true, kDusk, kAuthoredDensity, 0.5f, -274.66f, 15, "7"},
    {6, 0, true, kDusk, 0.001f, 0.5f, kAuthoredYaw, 15, "4"},
    {7, 2, false, kGrey, kAuthoredDensity, 0.5f, kAuthoredYaw, 12, "9", true, false},
    {8, 2, false, kGrey, kAuthoredDensity, 0.5f, -90.f, 15, std::nullopt, true, true, true},
    {9, 2, false, kGrey, kAuthoredDensity, 0.5f, kAuthoredYaw, 8, "10", true, true, true},
    {10, 1, true, kGrey, 0.006f, 0.4f, -214.506f, 5, "6"},
    {11, 1, true, kGrey, 0.006f, 0.4f, -190.f, 5, "8"},
    {12, 1, true, kGrey, 0.004f, 0.4f, -190.f, 5, std::nullopt, true, true, true},
    {13, 0, true, kGrey, 0.002f, 0.5f, -248.f, 5, "9"},
    {14, 0, true, kGrey, 0.001f, 0.5f, -328.f, 5, "10"},
    {15, 0, true, kGrey, 0.001f, 0.5f, -180.f, 5, "12"},
};

void ExpectColorNear(const Color& a, const Color& b) {
  EXPECT_NEAR(a.r, b.r, 1e-4);
  EXPECT_NEAR(a.g, b.g, 1e-4);
  EXPECT_NEAR(a.b, b.b, 1e-4);
  EXPECT_NEAR(a.a, b.a, 1e-4);
}

class EveryMission : public MissionSceneTest, public ::testing::WithParamInterface<MissionCase> {};

TEST_P(EveryMission, SetsUpScenerySoundsAndReleasesEnemiesWhenLoadingEnds) {
  const MissionCase& c = GetParam();
  const int m = c.mission;
  GameManager& gm = Load(m, 1);
  const auto& look = world().render_settings();

  // Only the mission's own root, and the environment, sky and track marks of its mode.
  for (int i = 0; i < static_cast<int>(gm.levels.size()); ++i) EXPECT_EQ(Active(gm.levels[i]), i == m) << i;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Active(gm.Environments[i]), i == c.mode) << i;
  EXPECT_EQ(look.skybox, gm.Skyboxes[c.mode]);
  for (const auto& skid : gm.skidMarks)
    EXPECT_EQ(skid->get<engine::Renderer>()->material(), gm.skidMat[c.mode]);

  EXPECT_EQ(look.fog, c.fog);
  ExpectColorNear(look.fog_color, c.fog_color);
  EXPECT_FLOAT_EQ(look.fog_density, c.density);
  EXPECT_FLOAT_EQ(gm.directional_intensity->intensity, c.light);

  // The tank stands on the mission's start point with the mission's heading.
  const engine::Object& tank = *gm.Hvy_Tank;
  const engine::Vec3 start = gm.levelpos[static_cast<size_t>(m - 1)]->position();
  EXPECT_NEAR(distance(tank.position(), start), 0.f, 1e-3f);
  EXPECT_LT(engine::angle_between(tank.rotation(), engine::Quat::euler(0.f, c.yaw, 0.f)), 0.05f);

  EXPECT_EQ(gm.DonotGeneratePowers, c.drops);
  EXPECT_EQ(gm.vicCam, c.victory_camera);
  EXPECT_EQ(static_cast<bool>(EnemyShooting::enemyTeritory), c.territory);
  EXPECT_EQ(prefs().get_int("enableScroll"), m == 2 ? 1 : 0);

  // While loading: panels up, map and enemies hidden; scenery per mission.
  const bool scenery = m != 1 && m != 2 && m != 8;
  RunUntil(c.loading - 0.05);
  for (const auto& panel : gm.LoadingPannel) EXPECT_TRUE(Active(panel));
  EXPECT_FALSE(Active(gm.Map));
  for (const auto& set : gm.Enemies) EXPECT_FALSE(ActiveSelf(set));
  EXPECT_EQ(ActiveSelf(gm.ObjsToActive[3]), scenery);
  EXPECT_EQ(ActiveSelf(gm.ObjsToActive[14]), scenery && m != 6);
  EXPECT_EQ(Plays("getPos") + Plays("orderrecieved"), 0);

  // Loading over: one start call per loading panel, map and enemies up.
  RunUntil(c.loading);
  for (const auto& panel : gm.LoadingPannel) EXPECT_FALSE(Active(panel));
  EXPECT_TRUE(Active(gm.Map));
  EXPECT_EQ(Plays(m == 1 ? "getPos" : "orderrecieved"), static_cast<int>(gm.LoadingPannel.size()));
  EXPECT_EQ(Plays(m == 1 ? "orderrecieved" : "getPos"), 0);
  for (const auto& set : gm.Enemies) EXPECT_EQ(ActiveSelf(set), m != 6);
  EXPECT_EQ(Active(gm.Enemies[static_cast<size_t>(m - 1)]), m != 6);
  EXPECT_TRUE(ActiveSelf(gm.ObjsToActive[14]));
  EXPECT_TRUE(ActiveSelf(gm.ObjsToActive[15]));
  // The main controls come back with loading, except in the first two missions and
  // under the intros that start at the same moment (8 and 12).
  EXPECT_EQ(ActiveSelf(gm.ObjsTo_DeActive[17]), m != 1 && m != 2 && m != 8 && m != 12);

  // The objective: mission 1's own text, or the counter of destroyed over total.
  EXPECT_EQ(gm.LevelObjsText[0]->enabled(), m == 1);
  EXPECT_EQ(gm.totalObjs->enabled(), c.total.has_value());
  EXPECT_EQ(gm.LevelObjsText[1]->enabled(), c.total.has_value());
  EXPECT_EQ(gm.objsremaining->enabled(), c.total.has_value());
  EXPECT_EQ(gm.slash->enabled(), c.total.has_value());
  if (c.total) {
    EXPECT_EQ(gm.totalObjs->text, *c.total);
  }

  // Mission 10 keeps asking for its completion-zone check.
  EXPECT_EQ(gm.is_invoking("Activate_CBox"), m == 10);
}

INSTANTIATE_TEST_SUITE_P(Missions, EveryMission, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MissionCase>& p) {
                           return "Mission" + std::to_string(p.param.mission);
                         });

// Which controls each mission shows right after set-up (before loading ends); mission 3
// only switches entries the scene already shows.
TEST_F(MissionSceneTest, ControlsShownBySetUp) {
  for (int m : {1, 2, 3, 4, 8, 12}) {
    SetUp();
    GameManager& gm = Load(m);
    for (size_t i = 0; i < gm.ObjsTo_DeActive.size(); ++i) {
      // The turret-reset button shows only while the aim is held.
      if (gm.ObjsTo_DeActive[i].get() == gm.gunRotationnBtn.get()) continue;
      bool expected = true;  // as authored, and "all on"
      if (m == 1 || m == 2) expected = i == 3 || i == 12 || i == 21;
      if (m == 8 || m == 12) expected = false;
      EXPECT_EQ(ActiveSelf(gm.ObjsTo_DeActive[i]), expected) << "mission " << m << " control " << i;
    }
  }
}

TEST_F(MissionSceneTest, MissionOneOpeningFliesTwoAircraftTwiceOver) {
  GameManager& gm = Load(1);
  EXPECT_TRUE(Active(gm.demoPlanes[0]));
  EXPECT_TRUE(Active(gm.demoPlanes[1]));
  EXPECT_FALSE(gm.HvyCamera->get<HighlightEnemy>()->enabled());
  RunUntil(10.0);
  // Two openings run side by side (the setup runs twice): two sounds at 4.5 s, two at 7.8 s.
  const std::vector<double> at = PlayTimes("demoaircraft");
  ASSERT_EQ(at.size(), 4u);
  for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(at[i], 4.5, kFrame + 1e-6);
  for (size_t i = 2; i < 4; ++i) EXPECT_NEAR(at[i], 7.8, kFrame + 1e-6);
  // Mission 1 never shows the main controls from loading.
  EXPECT_FALSE(ActiveSelf(gm.ObjsTo_DeActive[17]));
  EXPECT_FALSE(gm.HvyCamera->get<HighlightEnemy>()->enabled());
}

TEST_F(MissionSceneTest, MissionEightIntroHoldsTheCounterBackFor32Seconds) {
  GameManager& gm = Load(8);
  auto* camera = gm.HvyCamera->get<engine::Camera>();
  auto* highlight = gm.HvyCamera->get<HighlightEnemy>();

  RunUntil(14.9);
  EXPECT_TRUE(camera->enabled());
  for (const auto& o : gm.objs_L8_animation) EXPECT_FALSE(Active(o));

  RunUntil(15.0);
  EXPECT_FALSE(camera->enabled());
  EXPECT_FALSE(highlight->enabled());
  EXPECT_FALSE(ActiveSelf(gm.ObjsTo_DeActive[17]));
  for (const auto& o : gm.objs_L8_animation) EXPECT_TRUE(Active(o));

  RunUntil(31.9);
  EXPECT_FALSE(gm.totalObjs->enabled());

  RunUntil(32.0);
  for (const auto& o : gm.objs_L8_animation) EXPECT_FALSE(Active(o));
  for (const auto& o : gm.ObjsTo_DeActive) EXPECT_TRUE(ActiveSelf(o));
  EXPECT_TRUE(camera->enabled());
  EXPECT_TRUE(highlight->enabled());
  EXPECT_TRUE(gm.LevelObjsText[1]->enabled());
  EXPECT_TRUE(gm.totalObjs->enabled());
  EXPECT_TRUE(gm.objsremaining->enabled());
  EXPECT_TRUE(gm.slash->enabled());
  EXPECT_EQ(gm.totalObjs->text, std::to_string(gm.totaltargetamount[1]));
}

TEST_F(MissionSceneTest, MissionTwelveIntroEndsWithTheCountdownShown) {
  GameManager& gm = Load(12);
  EXPECT_TRUE(EnemyShooting::enemyTeritory);
  auto* camera = gm.HvyCamera->get<engine::Camera>();
  const auto& intro = gm.objs_L12_animation;

  RunUntil(5.0);
  EXPECT_FALSE(camera->enabled());
  EXPECT_FALSE(gm.HvyCamera->get<HighlightEnemy>()->enabled());
  EXPECT_FALSE(ActiveSelf(gm.ObjsTo_DeActive[17]));
  EXPECT_TRUE(Active(intro[0]));
  EXPECT_FALSE(Active(intro[1]));

  RunUntil(10.0);
  EXPECT_TRUE(Active(intro[1]));
  EXPECT_TRUE(Active(intro[2]));
  EXPECT_FALSE(Active(intro[3]));
  EXPECT_FALSE(gm.timerText->enabled());

  RunUntil(20.0);
  const bool expected[] = {false, false, true, true, true};
  for (size_t i = 0; i < intro.size(); ++i) EXPECT_EQ(Active(intro[i]), expected[i]) << i;
  for (const auto& o : gm.ObjsTo_DeActive) EXPECT_TRUE(ActiveSelf(o));
  EXPECT_TRUE(camera->enabled());
  EXPECT_TRUE(gm.HvyCamera->get<HighlightEnemy>()->enabled());
  EXPECT_TRUE(gm.timerText->enabled());
  EXPECT_FALSE(gm.totalObjs->enabled());
}

TEST_F(MissionSceneTest, OnceStartClearsOneSecondIntoAKnownMission) {
  GameManager& gm = Load(4);
  RunUntil(0.9);
  EXPECT_TRUE(gm.onceStart);
  RunUntil(1.0);
  EXPECT_FALSE(gm.onceStart);
}

// A "LevelNo" the menu never writes would load a mission scene with no mission in it:
// it is damage, reported once, and mission 1 is played (and stored) instead.
TEST_F(MissionSceneTest, DamagedMissionNumberPlaysMissionOne) {
  struct Case {
    const char* what;
    std::optional<int> whole;
    float real = 0.f;  // stored as a float when `whole` is empty
    bool reported = true;
  };
  const Case cases[] = {{"no mission chosen yet", std::nullopt, 0.f, false},
                        {"zero", 0},
                        {"past the last mission", 16},
                        {"far past", 99},
                        {"negative", -1},
                        {"a float of a real mission", std::nullopt, 4.f},
                        {"a fraction", std::nullopt, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.whole) prefs().set_int("LevelNo", *c.whole);
    else if (c.reported) prefs().set_float("LevelNo", c.real);
    ProfileStore::SelectTank(1);
    GameManager& gm = LoadAsStored();
    EXPECT_EQ(gm.templvl, 1);
    for (size_t i = 0; i < gm.levels.size(); ++i) EXPECT_EQ(Active(gm.levels[i]), i == 1) << i;
    EXPECT_EQ(gm.loadingTime, 2);
    int lines = 0;
    for (const auto& line : world().log().lines()) lines += line.find("\"LevelNo\"") != std::string::npos;
    EXPECT_EQ(lines, c.reported ? 1 : 0) << "the scene reads it twice, the damage is told once";
    if (c.reported) {
      EXPECT_EQ(prefs().kind("LevelNo"), engine::Prefs::Kind::Int);
      EXPECT_EQ(prefs().get_int("LevelNo"), 1) << "what the menu and \"next\" read agrees with the mission";
    }
    RunUntil(2.0);
    EXPECT_EQ(Plays("getPos"), static_cast<int>(gm.LoadingPannel.size())) << "mission 1's opening plays";
  }
}

// What the start step writes and resets, whatever the mission.
TEST_F(MissionSceneTest, StartStepProfileAndPanels) {
  struct Case {
    int pop_up;
    int expected_pop_up;
    int double_coins;
    bool offer_shown;
  };
  // The offer is authored hidden; the start step only ever hides it, so it stays hidden
  // whatever "2xcoins" says until the tally ends.
  for (const Case& c : {Case{0, 1, 0, false}, Case{2, 1, 1, false}, Case{3, 3, 2, false}}) {
    SetUp();
    prefs().set_int("popUpbtnl2", c.pop_up);
    prefs().set_int("2xcoins", c.double_coins);
    prefs().set_int("coins", 4321);
    GameManager& gm = Load(5);
    EXPECT_EQ(prefs().get_int("popUpbtnl2"), c.expected_pop_up);
    EXPECT_EQ(ActiveSelf(gm.MissionCompletionReward_Panel[4]), c.offer_shown);
    EXPECT_EQ(gm.FinalScore, 4321);
    EXPECT_FALSE(ActiveSelf(gm.AllPannels[3]));
    EXPECT_FLOAT_EQ(gm.Player_health->fill_amount(), 1.f);
    EXPECT_FLOAT_EQ(gm.Player_healthMain->fill_amount(), 1.f);
    EXPECT_EQ(world().time_scale(), 1.0);
  }
}

// Reloading the scene (retry, next) starts every mission afresh.
TEST_F(MissionSceneTest, ReloadStartsTheNextMissionFromItsOwnSetUp) {
  Load(7);
  RunUntil(3.0);
  prefs().set_int("LevelNo", 8);
  GameManager& gm = LoadAsStored();
  EXPECT_EQ(gm.templvl, 8);
  EXPECT_TRUE(gm.vicCam);
  EXPECT_TRUE(Active(gm.levels[8]));
  EXPECT_FALSE(Active(gm.levels[7]));
  for (const auto& panel : gm.LoadingPannel) EXPECT_TRUE(Active(panel));
  // The music of the first visit plays on; the scene's copy is gone.
  EXPECT_EQ(world().find_all_with_tag("music").size(), 1u);
}

}  // namespace
