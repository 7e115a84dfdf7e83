// Supply drops in the mission scene: the rolls and each mission's own rules, drops on the
// ground and by parachute with their timeline, mission 3's hints, and collecting items
// into the stocks. The pools are a small fixture beside the authored mission.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemies/PowerUps.h"
#include "enemies/parachute.h"
#include "mission/Complete.h"
#include "mission/LevelsFunctions.h"
#include "mission/MissionLists.h"
#include "mission/PowerGenerator.h"
#include "mission/mission_fixture.h"
#include "platform/animation.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::Vec3;

// Far from every mission's battlefield, on a ground of its own.
constexpr Vec3 kDropAt{5000.f, 0.f, 5000.f};
// More than the 20 kills of the longest case. Items dropped there are not collected, so each kill
// uses one up, and a smaller pool could run dry and look like a roll that gave nothing.
constexpr int kPoolSize = 24;

class SupplyDropTest : public MissionSceneTest {
 protected:
  struct Supplies {
    Ref<PowerGenerator> gen;
    Ref<Object> repairs, airstrikes, boxes, drop_point;
    std::vector<Ref<Object>> captions;
  };

  // Loads a mission, lets its loading run out and puts the supplies beside it.
  Supplies Start(int mission) {
    GameManager& gm = Load(mission);
    // Measured from the start of the world's clock, so this expects a fresh world; tests that go
    // through several cases make a new one before each call.
    RunUntil(gm.loadingTime + 0.5);
    Supplies s;
    // Everything is made and wired in one build block. The tests never fill allPower1, allPower2
    // or allSmokeBox; they rely on the generator having gathered them from the parents given here.
    world().build([&] {
      Object& ground = world().create("SupplyGround");
      // The box is 2 high and centred at -1, so its top lies at height 0, level with the drop
      // point.
      ground.set_position(kDropAt + Vec3{0.f, -1.f, 0.f});
      ground.add<engine::Collider>().set_box({200.f, 2.f, 200.f});

      Object& holder = world().create("Supplies");
      auto& gen = holder.add<PowerGenerator>();
      s.gen = gen;
      Object& point = world().create("DropPoint", &holder);
      point.set_position(kDropAt);
      gen.dumy = point;
      s.drop_point = point;
      gen.player = gm.Hvy_Tank;

      Object& captions = world().create("Captions", &holder);
      // The order matters: PickupCaption is used as an index into this list, both by the tests and
      // by the items, which get a copy of it.
      for (const char* name : {"AirstrikeCollected", "RepairCollected"}) {
        Object& caption = world().create(name, &captions);
        caption.set_active(false);
        s.captions.emplace_back(caption);
      }

      // Items are left switched on here, yet the tests count on the idle ones being off once the
      // mission runs. The tag is what tells a repair kit from an airstrike.
      auto pool = [&](const char* name, const char* tag) -> Object& {
        Object& parent = world().create(name, &holder);
        for (int i = 0; i < kPoolSize; ++i) {
          Object& item = world().create(std::string(tag) + std::to_string(i), &parent);
          item.set_tag(tag);
          item.add<engine::Collider>().set_box({3.f, 3.f, 3.f}).set_trigger();
          item.add<engine::MinimapMarker>();
          // The visible part is a child, apart from the item's trigger. A kit hanging in its box
          // can therefore be active while its look is hidden and its movement stands still.
          Object& look = world().create("Look", &item);
          look.add<engine::Renderer>();
          auto& bob = look.add<engine::Tween>();
          bob.loop = true;
          auto& pickup = item.add<PowerUps>();
          pickup.player = gm.Hvy_Tank;
          pickup.powerGen = holder;
          pickup.power = look;
          pickup.powersCollectedTexts = s.captions;
        }
        return parent;
      };
      s.repairs = pool("Repairs", "powerHealth");
      s.airstrikes = pool("Airstrikes", "powerAirStrike");
      gen.Power1Parent = s.repairs;
      gen.Power2Parent = s.airstrikes;

      Object& boxes = world().create("SmokeBoxes", &holder);
      for (int i = 0; i < kPoolSize; ++i) {
        Object& box = world().create("SmokeBox" + std::to_string(i), &boxes);
        box.set_tag("Parachute");
        auto& body = box.add<engine::RigidBody>();
        body.mass = 20.f;
        body.drag = 0.6f;
        // Held in place while it waits in the pool; a parachute drop releases it so that it falls,
        // and it is fixed again when the parachute comes off.
        body.is_kinematic = true;
        box.add<engine::Collider>().set_box({2.f, 2.f, 2.f});
        box.add<parachute>();
        // These parts are reached by child index through SmokeBoxPart, not by name, so they must
        // be made in this order. Smoke and chute start off; the hanging point stays on.
        for (const char* part : {"LandingSmoke", "Chute"}) world().create(part, &box).set_active(false);
        world().create("HangingPoint", &box);
      }
      s.boxes = boxes;
      gen.SmokeBoxParent = boxes;
    });
    return s;
  }

