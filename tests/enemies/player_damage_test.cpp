// Enemy shells against the player's tank in the authored mission scene: the armour share
// taken at each hit, the burning tank, the lost mission with its fail camera, the failure
// advertisement of every second failure, and what a spent shell leaves behind. Hits are
// delivered as the shell's trigger entries, one fresh shell per hit; one test lets the
// enemy line fire for real.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "audio/BGMusicScript.h"
#include "content/MissionTerrain.h"
#include "enemies/ConveyControl.h"
#include "enemies/EbulletExplusion.h"
#include "enemies/EnemyShooting.h"
#include "mission/MissionLists.h"
#include "mission/mission_fixture.h"
#include "platform/engine.h"
#include "platform/object_list.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_UIDragController.h"

namespace {

using engine::Object;
using engine::Ref;

// The share of a full bar that one shell takes from tank 1 without armour upgrades. Five hits
// leave 0.16, and a sixth would go to -0.008, which the bar shows as 0.
constexpr float kTank1Armour0 = 0.168f;

// Fixture for shells against the player. Shell makes a live shell out of reach of the battlefield,
// and the tests call its on_trigger_enter with the hull, the turret or the ground. The effect on
// the bar can therefore be read at once, while cameras, flash and advertisement need the frames or
// seconds that the tests then run.
class PlayerDamageTest : public MissionSceneTest {
 protected:
  GameManager& Start(int mission, int tank = 1) {
    GameManager& gm = Load(mission, tank);
    RunUntil(world().time() + gm.loadingTime + 0.5);
    return gm;
  }

  // Asked for anew on each call, so the helpers below follow the mission loaded last when a test
  // starts several.
  GameManager& gm() const { return *GameManager::Instance(); }
  engine::Image& Health() const { return *gm().Player_health; }
  engine::Collider& Hull() const { return *gm().Hvy_Tank->find("Hull")->get<engine::Collider>(); }
  engine::Collider& Ground() const {
    // levels is indexed by templvl itself, unlike Enemies, where mission 4 is found at index 3.
    return *gm().levels[static_cast<size_t>(gm().templvl)]->find("Terrain")->get<engine::Collider>();
  }
  // Stands for a contact that is not the hull: it takes no armour but still makes the shell check
  // the bar.
  engine::Collider& Turret() const { return *gm().Hvy_Tank->find("Turret")->get<engine::Collider>(); }

  // A fresh enemy shell, high above the battlefield and held there.
  EbulletExplusion& Shell() const {
    const Object* templ = world_->find_path("EnemyTemplates/EnemyShell");
    Object& shell = world_->instantiate(*templ, {0.f, 500.f, 0.f}, {});
    shell.set_active(true);
    // Kinematic, the shell does not fall, so the physics adds no contact of its own to the ones
    // the test delivers.
    shell.get<engine::RigidBody>()->is_kinematic = true;
    return *shell.get<EbulletExplusion>();
  }
  void Hit(int times = 1) const {
    for (int i = 0; i < times; ++i) Shell().on_trigger_enter(Hull());
  }

