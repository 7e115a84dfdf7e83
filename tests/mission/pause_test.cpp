// Pause and resume through the mission's panels and through the stand-alone pause
// component, the connection notice, and the small mission helpers.
#include <string>
#include <vector>

#include "audio/BGMusicScript.h"
#include "mission/GameManager.h"
#include "mission/Instantiation.h"
#include "mission/LevelsFunctions.h"
#include "mission/Player.h"
#include "mission/analyticsConditions.h"
#include "mission/cameraFailRotation.h"
#include "mission/pause.h"
#include "mission_end_fixture.h"
#include "platform/animation.h"
#include "platform/physics/collider.h"

namespace {

using engine::Object;

// ExpectPaused and ExpectRunning are mirror images over the same state: time scale, pause panel,
// enemy sets, controls and map. ExpectRunning wants every enemy set switched on, so it does not
// fit mission 6, whose sets stay off after loading.
class PauseTest : public MissionEndTest {
 protected:
  void ExpectPaused(GameManager& gm) {
    EXPECT_EQ(world().time_scale(), 0.0);
    EXPECT_TRUE(Active(gm.AllPannels[0]));
    // The object's own flag is read here, so a set that is merely under a hidden parent does not
    // count as hidden by the pause.
    for (const auto& set : gm.Enemies) EXPECT_FALSE(ActiveSelf(set));
    for (const auto& control : gm.ObjsTo_DeActive) EXPECT_FALSE(ActiveSelf(control));
    EXPECT_FALSE(ActiveSelf(gm.Map));
  }
  void ExpectRunning(GameManager& gm) {
    EXPECT_EQ(world().time_scale(), 1.0);
    EXPECT_FALSE(Active(gm.AllPannels[0]));
    for (const auto& set : gm.Enemies) EXPECT_TRUE(ActiveSelf(set));
    ExpectControlsShown(gm);
    EXPECT_TRUE(ActiveSelf(gm.Map));
  }
  // Every control but the turret-reset button, which shows only while the aim is held.
  static void ExpectControlsShown(GameManager& gm) {
    for (const auto& control : gm.ObjsTo_DeActive)
      if (control.get() != gm.gunRotationnBtn.get()) {
        EXPECT_TRUE(ActiveSelf(control));
      }
  }
};

// Every second pause of the run places an advertisement, every resume does.
TEST_F(PauseTest, PanelButtonsPauseAndResumeWithTheirAdvertisements) {
  GameManager& gm = Start(4);
  // Moved away from 0 first, so that the 0 found after the first pause must have been written by
  // the pause.
  BGMusicScript::Instance()->Music()->set_spatial_blend(0.4f);
  for (int n = 1; n <= 4; ++n) {
    ASSERT_TRUE(Press("pause")) << n;
    ExpectPaused(gm);
    EXPECT_FLOAT_EQ(BGMusicScript::Instance()->Music()->spatial_blend(), 0.f);
    // Integer division gives 0, 1, 1, 2 for the four pauses: a request is added on the second and
    // the fourth.
    EXPECT_EQ(AdCalls("cache", "pause"), n / 2) << n;
    // The counter reads 1, 0, 1, 0. It is back at 0 on just those pauses that place an
    // advertisement.
    EXPECT_EQ(GameManager::Adpause, n % 2);

    ASSERT_TRUE(Press("resume")) << n;
    ExpectRunning(gm);
    EXPECT_EQ(AdCalls("cache", "resume"), n) << n;
  }
  // Four rounds of two presses each.
  EXPECT_EQ(Plays("buttonclick"), 8);

  // With one ready, the second pause shows it.
  world().ads().configure(engine::Ads::Mode::always_ready);
  // Four pauses have left the counter at 0, so this fifth one is odd and shows nothing. The sixth,
  // below, is the one that shows an advertisement.
  gm.AllGPFunctions("pause");
  gm.AllGPFunctions("resume");
  EXPECT_EQ(AdCalls("show", "pause"), 0);
  EXPECT_EQ(AdCalls("show", "resume"), 1);
  gm.AllGPFunctions("pause");
  EXPECT_EQ(AdCalls("show", "pause"), 1);
}

// The pause counter lives for the run: a pause in the next mission is the second.
TEST_F(PauseTest, PauseCounterSurvivesTheNextMission) {
  GameManager& first = Start(4);
  first.AllGPFunctions("pause");
  first.AllGPFunctions("retry");
  // The retry reloads the scene, so `first` must not be used from here on; the new manager is
  // fetched once a frame has passed.
  Frames(1);
  GameManager& second = *GameManager::Instance();
  // Mission 4 loads for 5 s, so the second pause falls after its loading screens.
  RunFor(6);
  second.AllGPFunctions("pause");
  // Each visit had one pause. A counter that started again with the scene would give 0 here.
  EXPECT_EQ(AdCalls("cache", "pause"), 1);
}

// While paused the mission's clocks stand still; they go on from where they were.
TEST_F(PauseTest, LoadingWaitsOutThePause) {
  GameManager& gm = Load(5);  // 15 s of loading screens
  RunUntil(2);
  gm.AllGPFunctions("pause");
  // Stepped by a count of frames, because the mission's clock does not move while the time scale
  // is 0.
  for (int f = 0; f < 60 * 30; ++f) world().step(kFrame);
  EXPECT_TRUE(Active(gm.LoadingPannel[0]));
  gm.AllGPFunctions("resume");
  // What was still hidden behind the loading screens stays hidden until they go.
  EXPECT_FALSE(ActiveSelf(gm.Enemies[4]));
  EXPECT_FALSE(ActiveSelf(gm.Map));
  // Paused at 2 s, the loading still has 13 s of mission time to go. The frames stepped during the
  // pause must not count towards it, so the screens go at 15 s on the mission's clock.
  RunUntil(14.9);
  EXPECT_TRUE(Active(gm.LoadingPannel[0]));
  RunUntil(15.1);
  EXPECT_FALSE(Active(gm.LoadingPannel[0]));
  EXPECT_TRUE(ActiveSelf(gm.Enemies[4]));
}

// Mission 6's enemies wait for the convoy; a pause and resume does not release them.
TEST_F(PauseTest, ResumeShowsOnlyWhatThePauseHid) {
  GameManager& gm = Start(6);
  ASSERT_FALSE(ActiveSelf(gm.Enemies[5]));
  gm.AllGPFunctions("pause");
  gm.AllGPFunctions("pause");  // a second pause keeps what the first one saw
  gm.AllGPFunctions("resume");
  EXPECT_FALSE(ActiveSelf(gm.Enemies[5]));
  // By the second pause the map and controls were already off. Had it replaced the first pause's
  // record, the resume would find nothing to bring back and these checks would fail.
  EXPECT_TRUE(ActiveSelf(gm.Map));
  ExpectControlsShown(gm);
}

// With no pause before it, the resume has no record of what was hidden, so it switches everything
// on, even what was off for another reason.
TEST_F(PauseTest, ResumeWithoutAPauseShowsEverythingAndPlacesAnAdvertisement) {
  GameManager& gm = Start(4);
  gm.ObjsTo_DeActive[3]->set_active(false);
  gm.Map->set_active(false);
  gm.AllGPFunctions("resume");
  ExpectRunning(gm);
  EXPECT_EQ(AdCalls("cache", "resume"), 1);
  EXPECT_EQ(Plays("buttonclick"), 1);
}

TEST_F(PauseTest, ConnectionNoticeHidesAfterTwoSeconds) {
  GameManager& gm = Start(4);
  gm.internetConnectivityPannel->set_active(true);
  // Start has already moved the clock, so the two seconds are counted from here.
  const double t0 = world().time();
  gm.start_sequence(gm.checkConn());
  RunUntil(t0 + 1.9);
  EXPECT_TRUE(Active(gm.internetConnectivityPannel));
  RunUntil(t0 + 2.05);
  EXPECT_FALSE(Active(gm.internetConnectivityPannel));
}

// --- The stand-alone pause and the helpers, each on a small scene of its own -------------

class HelperTest : public ::testing::Test {
 protected:
  void SetUp() override { world_ = engine::World::fresh_run(); }
  engine::World& world() { return *world_; }
  Object& Make(const std::string& name, Object* parent = nullptr, bool active = true) {
    Object& o = world_->create(name, parent);
    o.set_active(active);
    return o;
  }
  std::unique_ptr<engine::World> world_;
};

TEST_F(HelperTest, PauseComponentSwapsItsButtonsAndFreezesTime) {
  Object& map = Make("Map");
  Object& pause_button = Make("PauseButton");
  Object& resume_button = Make("ResumeButton", nullptr, false);
  // The `class` keyword is needed because POSIX also has a function named pause, which would hide
  // the type if its header is included.
  auto& p = Make("Pause").add<class pause>();
  p.pauseBtn = engine::Ref<Object>(pause_button);
  p.reusme = engine::Ref<Object>(resume_button);
  p.Map = engine::Ref<Object>(map);
  world().step(1.0 / 60);

  p.Pause();
  EXPECT_EQ(world().time_scale(), 0.0);
  EXPECT_FALSE(map.active_self());
  EXPECT_FALSE(pause_button.active_self());
  EXPECT_TRUE(resume_button.active_self());
  p.Resume();
  EXPECT_EQ(world().time_scale(), 1.0);
  EXPECT_TRUE(map.active_self());
  EXPECT_TRUE(pause_button.active_self());
  EXPECT_FALSE(resume_button.active_self());
}

TEST_F(HelperTest, FailCameraTurnsToWhereItsTargetStoodWhenItCameOn) {
  Object& wreck = Make("Wreck");
  wreck.set_position({10.f, 0.f, 10.f});
  Object& camera = Make("FailCamera", nullptr, false);
  // The camera is still off here, so the target can be set before the component first runs.
  auto& look = camera.add<cameraFailRotation>();
  look.target = engine::Ref<Object>(wreck);
  camera.set_active(true);
  world().step(1.0 / 60);
  EXPECT_EQ(look.point, (engine::Vec3{10.f, 0.f, 10.f}));
  const engine::Vec3 f = camera.forward();
  // From the origin to (10, 0, 10) the unit direction is 10 / sqrt(200) = 0.7071 on both axes.
  EXPECT_NEAR(f.x, 0.7071f, 1e-3);
  EXPECT_NEAR(f.z, 0.7071f, 1e-3);
  wreck.set_position({-50.f, 0.f, 0.f});
  world().step(1.0 / 60);
  // Had it followed the wreck to (-50, 0, 0), x would now be close to -1.
  EXPECT_NEAR(camera.forward().x, 0.7071f, 1e-3);  // it turns once only
}

TEST_F(HelperTest, LevelsFunctionsIsReachableAndPopsTheHealthBar) {
  world().build([&] {
    Object& manager = Make("GameManager");
    GameManager& gm = manager.add<GameManager>();
    Object& bar = Make("HealthFill");
    gm.Player_health = engine::Ref<engine::Image>(bar.add<engine::Image>());
    auto& pop = bar.add<engine::Tween>();
    pop.duration = 0.3;
    // Without this the tween could already be running, and the check after popup() would prove
    // nothing.
    pop.auto_play = false;
    Make("Steps").add<LevelsFunctions>();
  });
  LevelsFunctions* steps = LevelsFunctions::Instance();
  ASSERT_NE(steps, nullptr);
  // popup() is given no object: the tween it starts sits on the same object as the manager's
  // health image.
  engine::Tween* pop = GameManager::Instance()->Player_health->object().get<engine::Tween>();
  EXPECT_FALSE(pop->is_playing());
  steps->popup();
  EXPECT_TRUE(pop->is_playing());
}

TEST_F(HelperTest, GuidedZonesCallInTheirEnemiesAndCaptions) {
  struct Case {
    const char* tag;
    int mission;
    std::vector<std::string> shown;
  };
  // The tag picks the group, and "powerHealth" also depends on the mission: it works in 3 but not
  // in 4. "check1" brings up a caption alone, although EnemyL2 is wired too.
  const Case cases[] = {
      {"check1", 2, {"InfoL2"}},
      {"check2", 2, {"EnemyL2B", "InfoL2B"}},
      {"check3", 3, {"EnemyL3", "InfoL3"}},
      {"powerHealth", 3, {"EnemyL4", "InfoL4"}},
      {"powerHealth", 4, {}},
      {"Player", 3, {}},
  };
  for (const Case& c : cases) {
    // Each case gets a new world, so objects switched on by one case cannot show up in the next.
    SetUp();
    analyticsConditions* zones = nullptr;
    std::vector<Object*> all;
    world().build([&] {
      Make("GameManager").add<GameManager>();
      zones = &Make("Zones").add<analyticsConditions>();
      // The lists are compared in this order, enemies before captions, so a row in the table must
      // name its enemy first.
      for (const char* name :
           {"EnemyL2", "EnemyL2B", "EnemyL3", "EnemyL4", "InfoL2", "InfoL2B", "InfoL3", "InfoL4"})
        all.push_back(&Make(name, nullptr, false));
      zones->EnemyL2 = engine::Ref<Object>(all[0]);
      zones->EnemyL2B = engine::Ref<Object>(all[1]);
      zones->EnemyL3 = engine::Ref<Object>(all[2]);
      zones->EnemyL4 = engine::Ref<Object>(all[3]);
      zones->infoL2 = {engine::Ref<Object>(all[4])};
      zones->infoL2B = {engine::Ref<Object>(all[5])};
      zones->infoL3 = {engine::Ref<Object>(all[6])};
      zones->infoL4 = {engine::Ref<Object>(all[7])};
    });
    GameManager::Instance()->templvl = c.mission;
    Object& entering = Make("Entering");
    entering.set_tag(c.tag);
    // The handler is called directly, so no physics step or overlap is needed.
    zones->on_trigger_enter(entering.add<engine::Collider>());
    std::vector<std::string> shown;
    for (Object* o : all)
      if (o->active_self()) shown.push_back(o->name());
    EXPECT_EQ(shown, c.shown) << c.tag << " in mission " << c.mission;
  }
}

TEST_F(HelperTest, InstantiationLaysTwentyFiveCopiesOnAGrid) {
  // The template keeps the plain name "Tank", so the search for "Tank(Clone)" below leaves it out
  // of the count.
  Object& templ = Make("Tank", nullptr, false);
  Make("Grid").add<Instantiation>().tank = engine::Ref<Object>(templ);
  world().step(1.0 / 60);
  std::vector<engine::Vec3> at;
  for (Object* r : world().roots())
    if (r->name() == "Tank(Clone)") at.push_back(r->position());
  ASSERT_EQ(at.size(), 25u);
  // Copies are expected row by row in creation order: index 7 is r = 1, c = 2, at (2, 1, 0).
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(at[static_cast<size_t>(r * 5 + c)],
                (engine::Vec3{static_cast<float>(c), static_cast<float>(r), 0.f}));
}

TEST_F(HelperTest, PlayerDrivesByTheAxes) {
  Object& body = Make("Body");
  body.add<Player>();
  world().step(1.0 / 60);
  world().input().set_axis("Vertical", 1.f);
  for (int f = 0; f < 30; ++f) world().step(1.0 / 60);
  EXPECT_NEAR(body.position().z, 10.f, 0.05f);  // 20 per second for half a second
  world().input().set_axis("Vertical", 0.f);
  world().input().set_axis("Horizontal", -1.f);
  for (int f = 0; f < 60; ++f) world().step(1.0 / 60);
  // Sixty frames make one second at 30 degrees per second; a turn of -30 reads back as 330.
  EXPECT_NEAR(body.euler().y, 330.f, 0.1f);  // 30 degrees to the left
}

}  // namespace