  // Counts items that are both under the pool's parent and switched off. A dropped item is moved
  // out of the pool, to the scene's root or into a smoke box, so each drop lowers the count by
  // one.
  static size_t Idle(const Ref<Object>& parent) {
    size_t n = 0;
    for (Object* o : parent->children())
      if (!o->active_self()) ++n;
    return n;
  }

  // A body tagged as the player's tank, driven onto a point.
  Object& Toucher(Vec3 at) {
    // The pointer carries the object out of the build block. Its position is set before the block
    // ends, so the body first appears at the given point instead of travelling there.
    Object* made = nullptr;
    world().build([&] {
      Object& o = world().create("PlayerToucher");
      o.set_tag("Player");
      o.add<engine::RigidBody>().is_kinematic = true;
      o.add<engine::Collider>().set_box({2.f, 2.f, 2.f});
      o.set_position(at);
      made = &o;
    });
    return *made;
  }
};

TEST_F(SupplyDropTest, EachMissionRollsByItsOwnRules) {
  struct Case {
    int mission;
    int enemies_left;
    int kills;
    int repairs, airstrikes;  // -1: some of each kind, by the roll
    int by_parachute;         // -1: some of each delivery, by the roll
  };
  const Case cases[] = {
      {1, 5, 20, -1, -1, -1},                       // one item per kill, either kind, either way
      {4, 3, 20, -1, -1, -1}, {8, 3, 20, 0, 0, 0},  // never a drop
      {12, 3, 20, 0, 0, 0},   {15, 3, 20, 0, 0, 0}, {10, 3, 20, -1, -1, 0},  // always on the ground
      {3, 2, 3, 0, 3, 0},  // two left: an airstrike on the ground
      {3, 1, 3, 3, 0, 3},  // one left: a repair kit by parachute
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mission " + std::to_string(c.mission) + ", " + std::to_string(c.enemies_left) + " left");
    // A new run for each case gives it full pools and fresh state; the scene has to be registered
    // again because it belongs to the world just replaced.
    world_ = engine::World::fresh_run();
    RegisterMissionScene(*world_);
    Supplies s = Start(c.mission);
    // Set after Start, so whatever the loading does to the count is overridden. The loop never
    // lowers it, so each roll of a case sees the same number of enemies left.
    Complete::EnemyCount = c.enemies_left;
    int repairs = 0, airstrikes = 0, chutes = 0;
    for (int k = 0; k < c.kills; ++k) {
      const size_t boxes_before = Idle(s.boxes), repairs_before = Idle(s.repairs),
                   strikes_before = Idle(s.airstrikes);
      s.gen->randomlyGene();
      // The one is added to the count after the drop instead of being taken from the one before:
      // the counts are unsigned, and 0 - 1 would wrap to a huge number.
      const bool dropped_repair = Idle(s.repairs) + 1 == repairs_before;
      const bool dropped_strike = Idle(s.airstrikes) + 1 == strikes_before;
      const bool chute = Idle(s.boxes) + 1 == boxes_before;
      // The two flags add up as integers, so a kill that gave both kinds would make 2 and fail
      // just as one that wrongly gave none.
      EXPECT_EQ(dropped_repair + dropped_strike, c.repairs == 0 && c.airstrikes == 0 ? 0 : 1) << "kill " << k;
      // The generator's own record must agree with what left the pools: 1 for a repair kit, 2 for
      // an airstrike, 0 for no drop.
      EXPECT_EQ(s.gen->randCon, dropped_repair ? 1 : dropped_strike ? 2 : 0);
      EXPECT_EQ(s.gen->randConParashute == 1, chute);
      repairs += dropped_repair;
      airstrikes += dropped_strike;
      chutes += chute;
    }
    // A number of zero or more must match exactly. For -1 the result must lie strictly between: of
    // 20 kills, 1 to 19 pass, while 0 or 20 would mean that the roll knows only one outcome.
    auto check = [&](int expected, int got, const char* what) {
      if (expected >= 0) EXPECT_EQ(got, expected) << what;
      else EXPECT_TRUE(got > 0 && got < c.kills) << what << ": " << got << " of " << c.kills;
    };
    check(c.repairs, repairs, "repair kits");
    check(c.airstrikes, airstrikes, "airstrikes");
    check(c.by_parachute, chutes, "by parachute");
  }
}