  // Accepts a request as well as a showing, so it also answers when no advertisement was ready.
  bool FailedAd() const {
    for (const auto& c : world_->ads().calls())
      if (c.placement == "mission_failed" && (c.what == "show" || c.what == "cache")) return true;
    return false;
  }
  // An empty Ref counts as off, and so does an object under a hidden parent. AnyOn below looks at
  // the object's own switch instead.
  static bool On(const Ref<Object>& o) { return o && o->active_in_hierarchy(); }
  static bool AnyOn(const std::vector<Ref<Object>>& list) {
    for (const auto& o : list)
      if (o && o->active_self()) return true;
    return false;
  }
};

// The first five hits bring the bar to 0.16, above the tenth at which the tank burns. The sixth
// empties it, and the consequences follow in three stages: at once, one frame later, and half a
// second after that.
TEST_F(PlayerDamageTest, Tank1AtArmour0BurnsAndIsLostOnTheSixthHit) {
  GameManager& m = Start(4);
  Hit(5);
  EXPECT_NEAR(Health().fill_amount(), 1.f - 5 * kTank1Armour0, 1e-5f);
  EXPECT_NEAR(m.Player_healthMain->fill_amount(), Health().fill_amount(), 1e-6f);
  EXPECT_FALSE(On(m.fireOnTank));
  EXPECT_EQ(m.State(), "playing");

  // Set as if the player were aiming, to show that losing the tank lets go of the aim.
  HVY_UIDragController::aimpressed = true;
  Hit();
  EXPECT_EQ(Health().fill_amount(), 0.f);
  EXPECT_TRUE(On(m.fireOnTank));
  EXPECT_EQ(m.State(), "lost");
  EXPECT_FALSE(AnyOn(m.Enemies));
  EXPECT_FALSE(HVY_UIDragController::aimpressed.get());
  EXPECT_FALSE(On(m.failCamera)) << "the fail camera comes a moment later";

  Frames(1);
  EXPECT_TRUE(On(m.failCamera));
  EXPECT_FALSE(On(m.HvyCamera));
  EXPECT_FALSE(m.Hvy_Tank->get<HVY_TankController>()->engineRunning);
  EXPECT_FALSE(AnyOn(m.ObjsTo_DeActive));
  EXPECT_FALSE(On(m.Map));
  EXPECT_TRUE(m.fireOnTank->child(0)->active_self()) << "the flames of the wreck";
  EXPECT_TRUE(On(m.AllPannels[Panel::Failure]));
  EXPECT_FALSE(BGMusicScript::CurrentMusic()->enabled());
  EXPECT_EQ(Plays("fail"), 1);
  EXPECT_EQ(EbulletExplusion::Adfail.get(), 0) << "the advertisement step waits half a second more";
  RunUntil(world().time() + 0.6);
  EXPECT_EQ(EbulletExplusion::Adfail.get(), 1);
}

// 0.1f is slightly more than the double 0.1, about 0.1000000015, so a bar stored as 0.1f must not
// burn. A comparison in single precision would treat the two as equal and could change that.
TEST_F(PlayerDamageTest, TheTankBurnsFromATenthOfTheBarAsADoubleComparesIt) {
  struct Case {
    const char* name;
    float before;
    bool hit;  // a hit on the hull, or a shell meeting something else
    bool burns;
  };
  // The hit cases start one armour share higher: 0.09 + 0.168 = 0.258, and the hit brings it back
  // to 0.09. The stored cases go in unchanged.
  const Case cases[] = {
      {"a hit leaving 0.09", 0.09f + kTank1Armour0, true, true},
      {"a hit leaving 0.11", 0.11f + kTank1Armour0, true, false},
      {"a stored 0.1 (single precision)", 0.1f, false, false},
      {"a stored 0.09", 0.09f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameManager& m = Start(4);
    Health().set_fill_amount(c.before);
    // A hull hit would empty the stored values and lose the mission, so those are checked through
    // a turret contact, which leaves the bar alone.
    if (c.hit) Hit();
    else Shell().on_trigger_enter(Turret());
    EXPECT_EQ(On(m.fireOnTank), c.burns);
    EXPECT_EQ(m.State(), "playing");
  }
}

TEST_F(PlayerDamageTest, AfterVictoryAnEmptyBarOnlySwitchesTheEnemiesOffAndLetsGoOfTheAim) {
  GameManager& m = Start(4);
  m.startVictoryWork();
  // Switched back on by hand, so that finding them off afterwards is the work of the hit and not
  // of the victory.
  engine::lists::set_all_active(m.Enemies, true);
  HVY_UIDragController::aimpressed = true;
  Health().set_fill_amount(0.1f);
  Hit();
  EXPECT_FALSE(AnyOn(m.Enemies));
  EXPECT_FALSE(HVY_UIDragController::aimpressed.get());
  // One second is longer than both the one-frame wait for the fail camera and the half-second wait
  // for the advertisement, so neither can still be pending.
  RunUntil(world().time() + 1);
  EXPECT_EQ(m.State(), "won");
  EXPECT_FALSE(On(m.failCamera));
  EXPECT_FALSE(On(m.AllPannels[Panel::Failure]));
  EXPECT_EQ(Plays("fail"), 0);
  EXPECT_EQ(EbulletExplusion::Adfail.get(), 0);
}

// Adfail keeps its count from one Start to the next. It goes to 1 on an odd failure, and the
// following one offers the advertisement and sets it back to 0. The list mixes destroyed tanks and
// timer endings to show that both share the count.
TEST_F(PlayerDamageTest, EverySecondFailureOfTheRunOffersAnAdvertisementWhicheverWayItCame) {
  struct Failure {
    bool destroyed;  // the tank destroyed, or the mission timer's ending
    bool advertisement;
  };
  const Failure failures[] = {{true, false}, {false, true}, {true, false}, {true, true}};
  world().ads().initialize("test");
  world().ads().configure(engine::Ads::Mode::always_ready);
  int n = 0;
  for (const Failure& f : failures) {
    SCOPED_TRACE("failure " + std::to_string(++n));
    // The call log grows over the whole run, so the search below starts where this failure began.
    const size_t calls_before = world().ads().calls().size();
    Start(4);
    if (f.destroyed) {
      // 0.05 is less than one armour share, so a single hit destroys the tank.
      Health().set_fill_amount(0.05f);
      Hit();
    } else {
      EbulletExplusion::activeFail();
    }
    RunUntil(world().time() + 1);
    bool shown = false;
    for (size_t i = calls_before; i < world().ads().calls().size(); ++i) {
      const auto& c = world().ads().calls()[i];
      if (c.placement == "mission_failed" && c.what == "show") shown = true;
    }
    EXPECT_EQ(shown, f.advertisement);
    EXPECT_EQ(EbulletExplusion::Adfail.get(), f.advertisement ? 0 : 1);
  }
}

TEST_F(PlayerDamageTest, WithNoAdvertisementReadyTheSecondFailureAsksForOne) {
  world().ads().initialize("test");
  world().ads().configure(engine::Ads::Mode::never_ready);
  // Stands for one earlier failure, making the next one the second.
  EbulletExplusion::Adfail = 1;
  Start(4);
  EbulletExplusion::activeFail();
  // Checked without a step in between: the timer's failure reaches the advertisement at once, not
  // after the delay a destroyed tank has. With none shown, only the request can satisfy this.
  EXPECT_TRUE(FailedAd());
  EXPECT_EQ(world().ads().shown_count(), 0);
  // The count starts over even though nothing could be shown.
  EXPECT_EQ(EbulletExplusion::Adfail.get(), 0);
}

// Every later contact of a shell re-checks the empty bar, but the mission is lost once:
// one fail sound, one failure counted, and no late victory.
TEST_F(PlayerDamageTest, ALostMissionIsLostOnceWhateverShellsAndTimersFollow) {
  GameManager& m = Start(4);
  const int unlocked = prefs().get_int("LockOpened");
  Health().set_fill_amount(0.1f);
  Hit();
  RunUntil(world().time() + 1);
  ASSERT_EQ(EbulletExplusion::Adfail.get(), 1);
  // The enemies are brought back so that the later contacts have something to switch off again,
  // while the sound and the failure count must not repeat.
  engine::lists::set_all_active(m.Enemies, true);
  Hit();
  Shell().on_trigger_enter(Ground());
  Shell().on_trigger_enter(Turret());
  EbulletExplusion::activeFail();
  RunUntil(world().time() + 1);
  EXPECT_FALSE(AnyOn(m.Enemies)) << "the empty bar still switches them off";
  EXPECT_EQ(Plays("fail"), 1);
  EXPECT_EQ(EbulletExplusion::Adfail.get(), 1);
  // A victory arriving after the loss must leave both the state and the unlocked level as they
  // were.
  m.startVictoryWork();
  EXPECT_EQ(m.State(), "lost");
  EXPECT_EQ(prefs().get_int("LockOpened"), unlocked);
  EXPECT_FALSE(On(m.victory_Camera));
}

TEST_F(PlayerDamageTest, ASpentShellGoesAwayAndAnObstacleHitLeavesItsExplosion) {
  Start(4);
  EbulletExplusion& hit = Shell();
  Ref<Object> shell(hit.object());
  // Taken before the hit, since the component holding it is removed together with the shell.
  Ref<Object> blast = hit.explosioneffect;
  // Undoes the hold that Shell applied and gives the shell a speed, so that its stop on impact can
  // be seen.
  shell->get<engine::RigidBody>()->is_kinematic = false;
  shell->get<engine::RigidBody>()->velocity = {0.f, 0.f, 300.f};
  hit.on_trigger_enter(Hull());
  EXPECT_TRUE(shell->get<engine::RigidBody>()->is_kinematic) << "it stops where it struck";
  Frames(1);
  // After a hit on the tank the shell is hidden first and removed later, because it still has to
  // end the flash; the object must live until then.
  EXPECT_FALSE(shell->get<engine::Renderer>()->enabled());
  EXPECT_TRUE(On(gm().AllPannels[Panel::HitFlash]));
  EXPECT_TRUE(On(blast));
  EXPECT_TRUE(gm().pivot_CamShake->get<engine::Animation>()->is_playing("shakeCam"));
  RunUntil(world().time() + 0.06);
  EXPECT_FALSE(On(gm().AllPannels[Panel::HitFlash]));
  EXPECT_FALSE(shell) << "a spent shell is removed once its flash is over";

  EbulletExplusion& miss = Shell();
  shell = Ref<Object>(miss.object());
  blast = miss.explosioneffect;
  miss.on_trigger_enter(Ground());
  Frames(1);
  // Against an obstacle there is no flash to end, so the shell goes within a frame. Its explosion
  // must outlive it and be gone two seconds later.
  EXPECT_FALSE(shell);
  ASSERT_TRUE(blast) << "the explosion stays where the shell went off";
  EXPECT_TRUE(blast->active_in_hierarchy());
  RunUntil(world().time() + 2);
  EXPECT_FALSE(blast);
}

// A shell can touch the hull and an obstacle in the same physics step, in either order:
// the hit plays out in full and its flash goes off again.
TEST_F(PlayerDamageTest, AShellMeetingTheTankAndAnObstacleAtOnceStillEndsItsFlash) {
  // Both orders run within one frame. The obstacle's quick removal must not cut off the hit, or
  // the flash panel would stay on.
  for (const bool tank_first : {true, false}) {
    SCOPED_TRACE(tank_first ? "the tank first" : "the obstacle first");
    Start(4);
    EbulletExplusion& hit = Shell();
    Ref<Object> shell(hit.object());
    if (tank_first) hit.on_trigger_enter(Hull());
    hit.on_trigger_enter(Ground());
    if (!tank_first) hit.on_trigger_enter(Hull());
    // One shell costs one share, even with two contacts.
    EXPECT_NEAR(Health().fill_amount(), 1.f - kTank1Armour0, 1e-5f);
    Frames(1);
    EXPECT_TRUE(On(gm().AllPannels[Panel::HitFlash]));
    RunUntil(world().time() + 0.1);
    EXPECT_FALSE(On(gm().AllPannels[Panel::HitFlash]));
    EXPECT_FALSE(shell);
  }
}

TEST_F(PlayerDamageTest, OnTheConvoyMissionAnEmptyBarSilencesTheLeadVehicle) {
  Start(6);
  ConveyControl* convoy = nullptr;
  // The convoy is built by hand with just the parts the check needs: a warning text and a lead
  // vehicle with a sound source, wired into ConveyControl.
  world().build([&] {
    Object& o = world().create("Convoy");
    convoy = &o.add<ConveyControl>();
    Object& warning = world().create("Warning", &o);
    convoy->WarningTxt = Ref<Object>(warning);
    Object& lead = world().create("LeadTruck", &o);
    lead.add<engine::AudioSource>().play_on_awake = false;
    convoy->leadVehicle = Ref<Object>(lead);
  });
  Frames(1);
  Health().set_fill_amount(0.1f);
  Hit();
  EXPECT_FALSE(convoy->leadVehicle->get<engine::AudioSource>()->enabled());
  EXPECT_FALSE(convoy->WarningTxt->active_self());
  EXPECT_EQ(gm().State(), "lost");
}

// Unlike a destroyed tank, the timer's end shows the panel in the same call, with no step needed.
// The tank's camera, engine and music go on as before.
TEST_F(PlayerDamageTest, TheTimersFailureShowsThePanelAtOnceWithoutTheFailCamera) {
  GameManager& m = Start(12);
  EbulletExplusion::activeFail();
  EXPECT_TRUE(On(m.AllPannels[Panel::Failure]));
  EXPECT_FALSE(AnyOn(m.Enemies));
  EXPECT_FALSE(On(m.Map));
  EXPECT_EQ(Plays("fail"), 1);
  EXPECT_EQ(m.State(), "lost");
  EXPECT_FALSE(On(m.failCamera));
  EXPECT_TRUE(On(m.HvyCamera));
  EXPECT_TRUE(m.Hvy_Tank->get<HVY_TankController>()->engineRunning);
  EXPECT_TRUE(BGMusicScript::CurrentMusic()->enabled());
}

TEST_F(PlayerDamageTest, TheEnemyLineFiresAtATankInItsRangeUntilTheFailurePanelShows) {
  GameManager& m = Start(4);
  const Object& first = *m.Enemies[3]->child(0);
  Object& tank = *m.Hvy_Tank;
  // The tank is put 50 units from the first enemy along negative z, then set just above the
  // terrain's height at that spot.
  const float x = first.position().x, z = first.position().z - 50.f;
  tank.set_position({x, MissionTerrain::For(4).height_at(x, z) + 0.3f, z});
  tank.set_rotation({});
  // Every gun of the line whose range reaches the tank fires 4 s after it rolled in and
  // every 7.01 s after that; tank 1 takes 0.168 a hit, so the sixth hit loses.
  int reach = 0;
  // Counts the guns whose trigger sphere contains the tank's position. The components are searched
  // for the sphere because the range is one collider among the gun object's parts.
  for (const EnemyShooting* gun : world().find_all<EnemyShooting>())
    for (const auto& c : gun->object().components())
      if (auto* range = dynamic_cast<const engine::Collider*>(c.get());
          range && range->is_trigger() && range->shape() == engine::ShapeKind::sphere)
        reach += engine::distance(gun->object().position(), tank.position()) < range->radius() ? 1 : 0;
  // With no gun in reach, hits would stay 0 and the loop below would not end.
  ASSERT_GE(reach, 1);
  const double placed = world().time();
  int hits = 0;
  for (int volley = 0; hits < 6; ++volley) {
    SCOPED_TRACE("volley " + std::to_string(volley + 1));
    EXPECT_FALSE(On(m.AllPannels[Panel::Failure]));
    // The 0.6 s past the firing time leaves room for the shells to fly. With two guns in reach,
    // hits go 2, 4, 6 and the third volley at 18.62 s loses; with one gun it takes six volleys, up
    // to 39.65 s.
    RunUntil(placed + 4.6 + 7.01 * volley);
    hits += reach;
    EXPECT_EQ(Plays("enemytankfire"), reach * (volley + 1));
    // Held at 0 from below, since a volley of several shells can take more than the bar has left.
    EXPECT_NEAR(Health().fill_amount(), std::max(0.f, 1.f - static_cast<float>(hits) * kTank1Armour0), 1e-5f);
  }
  RunUntil(world().time() + 0.5);
  EXPECT_EQ(Health().fill_amount(), 0.f);
  EXPECT_TRUE(On(m.AllPannels[Panel::Failure]));
  EXPECT_EQ(Plays("fail"), 1);
}

}  // namespace