TEST_F(SupplyDropTest, TheSameSeedDropsTheSame) {
  // Builds a whole new run from the seed and writes down kind and delivery of 16 drops as one
  // string. Equal strings for equal seeds need both rolls to come from the world's own seeded
  // source.
  auto drops = [&](uint64_t seed) {
    engine::WorldConfig config;
    config.seed = seed;
    world_ = engine::World::fresh_run(config);
    RegisterMissionScene(*world_);
    Supplies s = Start(4);
    std::string rolled;
    for (int k = 0; k < 16; ++k) {
      s.gen->randomlyGene();
      rolled += std::to_string(s.gen->randCon) + std::to_string(s.gen->randConParashute);
    }
    return rolled;
  };
  EXPECT_EQ(drops(11), drops(11));
  EXPECT_NE(drops(11), drops(12));
}

TEST_F(SupplyDropTest, AGroundDropStandsAtTheKillAtOnce) {
  Supplies s = Start(10);
  // Moved after the generator was set up, so the drop lands here only if the point's position is
  // read at the kill.
  s.drop_point->set_position(kDropAt + Vec3{7.f, 0.f, -3.f});
  s.gen->randomlyGene();
  Object* item = s.gen->tempPower.get();
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->active_in_hierarchy());
  // The item has left its pool for the scene's root. It stands 2 units above the drop point, which
  // is where the y of 2 in the next check comes from.
  EXPECT_EQ(item->parent(), nullptr);
  EXPECT_NEAR(engine::distance(item->position(), kDropAt + Vec3{7.f, 2.f, -3.f}), 0.f, 1e-4f);
  EXPECT_TRUE(item->find("Look")->get<engine::Renderer>()->visible());
  Frames(60);
  EXPECT_EQ(Plays("inforcementarrived"), 0) << "only a parachute drop announces itself";
}

TEST_F(SupplyDropTest, MissionThreeHandsOutAGroundAirstrikeThenAParachutedRepair) {
  Supplies s = Start(3);
  LevelsFunctions* holder = LevelsFunctions::Instance();
  ASSERT_NE(holder, nullptr);
  Ref<Object> first_hint = holder->levelFunc[SupplyHint::GroundAirstrike];
  Ref<Object> second_hint = holder->levelFunc[SupplyHint::SkyRepair];

  // The first kill leaves two: an airstrike on the ground with its hint on it.
  Complete::EnemyCount = 2;
  // The hint is checked with no frame in between, so it must be switched on and moved to the item
  // within this very call.
  s.gen->randomlyGene();
  Object* strike = s.gen->tempPower.get();
  ASSERT_NE(strike, nullptr);
  EXPECT_TRUE(strike->compare_tag("powerAirStrike"));
  EXPECT_TRUE(first_hint->active_self());
  EXPECT_NEAR(engine::distance(first_hint->position(), strike->position()), 0.f, 1e-4f);

  // The second leaves one: a repair kit from the sky; its hint shows at once and moves
  // onto the kit 26.2 s later.
  Complete::EnemyCount = 1;
  // The whole timeline below is measured from this moment. The hint's place is kept because it
  // must stay there until the late move.
  const double killed_at = world().time();
  const Vec3 hint_before = second_hint->position();
  s.gen->randomlyGene();
  Ref<Object> kit = s.gen->tempPower;
  Ref<Object> box = s.gen->SmokeBox;
  ASSERT_TRUE(kit && box);
  EXPECT_TRUE(kit->compare_tag("powerHealth"));
  EXPECT_EQ(kit->parent(), box.get());
  EXPECT_TRUE(second_hint->active_self());
  // The box starts 100 units above the drop point, released to fall, with the kit as its child so
  // that the kit comes down with it.
  EXPECT_NEAR(box->position().y, kDropAt.y + 100.f, 1e-3f);
  EXPECT_FALSE(box->get<engine::RigidBody>()->is_kinematic);
  EXPECT_TRUE(box->child(SmokeBoxPart::Parachute)->active_self());
  EXPECT_FALSE(kit->find("Look")->get<engine::Renderer>()->visible()) << "the kit hangs unseen in its box";
  EXPECT_FALSE(kit->get<engine::MinimapMarker>()->visible());
  EXPECT_FALSE(kit->find("Look")->get<engine::Tween>()->is_playing());

  // The two checks close in on the announcement, which comes about 2 s after the kill.
  RunUntil(killed_at + 1.9);
  EXPECT_TRUE(PlayTimes("inforcementarrived").empty());
  RunUntil(killed_at + 2.05);
  EXPECT_EQ(Plays("inforcementarrived"), 1);

  // Down before the parachute comes off: the box rests on the ground.
  RunUntil(killed_at + 9.4);
  EXPECT_LT(box->position().y, kDropAt.y + 1.5f);
  EXPECT_TRUE(box->child(SmokeBoxPart::Parachute)->active_self());
  EXPECT_FALSE(box->child(SmokeBoxPart::LandingSmoke)->active_self());
  RunUntil(killed_at + 9.55);
  EXPECT_TRUE(box->get<engine::RigidBody>()->is_kinematic);
  EXPECT_FALSE(box->child(SmokeBoxPart::Parachute)->active_self());
  EXPECT_TRUE(box->child(SmokeBoxPart::LandingSmoke)->active_self());
  // Landing makes the smoke appear but does not yet show the kit: it is active, with its look
  // still hidden.
  EXPECT_TRUE(kit->active_in_hierarchy());
  EXPECT_FALSE(kit->find("Look")->get<engine::Renderer>()->visible());

  // Checked just before and just after 26.2 s, so a hint that moved at the landing would fail
  // here.
  RunUntil(killed_at + 26.1);
  EXPECT_NEAR(engine::distance(second_hint->position(), hint_before), 0.f, 1e-4f);
  RunUntil(killed_at + 26.25);
  EXPECT_NEAR(engine::distance(second_hint->position(), kit->position()), 0.f, 1e-3f);
}

TEST_F(SupplyDropTest, DrivingIntoAnItemFillsItsStock) {
  struct Case {
    const char* what;
    int kind;
    bool by_parachute;
    int stored_before;
    const char* key;
    size_t caption;
  };
  const Case cases[] = {
      {"parachuted repair kit", PowerGenerator::kRepairKit, true, 0, "Healths", PickupCaption::Repair},
      {"repair kit", PowerGenerator::kRepairKit, false, 2, "Healths", PickupCaption::Repair},
      {"airstrike", PowerGenerator::kAirstrike, false, 0, "Airstrikes", PickupCaption::Airstrike},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_ = engine::World::fresh_run();
    RegisterMissionScene(*world_);
    // Stored before the mission loads, because the counter on the screen takes its first number
    // from the stock.
    prefs().set_int(c.key, c.stored_before);
    Supplies s = Start(4);
    GameManager& gm = *GameManager::Instance();
    engine::Text& count = c.kind == PowerGenerator::kRepairKit ? *gm.repairhealth_text : *gm.airStrikes_text;
    ASSERT_EQ(count.text, std::to_string(c.stored_before));

    // The delivery is set by hand and the pool passed in directly, which goes round the roll and
    // makes each case certain.
    s.gen->randConParashute = c.by_parachute ? 1 : 0;
    s.gen->powerPos(c.kind == PowerGenerator::kRepairKit ? s.gen->allPower1 : s.gen->allPower2);
    Ref<Object> item = s.gen->tempPower;
    Ref<Object> box = c.by_parachute ? s.gen->SmokeBox : Ref<Object>();
    ASSERT_TRUE(item);
    const Ref<Object>& pool = c.kind == PowerGenerator::kRepairKit ? s.repairs : s.airstrikes;
    // Counted after the drop, so the item's return must bring the number one higher.
    const size_t idle = Idle(pool);
    // The parachute comes off about 9.5 s after the drop, so by 10 s the box has landed and the
    // kit's position is final.
    if (c.by_parachute) RunUntil(world().time() + 10.0);

    // Something else rolling in collects nothing.
    Object& stranger = Toucher(item->position());
    // The helper makes a body tagged as the player; the tag is changed before a frame runs, so no
    // contact is ever seen with the old one.
    stranger.set_tag("Untagged");
    Frames(3);
    EXPECT_EQ(item->parent() == pool.get(), false);
    // Removed, with a frame to take effect, so the contact that follows comes from the player's
    // body alone.
    world().destroy(stranger);
    Frames(1);

    Toucher(item->position());
    Frames(3);
    // Read up to three frames after the touch, about 0.05 s late; the 0.1 s on either side of the
    // 3 s below covers that.
    const double collected_at = world().time();
    EXPECT_EQ(prefs().get_int(c.key), c.stored_before + 1);
    EXPECT_EQ(count.text, std::to_string(c.stored_before + 1));
    EXPECT_EQ(count.color, engine::Color::green());
    EXPECT_EQ(item->parent(), pool.get());
    EXPECT_FALSE(item->active_self());
    EXPECT_EQ(Idle(pool), idle + 1);
    // Both lists are full again at 48 together, so the item went back into the generator's list
    // and not just under its parent.
    EXPECT_EQ(s.gen->allPower1.size() + s.gen->allPower2.size(), 2u * kPoolSize);
    if (box) {
      EXPECT_EQ(box->parent(), s.boxes.get()) << "the smoke box is back in its pool";
      EXPECT_FALSE(box->active_self());
      EXPECT_FALSE(box->child(SmokeBoxPart::LandingSmoke)->active_self());
      EXPECT_EQ(s.gen->allSmokeBox.size(), static_cast<size_t>(kPoolSize));
    }
    EXPECT_TRUE(s.captions[c.caption]->active_self());
    RunUntil(collected_at + 2.9);
    EXPECT_TRUE(s.captions[c.caption]->active_self());
    RunUntil(collected_at + 3.1);
    EXPECT_FALSE(s.captions[c.caption]->active_self()) << "the caption shows for 3 s";
  }
}

TEST_F(SupplyDropTest, AnEmptyPoolSkipsTheDrop) {
  Supplies s = Start(4);
  // No repair kits left, and no smoke boxes for an airstrike by parachute.
  s.gen->allPower1.clear();
  s.gen->allSmokeBox.clear();
  const size_t strikes = s.gen->allPower2.size();
  s.gen->randConParashute = 0;
  s.gen->powerPos(s.gen->allPower1);
  EXPECT_FALSE(s.gen->tempPower);
  s.gen->randConParashute = 1;
  // Here an airstrike is at hand but no box to carry it. The pool's size shows that the item is
  // not taken out before a box is found, which would lose it.
  s.gen->powerPos(s.gen->allPower2);
  EXPECT_FALSE(s.gen->tempPower);
  EXPECT_EQ(s.gen->allPower2.size(), strikes) << "the airstrike stays in its pool";
  // The announcement of a parachute drop comes after about 2 s, so 3 s would reveal one begun
  // without an item.
  RunUntil(world().time() + 3.0);
  EXPECT_EQ(Plays("inforcementarrived"), 0);
  // A ground airstrike still comes.
  s.gen->randConParashute = 0;
  s.gen->powerPos(s.gen->allPower2);
  EXPECT_TRUE(s.gen->tempPower);
}

}  // namespace
