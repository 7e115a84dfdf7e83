// Physics in small fixture scenes: bodies on terrain, triggers, contacts, queries,
// forces, explosions, kinematic bodies, a wheeled tank, and repeatable runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/world.h"

using namespace engine;

namespace {

// Small worlds are built inside world->build, stepped at this fixed 20 ms (50 steps a second), and
// compared with figures worked out by hand. Contacts are checked through Recorder components that
// append lines to the fixture's events, which take() hands over and empties, so a test sees what
// happened since its last look. Queries are often made with no step between a change and the cast,
// because they must see the scene as it now stands. Two parameterised suites run one body over
// many small changes, and the tank tests share a builder and a settling period before they
// measure. The last test runs a mixed scene twice and compares the bits.
constexpr double kStep = 0.02;

// Writes every contact event it receives, as "<id> <event> <other object>".
struct Recorder : Behaviour<Recorder> {
  // Null until PhysicsScene::record() points it at the fixture's list; note() then writes nothing.
  std::vector<std::string>* log = nullptr;
  std::string id;
  // Overwritten by each collision, so after several hits it holds the latest one.
  Collision last{};
  // Names the object that owns the other collider, not the one that owns its body, so a compound
  // body shows up under its child's name.
  void note(const std::string& what, const Collider& other) {
    if (log) log->push_back(id + " " + what + " " + other.object().name());
  }
  void on_trigger_enter(Collider& other) override { note("enter", other); }
  void on_trigger_exit(Collider& other) override { note("exit", other); }
  void on_collision_enter(const Collision& c) override {
    last = c;
    note("hit", *c.collider);
  }
};

struct PhysicsScene : ::testing::Test {
  std::unique_ptr<World> world = World::fresh_run();
  std::vector<std::string> events;

  PhysicsSystem& physics() { return world->system<PhysicsSystem>(); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world->step(kStep);
  }
  // Exchanging with an empty list clears the log as it is read, so the next check does not see the
  // same events again.
  std::vector<std::string> take() { return std::exchange(events, {}); }

  // Add recorders in the order the events should be heard on one object: some tests rely on what
  // sits before them.
  Recorder& record(Object& o, std::string id) {
    auto& r = o.add<Recorder>();
    r.log = &events;
    r.id = std::move(id);
    return r;
  }
  // A size of 200 gives 101 samples 2 m apart, so 100 cells across 200 m. The object is shifted by
  // half the size because the field grows from its corner.
  Object& ground(float size = 200, float height = 0) {
    Object& g = world->create("Ground");
    g.set_position({-size / 2, height, -size / 2});
    g.add<Collider>().set_height_field(
        HeightField::flat(static_cast<int>(size / 2) + 1, static_cast<int>(size / 2) + 1, {2, 1, 2}));
    return g;
  }
  // Without a body the collider is static scenery and the mass is not used. The position is the
  // box's centre, so a 1 m box rests on ground at height 0 with y = 0.5.
  Object& box(std::string name, Vec3 at, Vec3 size, float mass = 1, bool body = true) {
    Object& o = world->create(std::move(name));
    o.set_position(at);
    o.add<Collider>().set_box(size);
    if (body) o.add<RigidBody>().mass = mass;
    return o;
  }
  Object& trigger_box(std::string name, Vec3 at, Vec3 size) {
    Object& o = world->create(std::move(name));
    o.set_position(at);
    o.add<Collider>().set_box(size).set_trigger();
    return o;
  }
};

// --- Bodies, terrain and contacts -------------------------------------------

TEST_F(PhysicsScene, BodyFallsOntoTerrainAndComesToRest) {
  world->build([&] {
    ground();
    box("Crate", {3, 5, -2}, {1, 1, 1}, 50);
  });
  Object& crate = *world->find_path("Crate");
  auto& rb = *crate.get<RigidBody>();
  // 0.4 s of free fall at 9.81 gives about 3.9 m/s, and the crate is still well above the ground,
  // so this sees the fall and not the landing.
  steps(20);
  EXPECT_LT(crate.position().y, 5.f);
  EXPECT_LT(rb.velocity.y, -1.f) << "falling under gravity";
  steps(200);
  // Half the crate's 1 m height above the ground; x must not have drifted, since nothing pushes
  // sideways.
  EXPECT_NEAR(crate.position().y, 0.5f, 0.05f);
  EXPECT_NEAR(crate.position().x, 3.f, 0.05f);
  EXPECT_LT(rb.velocity.length(), 0.05f);
  EXPECT_LT(rb.angular_velocity.length(), 0.05f);
}

TEST_F(PhysicsScene, CollisionEnterReachesBothSidesOnceWithContactDetails) {
  world->build([&] {
    ground();
    record(*world->find_path("Ground"), "ground");
    record(box("Ball", {0, 3, 0}, {1, 1, 1}, 2), "ball");
  });
  // The ball's underside starts 2.5 m up and lands after about 0.7 s at near 7 m/s. The rest of
  // the 2 s it lies in contact, which must add no further hits.
  steps(100);
  EXPECT_EQ(take(), (std::vector<std::string>{"ground hit Ball", "ball hit Ground"}));
  // This is the ball's own copy, so the normal points towards the ball, the velocity is the one
  // before the impact, and rigid_body is that of the other side.
  const Collision& c = world->find_path("Ball")->get<Recorder>()->last;
  EXPECT_NEAR(c.normal.y, 1.f, 1e-3f) << "normal points from the ground to the ball";
  EXPECT_NEAR(c.point.y, 0.f, 0.05f);
  EXPECT_LT(c.relative_velocity.y, -5.f) << "the ball was falling into the ground";
  EXPECT_EQ(c.rigid_body, nullptr) << "the ground has no body";
}

TEST_F(PhysicsScene, BoxThroughTriggerGivesOneEnterAndOneExit) {
  world->build([&] {
    record(trigger_box("Zone", {0, 0, 0}, {4, 4, 4}), "zone");
    Object& b = box("Runner", {-6, 0, 0}, {1, 1, 1});
    record(b, "runner");
    // Without this the runner would fall past the zone before reaching it.
    b.get<RigidBody>()->use_gravity = false;
    b.get<RigidBody>()->velocity = {5, 0, 0};
  });
  // The zone reaches 2 m and the runner 0.5 m, so they meet at x = -2.5, after 0.7 s, and part at
  // 2.5, after 1.7 s. At 3 s the runner is near x = 9.
  steps(150);  // 15 m at 5 m/s: through and well out
  EXPECT_EQ(take(), (std::vector<std::string>{"zone enter Runner", "runner enter Zone", "zone exit Runner",
                                              "runner exit Zone"}));
  EXPECT_GT(world->find_path("Runner")->position().x, 8.f) << "a trigger does not stop anything";
}

TEST_F(PhysicsScene, TriggerCountsEachColliderOfOneBodyAndTellsTheBodyObject) {
  // A body whose two colliders sit on child objects; the events reach the child that
  // owns the collider and the root that owns the body.
  world->build([&] {
    record(trigger_box("Zone", {0, 0, 0}, {4, 4, 4}), "zone");
    Object& hull = world->create("Hull");
    hull.set_position({-8, 0, 0});
    auto& rb = hull.add<RigidBody>();
    rb.use_gravity = false;
    rb.velocity = {5, 0, 0};
    record(hull, "hull");
    Object& front = world->create("Front", &hull);
    front.set_local_position({1, 0, 0});
    front.add<Collider>().set_box({1, 1, 1});
    Object& back = world->create("Back", &hull);
    back.set_local_position({-1, 0, 0});
    back.add<Collider>().set_box({1, 1, 1});
    record(back, "back");
  });
  // 4 s at 5 m/s take the hull from -8 to about 12. The rear collider trails by 1 m and leaves the
  // zone when the hull is at 3.5.
  steps(200);
  const auto log = take();
  // Lines are counted instead of compared in order, as the test is about how many events each
  // listener gets.
  auto count = [&](const std::string& line) { return std::count(log.begin(), log.end(), line); };
  EXPECT_EQ(count("zone enter Front"), 1);
  EXPECT_EQ(count("zone enter Back"), 1);
  EXPECT_EQ(count("zone exit Front"), 1);
  EXPECT_EQ(count("zone exit Back"), 1);
  EXPECT_EQ(count("back enter Zone"), 1);
  EXPECT_EQ(count("back exit Zone"), 1);
  EXPECT_EQ(count("hull enter Zone"), 2) << "the body's object hears about both colliders";
  EXPECT_EQ(count("hull exit Zone"), 2);
  // Four from the zone, two from the rear child and four from the hull. The front child has no
  // recorder, and this total shows that nothing was reported twice.
  EXPECT_EQ(log.size(), 10u);
}

// Spheres and boxes meeting as trigger and body, either way round: the events come where
// the surfaces meet. A kinematic mover steps 5 cm at a time along z through a trigger at
// the origin: a sphere of radius 2 against a box 3 m long, or a 4 m box against a sphere
// of radius 0.5.
TEST_F(PhysicsScene, SphereAndBoxTriggersTellEnterAndExitWhereTheyMeet) {
  for (const bool sphere_trigger : {true, false}) {
    SCOPED_TRACE(sphere_trigger ? "sphere trigger, box body" : "box trigger, sphere body");
    // A new world for each case keeps the first pair of shapes out of the second run.
    world = World::fresh_run();
    Object* mover = nullptr;
    world->build([&] {
      Object& zone = world->create("Zone");
      if (sphere_trigger) zone.add<Collider>().set_sphere(2).set_trigger();
      else zone.add<Collider>().set_box({4, 4, 4}).set_trigger();
      record(zone, "zone");
      mover = &world->create("Mover");
      mover->set_position({0, 0, -5});
      if (sphere_trigger) mover->add<Collider>().set_box({1, 1, 3});
      else mover->add<Collider>().set_sphere(0.5f);
      // The mover's body is what makes the trigger respond at all, and being kinematic it stays
      // exactly where the loop puts it.
      mover->add<RigidBody>().is_kinematic = true;
    });
    std::vector<float> at;
    for (float z = -5; z <= 5; z += 0.05f) {
      mover->set_position({0, 0, z});
      steps(1);
      // Keeps the mover's position at each step that produced events, so a clean pass leaves two
      // entries: the enter and the exit.
      if (!take().empty()) at.push_back(z);
    }
    // Sphere 2 plus half the 3 m box is 3.5; half the 4 m box plus sphere 0.5 is 2.5. The
    // tolerance of 0.06 is one 5 cm step and a little more.
    const float meet = sphere_trigger ? 3.5f : 2.5f;  // centres apart when the surfaces meet
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0], -meet, 0.06f) << "enter";
    EXPECT_NEAR(at[1], meet, 0.06f) << "exit";
  }
}

// A trigger carried down into the ground, along it and out again: a supply drop's pick-up
// volume reaches into the ground like this. One enter where its lowest point meets the
// surface, none while it slides deep in it, one exit as it leaves.
TEST_F(PhysicsScene, TriggersMeetTheGroundAndMeshesWhereTheirSurfacesMeet) {
  enum class Floor { height_field, mesh };
  enum class Volume { box, turned_box, sphere, capsule };
  for (const Floor floor : {Floor::height_field, Floor::mesh})
    for (const Volume volume : {Volume::box, Volume::turned_box, Volume::sphere, Volume::capsule}) {
      SCOPED_TRACE(testing::Message()
                   << "floor " << static_cast<int>(floor) << ", volume " << static_cast<int>(volume));
      world = World::fresh_run();
      Object* carrier = nullptr;
      world->build([&] {
        if (floor == Floor::height_field) {
          ground(40);
        } else {
          auto mesh = std::make_shared<CollisionMesh>();
          mesh->vertices = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
          mesh->indices = {0, 2, 1, 0, 3, 2};
          world->create("Ground").add<Collider>().set_mesh(mesh);
        }
        carrier = &world->create("Carrier");
        carrier->set_position({0, 3, 0});
        carrier->add<RigidBody>().is_kinematic = true;
        Object& zone = world->create("Zone", carrier);
        Collider& c = zone.add<Collider>();
        if (volume == Volume::box || volume == Volume::turned_box) c.set_box({4, 2, 4});
        if (volume == Volume::turned_box) zone.set_euler({0, 35, 0});
        else if (volume == Volume::sphere) c.set_sphere(1);
        else c.set_capsule(0.5f, 2);
        c.set_trigger();
        record(zone, "zone");
      });
      std::vector<std::pair<std::string, float>> at;
      const auto move_to = [&](Vec3 p) {
        carrier->set_position(p);
        steps(1);
        for (const std::string& e : take()) at.emplace_back(e, p.y);
      };
      for (float y = 3; y >= 0; y -= 0.05f) move_to({0, y, 0});
      for (float x = 0; x <= 10; x += 0.25f) move_to({x, 0, 0});
      for (float y = 0; y <= 3; y += 0.05f) move_to({10, y, 0});
      ASSERT_EQ(at.size(), 2u);
      EXPECT_EQ(at[0].first, "zone enter Ground");
      EXPECT_NEAR(at[0].second, 1, 0.06f);
      EXPECT_EQ(at[1].first, "zone exit Ground");
      EXPECT_NEAR(at[1].second, 1, 0.06f);
    }
}

// Volumes that meet the ground between its grid points, or a tank-like body of two
// boxes, carried in and out a centimetre a step: each enter and exit comes at the step it
// always came at (the step at which the surfaces first meet or part, as far as the ground's
// margins and the contact threshold place it).
TEST_F(PhysicsScene, TriggersEnterAndLeaveAtTheirStepsOnTheGroundAndOnATank) {
  enum class Volume { small_box, tilted_box, lying_capsule, sphere };
  enum class Other { height_field, mesh, tank };
  struct Case {
    Volume volume;
    Other other;
    std::vector<std::string> events;  // "<step> <event>"; deep under a mesh is out of it
  };
  const std::vector<Case> cases = {
      {Volume::small_box, Other::height_field, {"97 zone enter Ground", "209 zone exit Ground"}},
      {Volume::small_box,
       Other::mesh,
       {"57 zone enter Ground", "110 zone exit Ground", "195 zone enter Ground", "248 zone exit Ground"}},
      {Volume::tilted_box, Other::height_field, {"77 zone enter Ground", "229 zone exit Ground"}},
      {Volume::tilted_box, Other::mesh, {"38 zone enter Ground", "267 zone exit Ground"}},
      {Volume::lying_capsule, Other::height_field, {"92 zone enter Ground", "214 zone exit Ground"}},
      {Volume::lying_capsule,
       Other::mesh,
       {"52 zone enter Ground", "116 zone exit Ground", "190 zone enter Ground", "254 zone exit Ground"}},
      {Volume::sphere, Other::height_field, {"82 zone enter Ground", "224 zone exit Ground"}},
      {Volume::small_box, Other::tank, {"96 zone enter Turret", "172 zone exit Turret"}},
      {Volume::tilted_box, Other::tank, {"81 zone enter Turret", "203 zone exit Turret"}},
      {Volume::sphere, Other::tank, {"81 zone enter Turret", "191 zone exit Turret"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << static_cast<int>(c.volume) << ", other "
                                    << static_cast<int>(c.other));
    world = World::fresh_run();
    Object* carrier = nullptr;
    world->build([&] {
      if (c.other == Other::height_field) {
        ground(40);
      } else if (c.other == Other::mesh) {
        auto mesh = std::make_shared<CollisionMesh>();
        mesh->vertices = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}, {0, 0.4f, 0}};
        mesh->indices = {0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0};
        world->create("Ground").add<Collider>().set_mesh(mesh);
      } else {
        Object& tank = world->create("Tank");
        tank.add<RigidBody>().is_kinematic = true;
        world->create("Hull", &tank).add<Collider>().set_box({3, 1.2f, 6.5f});
        Object& turret = world->create("Turret", &tank);
        turret.set_local_position({0, 1, -0.5f});
        turret.add<Collider>().set_box({1.8f, 0.8f, 2});
      }
      carrier = &world->create("Carrier");
      carrier->add<RigidBody>().is_kinematic = true;
      Object& zone = world->create("Zone", carrier);
      Collider& v = zone.add<Collider>();
      if (c.volume == Volume::small_box || c.volume == Volume::tilted_box) v.set_box({0.6f, 0.5f, 0.8f});
      if (c.volume == Volume::tilted_box) zone.set_euler({25, 40, 15});
      if (c.volume == Volume::lying_capsule) v.set_capsule(0.3f, 1.5f, 0);
      if (c.volume == Volume::sphere) v.set_sphere(0.4f);
      v.set_trigger();
      record(zone, "zone");
    });
    // Down onto the floor (or the tank's turret) off its grid points, across it, and up again.
    const float top = c.other == Other::tank ? 1.4f : 0;
    std::vector<std::string> seen;
    int step = 0;
    const auto move_to = [&](Vec3 p) {
      carrier->set_position(p);
      steps(1);
      ++step;
      for (const std::string& e : take()) seen.push_back(std::to_string(step) + " " + e);
    };
    for (int i = 0; i <= 120; ++i) move_to({0.7f, top + 1.2f - 0.01f * static_cast<float>(i), 0.3f});
    for (int i = 0; i <= 60; ++i) move_to({0.7f + 0.01f * static_cast<float>(i), top, 0.3f});
    for (int i = 0; i <= 120; ++i) move_to({1.3f, top + 0.01f * static_cast<float>(i), 0.3f});
    EXPECT_EQ(seen, c.events);
  }
}

TEST_F(PhysicsScene, TriggerNeedsABodyOnOneSide) {
  world->build([&] {
    record(trigger_box("Zone", {0, 0, 0}, {4, 4, 4}), "zone");
    box("Wall", {0, 0, 0}, {1, 1, 1}, 1, false);  // static inside the zone: nothing
    Object& k = box("Lift", {0, -10, 0}, {1, 1, 1});
    k.get<RigidBody>()->is_kinematic = true;
  });
  // The wall overlaps the zone but has no body, and the lift has one but is 10 m below, so nothing
  // may be reported yet.
  steps(5);
  EXPECT_TRUE(take().empty());
  world->find_path("Lift")->set_position({0, 0, 0});  // a kinematic body counts
  steps(2);
  EXPECT_EQ(take(), (std::vector<std::string>{"zone enter Lift"}));
  // The wall has been inside the zone all along; gaining a body is what starts the contact, with
  // no movement.
  world->find_path("Wall")->add<RigidBody>().is_kinematic = true;  // so does one given later
  steps(2);
  EXPECT_EQ(take(), (std::vector<std::string>{"zone enter Wall"}));
}

// A trigger pair is worked out once a step, after it: what a placing by hand or the step
// itself brings into a volume is told at the end of that very step, and no later.
TEST_F(PhysicsScene, TriggerIsToldAtTheStepThatBringsSomethingIn) {
  Object* zone = nullptr;
  Object* ball = nullptr;
  world->build([&] {
    ground();
    box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 20);
    zone = &trigger_box("Zone", {8, 1.5f, 0}, {2, 2, 2});
    zone->add<RigidBody>().is_kinematic = true;
    record(*zone, "zone");
    Object& drop = box("Drop", {20, 5, 0}, {1, 1, 1}, 1, false);
    drop.get<Collider>()->set_trigger();
    record(drop, "drop");
    ball = &world->create("Ball");
    ball->set_position({20, 7, 0});
    ball->add<Collider>().set_sphere(0.25f);
    ball->add<RigidBody>().mass = 1;
  });
  steps(1);
  ASSERT_EQ(take(), std::vector<std::string>{});
  zone->set_position({0.5f, 1.5f, 0});  // by hand, onto the resting crate
  steps(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"zone enter Crate"}));
  zone->set_position({8, 1.5f, 0});
  steps(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"zone exit Crate"}));

  // The falling ball: the first step that ends with it inside the volume tells it.
  const auto inside = [&] { return ball->position().y - 0.25f < 5.5f; };
  int step = 0;
  while (!inside() && step < 200) {
    ASSERT_TRUE(take().empty()) << "step " << step;
    steps(1);
    ++step;
  }
  ASSERT_TRUE(inside());
  EXPECT_EQ(take(), (std::vector<std::string>{"drop enter Ball"}));
}

TEST_F(PhysicsScene, TriggerOnAMovingBodyFollowsIt) {
  // A weapon range: a trigger sphere on a child of a kinematic vehicle driven by hand.
  Object* vehicle = nullptr;
  world->build([&] {
    vehicle = &world->create("Vehicle");
    vehicle->add<RigidBody>().is_kinematic = true;
    vehicle->add<Collider>().set_box({2, 1, 4});
    Object& range = world->create("Range", vehicle);
    range.add<Collider>().set_sphere(3).set_trigger();
    record(range, "range");
    record(*vehicle, "vehicle");
    box("Rock", {10, 0, 0}, {1, 1, 1}, 1, false);
  });
  // The rock's near face is at 9.5, so the 3 m range first touches it beyond x = 6.5, at i = 7,
  // and has left it at i = 14.
  for (int i = 0; i <= 20; ++i) {
    vehicle->set_position({static_cast<float>(i), 0, 0});
    steps(1);
  }
  // The vehicle hears the range's events because it owns the body the range belongs to. Its own
  // box also passes through the rock, but a kinematic body meeting static scenery gives no hit,
  // and the range does not report the vehicle's box.
  EXPECT_EQ(take(), (std::vector<std::string>{"range enter Rock", "vehicle enter Rock", "range exit Rock",
                                              "vehicle exit Rock"}));
}

TEST_F(PhysicsScene, DisablingOrDestroyingEndsContactsWithoutExit) {
  // One way of ending a contact, with the way to bring it back; restore is null when the object is
  // gone for good.
  struct Case {
    const char* name;
    std::function<void(World&, Object&)> end;
    std::function<void(World&, Object&)> restore;
  };
  const std::vector<Case> cases = {
      {"collider disabled", [](World&, Object& o) { o.get<Collider>()->set_enabled(false); },
       [](World&, Object& o) { o.get<Collider>()->set_enabled(true); }},
      {"object deactivated", [](World&, Object& o) { o.set_active(false); },
       [](World&, Object& o) { o.set_active(true); }},
      {"object destroyed", [](World& w, Object& o) { w.destroy(o); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world = World::fresh_run();
    // The log belongs to the fixture and outlives the world just replaced, so it is emptied by
    // hand.
    events.clear();
    world->build([&] {
      record(trigger_box("Zone", {0, 0, 0}, {4, 4, 4}), "zone");
      Object& b = box("Crate", {0, 0, 0}, {1, 1, 1});
      // Gravity is off so that the crate stays in the zone and the tested change is the only thing
      // that can end the contact.
      b.get<RigidBody>()->use_gravity = false;
    });
    steps(2);
    EXPECT_EQ(take(), (std::vector<std::string>{"zone enter Crate"}));
    c.end(*world, *world->find_path("Crate"));
    steps(5);
    EXPECT_TRUE(take().empty()) << "no exit";
    if (!c.restore) continue;
    // The lookup has to find the crate while it is deactivated too, since it is switched back on
    // through the object found here.
    c.restore(*world, *world->find_path("Crate"));
    steps(2);
    EXPECT_EQ(take(), (std::vector<std::string>{"zone enter Crate"})) << "back in: a new contact";
  }
}

TEST_F(PhysicsScene, ComponentDestroyingItsObjectInAnEventStopsFurtherEvents) {
  struct SelfDestruct : Behaviour<SelfDestruct> {
    // Points at a counter in the test, because the component goes with its object and could not be
    // asked afterwards.
    int* calls = nullptr;
    void on_trigger_enter(Collider&) override {
      ++*calls;
      world().destroy(object());
    }
  };
  int calls = 0;
  world->build([&] {
    Object& zone = trigger_box("Zone", {0, 0, 0}, {6, 6, 6});
    zone.add<SelfDestruct>().calls = &calls;
    record(zone, "zone");  // after the destroyer on the same object: never called
    // At x = -1, 0 and 1 all three crates start inside the zone, so their enters fall due in the
    // same step. The first one destroys the zone, and the other two, along with the crates' own
    // events, must then be dropped.
    for (int i = 0; i < 3; ++i) {
      Object& b = box("Crate" + std::to_string(i), {static_cast<float>(i) - 1, 0, 0}, {0.5f, 0.5f, 0.5f});
      b.get<RigidBody>()->use_gravity = false;
      record(b, "crate" + std::to_string(i));
    }
  });
  steps(5);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(take().empty()) << "the zone vanished before anyone else heard of it";
}

TEST_F(PhysicsScene, MalformedShapesStayInertInsteadOfFailing) {
  auto short_field = std::make_shared<HeightField>();
  short_field->columns = 10;
  short_field->rows = 10;
  short_field->heights.assign(20, 0.f);  // far fewer samples than the grid needs
  auto bad_mesh = std::make_shared<CollisionMesh>();
  bad_mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  bad_mesh->indices = {0, 1, 7};  // out of range
  world->build([&] {
    world->create("Field").add<Collider>().set_height_field(short_field);
    world->create("Mesh").add<Collider>().set_mesh(bad_mesh);
    world->create("Empty").add<Collider>().set_mesh(std::make_shared<CollisionMesh>());
    world->create("NoData").add<Collider>().set_shape(ShapeKind::height_field);
    Object& flipped = box("Flipped", {0, 5, 0}, {-2, 1, 2}, 1, false);  // negative size: its magnitude
    flipped.set_local_scale({-1, 1, 1});
    box("Faller", {0, 10, 0}, {1, 1, 1});
  });
  steps(100);
  EXPECT_NEAR(world->find_path("Faller")->position().y, 6.f, 0.05f) << "lands on the flipped box only";
  RaycastHit hit;
  EXPECT_FALSE(physics().raycast({0.2f, 1, 0.2f}, {0, -1, 0}, hit)) << "nothing below the boxes collides";
}

// --- Queries -------------------------------------------------------------------

TEST_F(PhysicsScene, RaycastHonoursLayerMaskTriggersAndLength) {
  world->build([&] {
    Object& near = box("Near", {0, 0, 10}, {2, 2, 1}, 1, false);
    near.set_layer(8);
    box("Far", {0, 0, 400}, {2, 2, 1}, 1, false);
    trigger_box("Zone", {0, 0, 5}, {2, 2, 2});
  });
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->object().name(), "Near");
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.f, 1e-4f);

  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit, ~layer_bit(8)));
  EXPECT_EQ(hit.collider->object().name(), "Far") << "layer 8 skipped, no length limit";
  EXPECT_NEAR(hit.point.z, 399.5f, 1e-2f);

  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit, kAllLayers, QueryTriggers::collide));
  EXPECT_EQ(hit.collider->object().name(), "Zone");

  EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 1, 0}, hit)) << "nothing above";
  // Long rays are cast a stretch at a time (128 m, then 4 times as far, and so on): a face
  // just at the end of a stretch is met, and so is one far beyond the first.
  for (const float face : {127.99f, 128.f, 128.01f, 639.95f, 1000.f, 3000.f}) {
    auto w = World::fresh_run();
    w->build([&] { w->create("Ground").add<Collider>().set_box({4, 4, 1}, {0, 0, face + 0.5f}); });
    RaycastHit far;
    ASSERT_TRUE(w->system<PhysicsSystem>().raycast({0, 0, 0}, {0, 0, 1}, far)) << face;
    EXPECT_NEAR(far.distance, face, 1e-3f * face) << face;
  }
  EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit, 5.f, kAllLayers)) << "stops at the given length";
  EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 0}, hit)) << "no direction";
}

TEST_F(PhysicsScene, RaycastPicksTheColliderOfACompoundBodyAndSeesHandMoves) {
  world->build([&] {
    // The hull has the body but no collider, so whatever is hit belongs to a child. The turret
    // covers y 1.5 to 2.5 and the lower box -0.5 to 0.5, which lets a ray pick one by its height.
    Object& hull = world->create("Hull");
    auto& rb = hull.add<RigidBody>();
    rb.is_kinematic = true;
    Object& turret = world->create("Turret", &hull);
    turret.set_local_position({0, 2, 0});
    turret.add<Collider>().set_box({1, 1, 1});
    turret.set_layer(3);
    Object& body = world->create("Body", &hull);
    body.add<Collider>().set_box({3, 1, 5});
  });
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({0, 2, -20}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->object().name(), "Turret");
  // The mask is tested against the layer of the object that owns the collider: the turret is
  // passed over although the hull's layer was left alone.
  EXPECT_FALSE(physics().raycast({0, 2, -20}, {0, 0, 1}, hit, ~layer_bit(3)));
  ASSERT_TRUE(physics().raycast({0, 0, -20}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->object().name(), "Body");
  EXPECT_NEAR(hit.point.z, -2.5f, 1e-3f);

  // The cast after this must already use the new place: 30 - 2.5 = 27.5, half the box's 5 m depth
  // before the centre.
  world->find_path("Hull")->set_position({0, 0, 30});  // no step in between
  ASSERT_TRUE(physics().raycast({0, 0, -20}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.point.z, 27.5f, 1e-3f);
}

// The same ray cast again after steps meets a falling body where the steps left it.
TEST_F(PhysicsScene, RaycastAgainAfterStepsSeesWhereABodyFell) {
  Object* crate = nullptr;
  world->build([&] { crate = &box("Crate", {0, 10, 0}, {1, 1, 1}, 5); });
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({0, 20, 0}, {0, -1, 0}, hit));
  // From y = 20 down to the crate's top at 10.5. The later cast uses the same sum with the crate's
  // current height.
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  steps(20);
  ASSERT_TRUE(physics().raycast({0, 20, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 20 - crate->position().y - 0.5f, 1e-3f);
  EXPECT_GT(hit.distance, 10.f);
}

// Two rays cast in turn, as from the barrel and from the camera, each see a box moved by
// hand between them.
TEST_F(PhysicsScene, RaysCastInTurnEachSeeAHandMove) {
  Object* target = nullptr;
  world->build([&] { target = &box("Target", {0, 0, 10}, {2, 2, 1}, 1, false); });
  // Gives -1 for a miss, a value no real distance can have, so hits and misses can be compared in
  // the same way.
  auto cast = [&](Vec3 from) {
    RaycastHit hit;
    return physics().raycast(from, {0, 0, 1}, hit) ? hit.distance : -1.f;
  };
  const Vec3 barrel{0, 0, 0}, camera{0.5f, 0.5f, -3};
  // The second round repeats both rays with nothing changed; after the move below, answers kept
  // from here would be wrong.
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(cast(barrel), 9.5f, 1e-4f);
    // The camera starts 3 m further back, so its distance is 3 m longer. Its half-metre offset
    // still falls on the box, which reaches 1 m from the middle.
    EXPECT_NEAR(cast(camera), 12.5f, 1e-4f);
  }
  target->set_position({0, 0, 20});
  EXPECT_NEAR(cast(barrel), 19.5f, 1e-4f);
  EXPECT_NEAR(cast(camera), 22.5f, 1e-4f);
  // A change of layer must count at the next cast just as a move does, with the box itself
  // standing still.
  target->set_layer(8);
  RaycastHit hit;
  EXPECT_FALSE(physics().raycast(camera, {0, 0, 1}, hit, ~layer_bit(8)));
  EXPECT_NEAR(cast(camera), 22.5f, 1e-4f) << "every layer";
}

// The same ray cast again and again while boxes move around it, in front of its answer,
// behind it and out at the world's edge: each answer is where the ray now first meets
// something, as at the first cast.
TEST_F(PhysicsScene, TheSameRayCastAgainSeesEveryMoveAroundIt) {
  Object *wall = nullptr, *crate = nullptr, *far = nullptr, *edge = nullptr;
  world->build([&] {
    wall = &box("Wall", {0, 0, 30}, {4, 4, 1}, 1, false);
    crate = &box("Crate", {5, 0, 10}, {1, 1, 1}, 1, false);
    far = &box("Far", {50, 0, 1000}, {1, 1, 1}, 1, false);
    edge = &box("Edge", {10, 0, -10}, {1, 1, 1}, 1, false);
    box("Marker", {0, 50, 2000}, {1, 1, 1}, 1, false);  // keeps the world long ahead
  });
  auto cast = [&](Vec3 dir) {
    RaycastHit hit;
    return physics().raycast({0, 0, 0}, dir, hit) ? hit.distance : -1.f;
  };
  const Vec3 ahead{0, 0, 1}, back{0, 0, -1};
  struct Move {
    Object* what;
    Vec3 to;
    float ahead, back;
  };
  const Move moves[] = {
      {nullptr, {}, 29.5f, -1},             // the wall
      {crate, {0, 0, 10}, 9.5f, -1},        // in front of the wall
      {crate, {0, 0, 160}, 29.5f, -1},      // the box met goes behind the wall
      {wall, {0, 0, 200}, 159.5f, -1},      // the wall goes: the box, a stretch further
      {far, {0, 0, 80}, 79.5f, -1},         // another comes in front of it from far off
      {edge, {5000, 0, 0}, 79.5f, -1},      // the world grows at its edge
      {edge, {0, 0, -700}, 79.5f, 699.5f},  // out there, behind the ray's start
      {edge, {0, 0, -40}, 79.5f, 39.5f},    // and back again: the world shrinks
      {far, {0, 5, 80}, 159.5f, 39.5f},     // off the ray: the box behind it again
  };
  for (const Move& m : moves) {
    if (m.what) m.what->set_position(m.to);
    for (int again = 0; again < 2; ++again) {
      EXPECT_NEAR(cast(ahead), m.ahead, 1e-3f) << (m.what ? m.what->name() : "start");
      EXPECT_NEAR(cast(back), m.back, 1e-3f) << (m.what ? m.what->name() : "start");
    }
  }
}

// Rays meet boxes exactly, whatever the box's turn and scale.
TEST_F(PhysicsScene, RaycastMeetsATurnedScaledBoxAtItsFace) {
  world->build([&] {
    Object& stand = world->create("Stand");
    stand.set_position({0, 0, 10});
    stand.set_rotation(Quat::euler(0, 30, 0));
    // The scale works along the stand's own axes before the turn, so it lengthens the plate
    // sideways and leaves its 1 m thickness alone.
    stand.set_local_scale({2, 1, 1});
    Object& plate = world->create("Plate", &stand);
    plate.add<Collider>().set_box({2, 2, 1});  // 4 x 2 x 1 once scaled
    box("Wall", {0, 0, 20}, {10, 4, 1}, 1, false);
  });
  const Quat turn = Quat::euler(0, 30, 0);
  const Vec3 centre{0, 0, 10}, face_normal = turn * Vec3{0, 0, -1};
  struct Ray {
    const char* what;
    Vec3 from, dir;
    const char* hits;
    Vec3 point, normal;
  };
  // Half the plate's thickness out from its centre along the turned normal, which is the middle of
  // the front face.
  const Vec3 front = centre + face_normal * 0.5f;
  const Vec3 top = centre + Vec3{0, 1, 0};
  // On the slanting ray, 0.5 m of thickness measured along z at 30 degrees is 0.5 / cos 30 =
  // 0.577, so the hit is at z = 9.42. The turned plate reaches less than 2 m sideways, so the ray
  // at x = 3 goes by to the wall at 19.5.
  const Ray rays[] = {
      {"square onto the front face", front + face_normal * 6, face_normal * -1, "Plate", front, face_normal},
      {"slanting onto the front face",
       {0, 0, 0},
       {0, 0, 1},
       "Plate",
       centre + Vec3{0, 0, -0.5f / 0.8660254f},
       face_normal},
      {"down onto the top", top + Vec3{0, 5, 0}, {0, -1, 0}, "Plate", top, {0, 1, 0}},
      {"from inside, the box is not met", centre, {0, 0, 1}, "Wall", {0, 0, 19.5f}, {0, 0, -1}},
      {"past the side", {3, 0, 0}, {0, 0, 1}, "Wall", {3, 0, 19.5f}, {0, 0, -1}},
  };
  for (const Ray& r : rays) {
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast(r.from, r.dir, hit)) << r.what;
    EXPECT_EQ(hit.collider->object().name(), r.hits) << r.what;
    EXPECT_NEAR(distance(hit.point, r.point), 0.f, 1e-4f) << r.what;
    EXPECT_NEAR(dot(hit.normal, r.normal), 1.f, 1e-5f) << r.what;
  }
}

// Rays across a field of boxes standing, floating and turned over the ground, some of
// them on moving bodies: each ray meets what lies first along it, be it a box just in
// front of the ground, the ground just in front of a box, or a box past the end of the
// first stretch, as worked out box by box.
TEST_F(PhysicsScene, RaysAcrossAFieldOfBoxesMeetTheNearestOne) {
  struct Placed {
    std::string name;
    Vec3 at;
    Quat turn;
    Vec3 half;
  };
  std::vector<Placed> boxes;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> across(-150.f, 150.f), unit(0.f, 1.f), angle(0.f, 360.f);
  world->build([&] {
    ground(400);
    for (int i = 0; i < 200; ++i) {
      const Vec3 size{0.5f + 5 * unit(rng), 0.5f + 5 * unit(rng), 0.5f + 5 * unit(rng)};
      // A third stand on the ground, the rest float; a few lie turned every way.
      const Vec3 at{across(rng), i % 3 == 0 ? size.y / 2 : 1 + 10 * unit(rng), across(rng)};
      const Quat turn =
          i % 5 == 0 ? Quat::euler(angle(rng), angle(rng), angle(rng)) : Quat::euler(0, angle(rng), 0);
      Object& o = box("Box" + std::to_string(i), at, size, 1, i % 4 == 0);
      o.set_rotation(turn);
      if (RigidBody* rb = o.get<RigidBody>()) rb->is_kinematic = true;
      boxes.push_back({o.name(), at, turn, size * 0.5f});
    }
    // A stack of thin plates across the rays along z at x 0, y 21, a tenth of a metre
    // apart and made in no order: whichever the walk comes to first, the nearest is met.
    std::vector<int> order(30);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    for (const int k : order) {
      const Vec3 at{0, 21, 50 + 0.1f * static_cast<float>(k)}, size{2, 2, 0.05f};
      Object& o = box("Plate" + std::to_string(k), at, size, 1, k % 4 == 0);
      if (RigidBody* rb = o.get<RigidBody>()) rb->is_kinematic = true;
      boxes.push_back({o.name(), at, Quat{}, size * 0.5f});
    }
  });
  steps(3);  // the boxes at rest settle among the still ones
  // The first entry into each box along the ray, and into the ground's plane over its square.
  const auto nearest = [&](Vec3 from, Vec3 dir, float& best, float& second) {
    std::string what;
    best = second = std::numeric_limits<float>::infinity();
    const auto take = [&](float t, const std::string& name) {
      if (t < best) {
        second = best;
        best = t;
        what = name;
      } else if (t < second) {
        second = t;
      }
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
      const Quat back = boxes[i].turn.conjugate();
      const Vec3 o = back * (from - boxes[i].at), d = back * dir;
      float enter = -std::numeric_limits<float>::infinity(), leave = std::numeric_limits<float>::infinity();
      for (int k = 0; k < 3; ++k) {
        const float ok = k == 0 ? o.x : k == 1 ? o.y : o.z, dk = k == 0 ? d.x : k == 1 ? d.y : d.z;
        const float hk = k == 0 ? boxes[i].half.x : k == 1 ? boxes[i].half.y : boxes[i].half.z;
        if (dk == 0) {
          if (std::fabs(ok) > hk) leave = -1;
          continue;
        }
        const float a = (-hk - ok) / dk, b = (hk - ok) / dk;
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
      }
      if (enter > 0 && enter <= leave) take(enter, boxes[i].name);
    }
    if (dir.y < 0) {
      const float t = -from.y / dir.y;
      const Vec3 p = from + dir * t;
      if (std::fabs(p.x) < 200 && std::fabs(p.z) < 200) take(t, "Ground");
    }
    return what;
  };
  int met = 0, far = 0;
  for (int i = 0; i < 3000; ++i) {
    const Vec3 from{across(rng), 1 + 15 * unit(rng), across(rng)};
    const float yaw = angle(rng) * 3.14159265f / 180, fall = -0.3f + 0.35f * unit(rng);
    const Vec3 dir = Vec3{std::cos(yaw), fall, std::sin(yaw)}.normalized();
    float best = 0, second = 0;
    const std::string want = nearest(from, dir, best, second);
    if (second - best < 0.05f) continue;  // too close to call either way
    RaycastHit hit;
    const bool got = physics().raycast(from, dir, hit);
    ASSERT_EQ(got, !want.empty()) << "ray " << i;
    if (!got) continue;
    ++met;
    far += best > 128 ? 1 : 0;
    ASSERT_EQ(hit.collider->object().name(), want) << "ray " << i << " at " << best;
    EXPECT_NEAR(hit.distance, best, 1e-3f + 1e-5f * best) << "ray " << i;
  }
  for (int i = 0; i < 200; ++i) {
    const float way = i % 2 == 0 ? 1.f : -1.f;  // from either side of the stack
    const Vec3 from{0, 21, 51.5f - 51.5f * way},
        dir = Vec3{0.03f * (unit(rng) - 0.5f), 0.03f * (unit(rng) - 0.5f), way}.normalized();
    float best = 0, second = 0;
    const std::string want = nearest(from, dir, best, second);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast(from, dir, hit)) << "into the plates " << i;
    EXPECT_EQ(hit.collider->object().name(), want) << "into the plates " << i;
  }
  EXPECT_GT(met, 2000);
  EXPECT_GT(far, 200) << "many rays should meet something past the first stretch";
}

// What the simulation keeps of a collider that stood still is dropped at the first
// change: each case changes one thing after a query and looks again, without a step.
struct ColliderChange {
  const char* name;
  std::function<void(World&)> change;
  float distance;  // along the ray, or below zero for no hit
};

// Found by the test library through the parameter's type, so that a failure shows the case name
// instead of raw bytes.
void PrintTo(const ColliderChange& c, std::ostream* os) { *os << c.name; }

class ColliderChanges : public ::testing::TestWithParam<ColliderChange> {};

TEST_P(ColliderChanges, AreSeenByTheNextQuery) {
  auto world = World::fresh_run();
  world->build([&] {
    Object& stand = world->create("Stand");
    stand.set_position({0, 0, 10});
    Object& plate = world->create("Plate", &stand);
    plate.add<Collider>().set_box({2, 2, 1});
    world->create("Other").set_position({0, 0, 30});
    world->create("Spot").set_position({0, 0, 5});  // in front, with nothing to meet
  });
  auto& physics = world->system<PhysicsSystem>();
  auto cast = [&] {
    RaycastHit hit;
    return physics.raycast({0, 0, 0}, {0, 0, 1}, hit, ~layer_bit(8)) ? hit.distance : -1.f;
  };
  EXPECT_NEAR(cast(), 9.5f, 1e-4f);
  world->step(kStep);
  EXPECT_NEAR(cast(), 9.5f, 1e-4f);
  GetParam().change(*world);
  EXPECT_NEAR(cast(), GetParam().distance, 1e-4f);
  world->step(kStep);
  EXPECT_NEAR(cast(), GetParam().distance, 1e-4f) << "and after a step";
}

Object& Find(World& w, const char* path) { return *w.find_path(path); }
Collider& PlateShape(World& w) { return *Find(w, "Stand/Plate").get<Collider>(); }
// The stand made a kinematic body, and a query that syncs the scene as it now stands: a
// change after this is one to a body the physics already has.
RigidBody& StandOnABody(World& w) {
  auto& rb = Find(w, "Stand").add<RigidBody>();
  rb.is_kinematic = true;
  RaycastHit hit;
  w.system<PhysicsSystem>().raycast({0, 0, 0}, {0, 0, 1}, hit);
  return rb;
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsScene, ColliderChanges,
    ::testing::Values(
        ColliderChange{"ParentMoves",
                       [](World& w) {
                         Find(w, "Stand").set_position({0, 0, 20});
                       },
                       19.5f},
        ColliderChange{"ParentTurns", [](World& w) { Find(w, "Stand").set_rotation(Quat::euler(0, 90, 0)); },
                       9.f},
        ColliderChange{"ParentScales",
                       [](World& w) {
                         Find(w, "Stand").set_local_scale({1, 1, 4});
                       },
                       8.f},
        ColliderChange{"CentreMoves",
                       [](World& w) {
                         PlateShape(w).set_center({0, 0, 3});
                       },
                       12.5f},
        ColliderChange{"SizeChanges",
                       [](World& w) {
                         PlateShape(w).set_size({2, 2, 5});
                       },
                       7.5f},
        ColliderChange{"BecomesATrigger", [](World& w) { PlateShape(w).set_trigger(true); }, -1.f},
        ColliderChange{"MovesToAMaskedLayer", [](World& w) { Find(w, "Stand/Plate").set_layer(8); }, -1.f},
        ColliderChange{"TakesANewParent",
                       [](World& w) { Find(w, "Stand/Plate").set_parent(&Find(w, "Other"), false); }, 29.5f},
        ColliderChange{"JoinsABody", [](World& w) { Find(w, "Stand").add<RigidBody>().is_kinematic = true; },
                       9.5f},
        ColliderChange{"MovesOnItsBody",
                       [](World& w) {
                         StandOnABody(w);
                         Find(w, "Stand/Plate").set_local_position({0, 0, 5});
                       },
                       14.5f},
        ColliderChange{"GrowsOnItsBody",
                       [](World& w) {
                         StandOnABody(w);
                         PlateShape(w).set_size({2, 2, 5});
                       },
                       7.5f},
        ColliderChange{"BecomesATriggerOnItsBody",
                       [](World& w) {
                         StandOnABody(w);
                         PlateShape(w).set_trigger(true);
                       },
                       -1.f},
        ColliderChange{"ItsBodyScales",
                       [](World& w) {
                         StandOnABody(w);
                         Find(w, "Stand").set_local_scale({1, 1, 4});
                       },
                       8.f},
        ColliderChange{"LeavesItsBodyThenMoves",
                       [](World& w) {
                         auto& rb = StandOnABody(w);
                         w.destroy(rb);
                         Find(w, "Stand").set_position({0, 0, 20});
                       },
                       19.5f},
        ColliderChange{"IsDisabled", [](World& w) { PlateShape(w).set_enabled(false); }, -1.f},
        ColliderChange{"ItsObjectTurnsInactive", [](World& w) { Find(w, "Stand").set_active(false); }, -1.f},
        ColliderChange{"ACollidingShapeIsAddedInFront",
                       [](World& w) { w.build([&] {
                                        Find(w, "Spot").add<Collider>().set_box({2, 2, 1});
                                      }); },
                       4.5f},
        ColliderChange{"ANewOneComesInFront",
                       [](World& w) {
                         w.build([&] {
                           Object& o = w.create("Front");
                           o.set_position({0, 0, 5});
                           o.add<Collider>().set_box({2, 2, 1});
                         });
                       },
                       4.5f},
        ColliderChange{"ItsBodyIsDisabled",
                       [](World& w) {
                         auto& rb = StandOnABody(w);
                         rb.set_enabled(false);
                         Find(w, "Stand/Plate").set_local_position({0, 0, 5});
                       },
                       14.5f},
        ColliderChange{"IsDestroyed", [](World& w) { w.destroy(PlateShape(w)); }, -1.f}),
    [](const ::testing::TestParamInfo<ColliderChange>& p) { return std::string(p.param.name); });

// Scenery under three roots, each with a near and a far plate across its own ray: a move
// below one root, a plate taken out below another and one added, a root moved, each seen
// at the next query and after a step, while the plates elsewhere stay where they were.
TEST_F(PhysicsScene, SceneryUnderSeveralRootsSeesEachChangeBelowOne) {
  std::vector<Object*> roots;
  world->build([&] {
    for (int i = 0; i < 3; ++i) {
      Object& root = world->create("Root" + std::to_string(i));
      root.set_position({5.f * static_cast<float>(i), 0, 0});
      for (const float z : {10.f, 20.f}) {
        Object& plate = world->create(z < 15 ? "Near" : "Far", &root);
        plate.set_local_position({0, 0, z});
        plate.add<Collider>().set_box({2, 2, 1});
      }
      roots.push_back(&root);
    }
  });
  auto distances = [&] {
    std::vector<float> d;
    for (int i = 0; i < 3; ++i) {
      RaycastHit hit;
      const bool met = physics().raycast({5.f * static_cast<float>(i), 0, 0}, {0, 0, 1}, hit);
      d.push_back(met ? std::round(hit.distance * 100) / 100 : -1.f);
    }
    return d;
  };
  auto expect = [&](const std::vector<float>& want, const char* after) {
    EXPECT_EQ(distances(), want) << after;
    steps(3);
    EXPECT_EQ(distances(), want) << after << ", and after steps";
  };
  expect({9.5f, 9.5f, 9.5f}, "at the start");
  roots[1]->find("Near")->set_local_position({0, 0, 15});
  expect({9.5f, 14.5f, 9.5f}, "a plate below the middle root moved");
  world->destroy(*roots[0]->find("Near")->get<Collider>());
  expect({19.5f, 14.5f, 9.5f}, "the first root's near plate taken out");
  roots[2]->find("Far")->set_local_position({0, 0, 5});
  expect({19.5f, 14.5f, 4.5f}, "the last root's far plate moved in front");
  world->build([&] {
    Object& post = world->create("Post", roots[1]);
    post.set_local_position({0, 0, 3});
    post.add<Collider>().set_box({2, 2, 1});
  });
  expect({19.5f, 2.5f, 4.5f}, "a plate added below the middle root");
  roots[0]->set_position({5, 0, 0});
  expect({-1.f, 2.5f, 4.5f}, "the first root moved onto the middle one's line");
  roots[2]->set_position({10, 0, 1});
  expect({-1.f, 2.5f, 5.5f}, "the last root moved along its line, its plates with it");
}

TEST_F(PhysicsScene, BodyLandsOnAStaticBoxMovedByHand) {
  Object* plinth = nullptr;
  world->build([&] { plinth = &box("Plinth", {0, 0, 0}, {4, 1, 4}, 1, false); });
  // Lets the plinth count as standing still before it is moved, which is when a stale place could
  // remain in use.
  steps(10);
  plinth->set_position({10, 0, 0});
  Object* crate = nullptr;
  world->build([&] { crate = &box("Crate", {10, 3, 0}, {1, 1, 1}, 5); });
  steps(150);
  // The plinth's top is at 0.5 and half the crate adds 0.5. Its old place ended at x = 2, so a
  // crate dropped at x = 10 would fall on past it.
  EXPECT_NEAR(crate->position().y, 1.f, 0.05f) << "resting on the plinth where it stands now";
}

// Contacts worked out after a step are kept into the next one while neither side
// changes; a change made by hand in between must be met at once.
TEST_F(PhysicsScene, ContactsKeptBetweenStepsFollowChangesMadeInBetween) {
  Object* plinth = nullptr;
  Object* crate = nullptr;
  world->build([&] {
    plinth = &box("Plinth", {0, 0, 0}, {6, 1, 6}, 1, false);
    crate = &box("Crate", {0, 1.0f, 0}, {1, 1, 1}, 5);
  });
  steps(60);
  ASSERT_NEAR(crate->position().y, 1.f, 0.05f);
  plinth->set_position({0, -0.5f, 0});
  steps(60);
  EXPECT_NEAR(crate->position().y, 0.5f, 0.05f) << "follows the plinth lowered under it";

  // Sliding over the plinth, it stops soon; once the plinth turns slippery it slides on.
  auto slide = [&](float friction) {
    crate->set_position({-2.5f, 0.5f, 0});
    crate->get<RigidBody>()->velocity = {3, 0, 0};
    steps(5);
    plinth->get<Collider>()->set_friction(friction);
    steps(60);
    return crate->position().x;
  };
  const float rough = slide(0.6f);
  const float slippery = slide(0.f);
  EXPECT_GT(slippery, rough + 0.4f) << "rough stops at " << rough << ", slippery reaches " << slippery;
}

TEST_F(PhysicsScene, OverlapSphereFindsEveryTouchingColliderOnce) {
  world->build([&] {
    ground();
    box("A", {2, 0.5f, 0}, {1, 1, 1}, 1, false);
    box("B", {0, 0.5f, 4.4f}, {1, 1, 1}, 1, false);  // surface 3.9 m from the centre
    box("C", {0, 0.5f, 6}, {1, 1, 1}, 1, false);     // out of reach
    box("D", {-3, 0.5f, 0}, {1, 1, 1}, 1, false);
    world->find_path("D")->set_layer(8);
    // Overlaps the sphere, but is reported only when the query asks for triggers.
    trigger_box("Zone", {0, 0, 0}, {1, 1, 1});
  });
  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->object().name());
    return out;
  };
  // The expected list is in the order the objects were made, and the comparison depends on that
  // order. B counts because its near face is 3.9 m away, although its centre is at 4.4; C's face
  // is at 5.5.
  EXPECT_EQ(names(physics().overlap_sphere({0, 0.5f, 0}, 4)),
            (std::vector<std::string>{"Ground", "A", "B", "D"}));
  EXPECT_EQ(names(physics().overlap_sphere({0, 0.5f, 0}, 4, ~layer_bit(8))),
            (std::vector<std::string>{"Ground", "A", "B"}));
  EXPECT_EQ(names(physics().overlap_sphere({0, 0.5f, 0}, 4, kAllLayers, QueryTriggers::collide)),
            (std::vector<std::string>{"Ground", "A", "B", "D", "Zone"}));
  // Reaching nothing gives an empty list.
  EXPECT_EQ(names(physics().overlap_sphere({0, 50, 0}, 4)), std::vector<std::string>{});
}

// A body at rest sleeps (the simulation leaves it lying, its velocity reads exactly
// zero) and wakes at whatever sets it moving. Each case wakes a crate asleep on a plinth.
struct Waking {
  const char* name;
  std::function<void(World&, Object& crate)> wake;
};

void PrintTo(const Waking& c, std::ostream* os) { *os << c.name; }

class SleepingCrate : public ::testing::TestWithParam<Waking> {};

TEST_P(SleepingCrate, WakesWhenSetMoving) {
  auto world = World::fresh_run();
  Object* crate = nullptr;
  world->build([&] {
    Object& plinth = world->create("Plinth");
    plinth.set_position({0, -0.5f, 0});
    plinth.add<Collider>().set_box({6, 1, 6});
    crate = &world->create("Crate");
    // Starts 10 cm above its resting height of 0.5, so it really lands and has to come to rest by
    // itself.
    crate->set_position({0, 0.6f, 0});
    crate->add<Collider>().set_box({1, 1, 1});
    crate->add<RigidBody>().mass = 10;
  });
  auto& rb = *crate->get<RigidBody>();
  for (int i = 0; i < 250; ++i) world->step(kStep);
  // An exact comparison, since a sleeper's velocity is set to zero and is not just small. The
  // assertion stops the test here, as waking means nothing for a crate still awake.
  ASSERT_EQ(rb.velocity, Vec3{}) << "asleep";
  const Vec3 resting = crate->position();
  for (int i = 0; i < 50; ++i) world->step(kStep);
  ASSERT_EQ(crate->position(), resting) << "left where it lies";

  GetParam().wake(*world, *crate);
  // Half a second for each cause to show as more than 5 cm of movement.
  for (int i = 0; i < 25; ++i) world->step(kStep);
  EXPECT_GT(distance(crate->position(), resting), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsScene, SleepingCrate,
    ::testing::Values(
        Waking{"Pushed",
               [](World&, Object& c) {
                 // An impulse of 50 on 10 kg is a change of 5 m/s.
                 c.get<RigidBody>()->add_force({0, 0, 50}, ForceMode::impulse);
               }},
        Waking{"GivenAVelocity",
               [](World&, Object& c) {
                 // Written straight to the field with no call on the body, so the simulation has
                 // to notice the new value by itself.
                 c.get<RigidBody>()->velocity = {2, 0, 0};
               }},
        Waking{"LiftedByHand",
               [](World&, Object& c) {
                 c.set_position(c.position() + Vec3{0, 2, 0});
               }},
        Waking{"CaughtInABlast",
               [](World&, Object& c) {
                 // The blast is 1 m to the side with a 5 m radius, so by the 1 - d/r falloff 4000
                 // of the 5000 arrive: 8 m/s for 10 kg over one step.
                 c.get<RigidBody>()->add_explosion_force(5000, c.position() + Vec3{-1, 0, 0}, 5, 0);
               }},
        Waking{"HitByABox",
               [](World& w, Object& c) {
                 w.build([&] {
                   Object& b = w.create("Thrown");
                   // There are 2 m of free space between the boxes. At 8 m/s the hit comes after
                   // 0.25 s, halfway through the time allowed.
                   b.set_position(c.position() + Vec3{-3, 0, 0});
                   b.add<Collider>().set_box({1, 1, 1});
                   auto& body = b.add<RigidBody>();
                   body.mass = 10;
                   body.use_gravity = false;
                   body.velocity = {8, 0, 0};
                 });
               }},
        Waking{"ItsPlinthGoes", [](World& w, Object&) { w.destroy(*w.find_path("Plinth")); }},
        Waking{"ItsPlinthSinks",
               [](World& w, Object&) {
                 // The support drops 2 m and nothing touches the crate itself; it has to wake
                 // because what it lies on has moved.
                 w.find_path("Plinth")->translate({0, -2, 0});
               }},
        Waking{"GravityTurns",
               [](World& w, Object&) {
                 // The downward pull stays and a sideways pull of 8 is added, so the crate is
                 // dragged along the plinth. No body or collider changes here, only the world's
                 // setting.
                 w.system<PhysicsSystem>().set_gravity({8, -9.81f, 0});
               }}),
    [](const ::testing::TestParamInfo<Waking>& p) { return std::string(p.param.name); });

// Scenery moving about far off leaves a sleeper lying; a trigger passing over it still
// sees it come and go.
TEST_F(PhysicsScene, SleeperStaysAsleepWhileSceneryMovesFarOffAndTriggersStillSeeIt) {
  Object *crate = nullptr, *wall = nullptr, *zone = nullptr;
  world->build([&] {
    box("Plinth", {0, -0.5f, 0}, {6, 1, 6}, 1, false);
    crate = &box("Crate", {0, 0.6f, 0}, {1, 1, 1}, 10);
    wall = &box("Wall", {30, 1, 0}, {1, 2, 1}, 1, false);
    zone = &trigger_box("Zone", {-10, 0.6f, 0}, {2, 2, 2});
    record(*zone, "zone");
  });
  steps(250);
  ASSERT_EQ(crate->get<RigidBody>()->velocity, Vec3{}) << "asleep";
  const Vec3 resting = crate->position();
  // Zone and crate overlap while their centres are within 1.5 m along x. At 0.2 m a step that
  // lasts about 15 steps, in the middle of the 100, and the zone ends 10 m beyond.
  for (int i = 0; i < 100; ++i) {
    wall->translate({0, 0, 0.1f});
    zone->translate({0.2f, 0, 0});  // over the crate from 1 s on, off it from 1.5 s on
    world->step(kStep);
  }
  EXPECT_EQ(crate->position(), resting);
  EXPECT_EQ(crate->get<RigidBody>()->velocity, Vec3{}) << "still asleep";
  // The pair of events comes although the crate stays asleep: seeing it must not depend on the
  // sleeper being simulated.
  EXPECT_EQ(take(), (std::vector<std::string>{"zone enter Crate", "zone exit Crate"}));
}

// --- Forces --------------------------------------------------------------------

// An enemy shell: a body whose only collider is a trigger volume. Flying through a sleeping
// crate it meets the crate, and leaves it asleep as it was.
TEST_F(PhysicsScene, ShellOfATriggerAloneFliesThroughASleeperWithoutWakingIt) {
  Object *crate = nullptr, *shell = nullptr;
  world->build([&] {
    box("Plinth", {0, -0.5f, 0}, {6, 1, 6}, 1, false);
    crate = &box("Crate", {0, 0.6f, 0}, {1, 1, 1}, 10);
    shell = &world->create("Shell");
    shell->set_position({-10, 0.6f, 0});
    shell->add<Collider>().set_sphere(0.2f).set_trigger();
    auto& body = shell->add<RigidBody>();
    body.use_gravity = false;
    record(*shell, "shell");
  });
  steps(250);
  ASSERT_EQ(crate->get<RigidBody>()->velocity, Vec3{}) << "asleep";
  const Vec3 resting = crate->position();
  shell->get<RigidBody>()->velocity = {10, 0, 0};
  steps(100);
  EXPECT_GT(shell->position().x, 5.f) << "flown past";
  EXPECT_EQ(crate->position(), resting);
  EXPECT_EQ(crate->get<RigidBody>()->velocity, Vec3{}) << "still asleep";
  EXPECT_EQ(take(), (std::vector<std::string>{"shell enter Crate", "shell exit Crate"}));
}

TEST_F(PhysicsScene, ForceModesAndMassIndependence) {
  // Each body starts at rest in free space; one step later its speed shows the mode.
  struct Case {
    ForceMode mode;
    float mass;
    float expect_speed;
  };
  // With a push of 10 and steps of 0.02 s, a force on 2 kg gives 0.1 m/s and an acceleration 0.2.
  // An impulse gives 5 and a velocity change 10 at once. The two 50 kg rows show the modes that
  // leave mass out.
  const std::vector<Case> cases = {
      {ForceMode::force, 2, 10 * 0.02f / 2},  {ForceMode::acceleration, 2, 10 * 0.02f},
      {ForceMode::impulse, 2, 10.f / 2},      {ForceMode::velocity_change, 2, 10.f},
      {ForceMode::velocity_change, 50, 10.f}, {ForceMode::acceleration, 50, 10 * 0.02f},
  };
  std::vector<RigidBody*> bodies;
  world->build([&] {
    for (size_t i = 0; i < cases.size(); ++i) {
      std::string name = "B";  // appended, not "B" + ...: g++ 12 warns falsely about that at -O3
      name += std::to_string(i);
      // 5 m apart, so the 1 m boxes cannot touch and disturb each other's speeds.
      Object& o = box(name, {static_cast<float>(i) * 5, 0, 0}, {1, 1, 1}, cases[i].mass);
      o.get<RigidBody>()->use_gravity = false;
      o.get<RigidBody>()->angular_drag = 0;
      bodies.push_back(o.get<RigidBody>());
    }
  });
  // The bodies are not turned, so local z is world z and the result can be read from velocity.z.
  // The pushes take effect in the step that follows.
  for (size_t i = 0; i < cases.size(); ++i) bodies[i]->add_force({0, 0, 10}, cases[i].mode, Space::local);
  steps(1);
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_NEAR(bodies[i]->velocity.z, cases[i].expect_speed, 1e-4f) << i;
}

TEST_F(PhysicsScene, TorqueAsAccelerationIgnoresMassAndTheSpeedCapHolds) {
  RigidBody* light = nullptr;
  RigidBody* heavy = nullptr;
  world->build([&] {
    // Mass and shape both differ widely, so the two would part at once if either entered into an
    // acceleration.
    light = box("Light", {0, 0, 0}, {1, 1, 1}, 1).get<RigidBody>();
    heavy = box("Heavy", {10, 0, 0}, {3, 1, 6}, 5000).get<RigidBody>();
  });
  for (RigidBody* b : {light, heavy}) {
    b->use_gravity = false;
    b->angular_drag = 0;
    b->max_angular_velocity = 1.5f;
  }
  // Torque lasts for one step and is given anew each time: 5 rad/s² over 5 steps of 0.02 s is 0.5
  // rad/s, still below the cap.
  for (int i = 0; i < 5; ++i) {
    light->add_torque({0, 5, 0}, ForceMode::acceleration);
    heavy->add_torque({0, 5, 0}, ForceMode::acceleration, Space::local);
    steps(1);
  }
  EXPECT_NEAR(light->angular_velocity.y, 0.5f, 1e-3f);
  EXPECT_NEAR(heavy->angular_velocity.y, 0.5f, 1e-3f);
  // Uncapped, another 50 steps would add 5 rad/s and bring it to 5.5; the limit of 1.5 must hold.
  for (int i = 0; i < 50; ++i) {
    heavy->add_torque({0, 5, 0}, ForceMode::acceleration);
    steps(1);
  }
  EXPECT_NEAR(heavy->angular_velocity.y, 1.5f, 1e-3f) << "capped";
}

TEST_F(PhysicsScene, ExplosionPushesNearBodiesMoreAndIgnoresFarOnes) {
  std::vector<RigidBody*> bodies;
  world->build([&] {
    ground();
    // The centres are 2, 4 and 7 m out. The last box's near face is at 6.5, beyond the 5 m radius
    // used for both the search and the blast.
    for (float x : {2.f, 4.f, 7.f}) bodies.push_back(box("B", {x, 0.5f, 0}, {1, 1, 1}, 10).get<RigidBody>());
  });
  steps(10);  // settle on the ground
  const Vec3 centre{0, 0.5f, 0};
  // The search also returns the ground, which has no body to push, hence the test for null.
  for (Collider* c : physics().overlap_sphere(centre, 5))
    if (RigidBody* rb = c->attached_rigid_body()) rb->add_explosion_force(30000, centre, 5, 0.3f);
  steps(1);
  // The 1 - d/r falloff leaves 0.6 of the force at 2 m and 0.2 at 4 m, so about 36 and 12 m/s for
  // 10 kg over one step.
  EXPECT_GT(bodies[0]->velocity.x, bodies[1]->velocity.x);
  EXPECT_GT(bodies[1]->velocity.x, 0.5f);
  EXPECT_GT(bodies[0]->velocity.y, 0.f) << "the upward modifier lifts";
  EXPECT_NEAR(bodies[2]->velocity.length(), 0.f, 1e-3f) << "out of range";
  // 1 - d/r falloff, as a force over one step.
  EXPECT_NEAR(Vec3(bodies[0]->velocity).length(), 30000 * (1 - 2.f / 5) * 0.02f / 10, 0.5f);
}

TEST_F(PhysicsScene, KinematicBodyIgnoresForcesAndMovesByHandCarryingItsCollider) {
  Object* lift = nullptr;
  world->build([&] {
    record(trigger_box("Zone", {0, 10, 0}, {2, 2, 2}), "zone");
    lift = &box("Lift", {0, 0, 0}, {1, 1, 1}, 10);
    lift->get<RigidBody>()->is_kinematic = true;
  });
  auto& rb = *lift->get<RigidBody>();
  // Given while the body is kinematic, so it must be dropped and not saved up: once dynamic again
  // the lift has to fall, not shoot upwards.
  rb.add_force({0, 1000, 0}, ForceMode::velocity_change);
  steps(50);
  EXPECT_EQ(lift->position(), (Vec3{0, 0, 0})) << "no gravity, no force";
  EXPECT_EQ(rb.velocity, Vec3{});
  // The zone's underside is at 9 and the lift is half a metre high from its centre, so they meet
  // from y = 8.5 on, at i = 9. The further move to 10 stays inside and adds nothing.
  for (int i = 1; i <= 10; ++i) {
    lift->set_position({0, static_cast<float>(i), 0});
    steps(1);
  }
  EXPECT_EQ(take(), (std::vector<std::string>{"zone enter Lift"}));
  // Dynamic again: it falls from where the hand left it.
  rb.is_kinematic = false;
  // A second of falling is about 4.9 m from y = 10, which takes the lift out below 8.5 and gives
  // the one exit.
  steps(50);
  EXPECT_LT(lift->position().y, 8.f);
  EXPECT_EQ(take(), (std::vector<std::string>{"zone exit Lift"}));
}

TEST_F(PhysicsScene, TeleportedBodyAndFastShellWithContinuousCollision) {
  Object* shell = nullptr;
  world->build([&] {
    Object& wall = box("Wall", {0, 0, 30}, {10, 10, 0.2f}, 1, false);
    record(wall, "wall");
    shell = &world->create("Shell");
    auto& rb = shell->add<RigidBody>();
    rb.use_gravity = false;
    // At 5 m a step the shell covers 25 times the wall's thickness at once, so checking the end
    // points of a step could miss the wall.
    rb.continuous_collision = true;
    rb.mass = 20;
    shell->add<Collider>().set_sphere(0.1f);
  });
  shell->get<RigidBody>()->add_force({0, 0, 250}, ForceMode::velocity_change);  // 5 m per step
  steps(20);
  EXPECT_EQ(take(), (std::vector<std::string>{"wall hit Shell"}));
  EXPECT_LT(shell->position().z, 30.f) << "stopped at the wall, not through it";
  shell->set_position({0, 0, -10});  // by hand: the body follows
  // Setting the position leaves the velocity as it was, so it is cleared here to let the next step
  // show the position alone.
  shell->get<RigidBody>()->velocity = {};
  steps(1);
  EXPECT_NEAR(shell->position().z, -10.f, 1e-4f);
}

TEST_F(PhysicsScene, ShellExplodesOnImpactPushingWhatIsNear) {
  // The shell's own logic: on its first contact it blasts everything near and goes.
  struct Shell : Behaviour<Shell> {
    // Counts in the test's own variable, since the shell is gone when the count is read.
    int* blasts = nullptr;
    void on_collision_enter(const Collision&) override {
      ++*blasts;
      const Vec3 at = object().position();
      for (Collider* c : world().system<PhysicsSystem>().overlap_sphere(at, 5))
        if (RigidBody* rb = c->attached_rigid_body()) {
          // Must come before the push, because a kinematic body ignores forces.
          rb->is_kinematic = false;
          rb->add_explosion_force(300000, at, 5, 0.3f);
        }
      // Comes last, after the position has been used and the blast dealt out. With the object gone
      // no second contact can call this again, so the count stays at one.
      world().destroy(object());
    }
  };
  int blasts = 0;
  Object* crate = nullptr;
  Object* shell = nullptr;
  world->build([&] {
    ground();
    crate = &box("Crate", {2, 0.5f, 20}, {1, 1, 1}, 100);
    crate->get<RigidBody>()->is_kinematic = true;
    shell = &world->create("Shell");
    shell->set_position({0, 1, 0});
    shell->add<Collider>().set_sphere(0.1f);
    auto& rb = shell->add<RigidBody>();
    rb.continuous_collision = true;
    shell->add<Shell>().blasts = &blasts;
  });
  // Tells afterwards whether the object still exists. The plain pointer would dangle once the
  // shell has destroyed itself.
  const Ref<Object> shell_ref(shell);
  // Down onto the ground just short of the crate, at 250 m/s.
  shell->get<RigidBody>()->add_force(Vec3{0, -1, 19}.normalized() * 250, ForceMode::velocity_change);
  // The slope of 1 in 19 brings the shell down near z = 17, within the 5 m blast of the crate at
  // 20. At 5 m a step that is the fourth step.
  steps(10);
  EXPECT_EQ(blasts, 1);
  EXPECT_FALSE(shell_ref) << "destroyed on impact";
  EXPECT_FALSE(crate->get<RigidBody>()->is_kinematic);
  EXPECT_GT(crate->get<RigidBody>()->velocity.length(), 1.f);
  EXPECT_GT(crate->position().z, 20.f) << "pushed away from the blast";
}

TEST_F(PhysicsScene, TurretOnAHingeTurnsUnderTorqueAndRidesOnItsHull) {
  Object* hull = nullptr;
  Object* turret = nullptr;
  world->build([&] {
    ground();
    hull = &box("Hull", {0, 1, 0}, {3, 1, 6}, 5000);
    // The turret is the hull's child for its pose but has a body of its own, so it is the hinge
    // that has to hold it to the hull in the simulation.
    turret = &world->create("Turret", hull);
    turret->set_local_position({0, 1, 0});
    turret->add<Collider>().set_box({2, 1, 2});
    auto& rb = turret->add<RigidBody>();
    rb.mass = 500;
    rb.max_angular_velocity = 1.5f;
    turret->add<HingeJoint>().connected_body = hull->get<RigidBody>();
  });
  steps(50);  // settle
  // The angle between the two is measured, so any turning of the hull itself drops out.
  // delta_angle also handles the jump at 360 degrees.
  const float start = delta_angle(hull->euler().y, turret->euler().y);
  for (int i = 0; i < 50; ++i) {
    turret->get<RigidBody>()->add_torque({0, 2, 0}, ForceMode::acceleration, Space::local);
    steps(1);
  }
  const float turned = delta_angle(hull->euler().y, turret->euler().y) - start;
  EXPECT_GT(turned, 40.f);
  // The cap of 1.5 rad/s over one second is about 86 degrees, plus one for tolerance.
  EXPECT_LT(turned, 1.5f * 1.0f * kRad2Deg + 1) << "no faster than the cap";
  EXPECT_NEAR(turret->local_position().y, 1.f, 0.05f) << "still seated on the hull";
  EXPECT_NEAR(turret->local_position().x, 0.f, 0.05f);
  EXPECT_NEAR(delta_angle(0, turret->euler().x), 0.f, 1.f) << "turns about its axis only";
  // The hull drives off; the turret goes with it.
  hull->get<RigidBody>()->add_force({0, 0, 5}, ForceMode::velocity_change);
  steps(20);
  // At 5 m/s the 0.4 s could give 2 m; a metre is enough to show the hull moved despite friction
  // with the ground.
  EXPECT_GT(hull->position().z, 1.f);
  EXPECT_NEAR(turret->local_position().y, 1.f, 0.05f);
}

// --- Wheels --------------------------------------------------------------------

struct Tank {
  // These pointers refer to objects the world owns, so a Tank must not be used after its world is
  // replaced.
  Object* hull = nullptr;
  RigidBody* body = nullptr;
  std::vector<WheelCollider*> left, right;
  // Sets each side's motor torque and one brake for both. The values stay on the wheels until the
  // next call, so a test need not repeat them at every step.
  void drive(float l, float r, float brake = 0) {
    for (auto* w : left) {
      w->motor_torque = l;
      w->brake_torque = brake;
    }
    for (auto* w : right) {
      w->motor_torque = r;
      w->brake_torque = brake;
    }
  }
  // Leaves out the vertical part, so movement on the suspension does not count as driving.
  float speed() const { return Vec3{body->velocity.x, 0, body->velocity.z}.length(); }
  float yaw() const { return hull->euler().y; }
};

// A 10 t hull on eight wheels a side.
Tank make_tank(World& w, Vec3 at) {
  Tank t;
  t.hull = &w.create("Tank");
  t.hull->set_position(at);
  t.body = &t.hull->add<RigidBody>();
  t.body->mass = 10000;
  // Half the hull is 0.6 m high, so this puts the weight at the level of its underside.
  t.body->center_of_mass = {0, -0.6f, 0};
  t.hull->add<Collider>().set_box({3, 1.2f, 6.5f});
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 8; ++i) {
      Object& o = w.create("Wheel", t.hull);
      // Along each side the wheels run from z = -2.8 to 2.8 in steps of 0.8, so index 0 is the
      // rearmost and 3 and 4 are next to the middle.
      o.set_local_position({side == 0 ? -1.4f : 1.4f, -0.5f, -2.8f + 0.8f * static_cast<float>(i)});
      auto& wheel = o.add<WheelCollider>();
      wheel.radius = 0.45f;
      wheel.suspension_distance = 0.35f;
      // A tenth of the hull's mass shared among 16 wheels, 62.5 kg each.
      wheel.mass = 10000.f / 10 / 16;
      (side == 0 ? t.left : t.right).push_back(&wheel);
    }
  return t;
}

struct WheeledTank : PhysicsScene {
  Tank tank;
  void SetUp() override {
    world->build([&] {
      ground(400);
      tank = make_tank(*world, {0, 1.5f, 0});
    });
    // Two seconds for the drop from 1.5 m to die out, so that tests measure from a tank already
    // standing.
    steps(100);  // settle on the suspension
  }
};

TEST_F(WheeledTank, RestsOnItsSuspension) {
  for (auto* w : tank.left) EXPECT_TRUE(w->is_grounded());
  EXPECT_LT(tank.speed(), 0.01f);
  EXPECT_NEAR(tank.hull->euler().x, 0, 0.5f);
  // The wheels hang 0.5 m below the hull's centre and have radius 0.45, so the height lies between
  // 0.95 with the suspension fully pressed in and 1.3 with it fully out.
  const float y = tank.hull->position().y;
  EXPECT_GT(y, 0.5f + 0.45f);  // wheels under the hull, not the hull on the ground
  EXPECT_LT(y, 0.5f + 0.45f + 0.35f + 0.01f);
}

TEST_F(WheeledTank, WheelsHangFromWhereTheyNowAreOnTheHull) {
  const float resting = tank.hull->position().y;
  // Raising every wheel by 0.2 within the hull should lower the hull by the same amount once it
  // has settled.
  for (auto* side : {&tank.left, &tank.right})
    for (auto* w : *side) w->object().set_local_position(w->object().local_position() + Vec3{0, 0.2f, 0});
  steps(100);
  EXPECT_NEAR(tank.hull->position().y, resting - 0.2f, 0.03f);
}

TEST_F(WheeledTank, SleepsAtRestAndDrivesOffWhenGivenTorque) {
  steps(250);
  ASSERT_EQ(tank.body->velocity, Vec3{}) << "asleep on its suspension";
  for (auto* w : tank.left) EXPECT_TRUE(w->is_grounded()) << "its wheels still report the ground";
  // This only writes torque fields on the wheels; no force is put on the body, so the sleeping
  // tank must wake on reading them.
  tank.drive(1000, 1000);
  steps(100);
  EXPECT_GT(tank.speed(), 2.f);
}

// A parked kinematic tank (as after a lost mission) casts the same rays at every step:
// what comes under its wheels, moves there or goes away is met all the same.
TEST_F(PhysicsScene, ParkedKinematicTankWheelsMeetWhatComesAndGoesBelow) {
  Tank tank;
  Object *step = nullptr, *cart = nullptr;
  world->build([&] {
    ground(400);
    tank = make_tank(*world, {0, 1.5f, 0});  // its rays end 0.2 above the ground
    tank.body->is_kinematic = true;
    step = &box("Step", {-1.4f, 0.25f, 50}, {1, 0.5f, 8}, 1, false);
    cart = &box("Cart", {1.4f, 0.3f, -50}, {1, 0.6f, 1}, 1, true);
    cart->get<RigidBody>()->is_kinematic = true;
  });
  const auto hits = [&](const std::vector<WheelCollider*>& side) {
    std::string met;
    for (const WheelCollider* w : side) {
      WheelHit hit;
      met += !w->ground_hit(hit) ? '-' : hit.collider ? hit.collider->object().name()[0] : '?';
    }
    return met;
  };
  steps(10);
  EXPECT_EQ(hits(tank.left), "--------");
  step->set_position({-1.4f, 0.25f, 0});  // under the left track
  steps(2);
  EXPECT_EQ(hits(tank.left), "SSSSSSSS");
  EXPECT_EQ(hits(tank.right), "--------");
  step->set_position({-1.4f, 0.25f, 3.2f});  // partly out from under it
  steps(2);
  EXPECT_EQ(hits(tank.left), "---SSSSS");
  cart->set_position({1.4f, 0.3f, -2.8f});  // a body rolled under the first right wheel
  steps(2);
  EXPECT_EQ(hits(tank.right), "C-------");
  world->destroy(*step);
  steps(2);
  EXPECT_EQ(hits(tank.left), "--------");
  EXPECT_EQ(hits(tank.right), "C-------");
}

// The hull hangs well above the ground it rests on: the ground sinking below the wheels
// still wakes it.
TEST(WheeledTankAsleep, DropsWhenTheGroundUnderItsWheelsSinks) {
  auto world = World::fresh_run();
  Tank tank;
  Object* ground = nullptr;
  world->build([&] {
    ground = &world->create("Ground");
    // A box 10 m thick centred at -5 has its top at 0, level with the terrain the other tank tests
    // use.
    ground->set_position({0, -5, 0});
    ground->add<Collider>().set_box({40, 10, 40});
    tank = make_tank(*world, {0, 1.5f, 0});
  });
  for (int i = 0; i < 350; ++i) world->step(kStep);
  ASSERT_EQ(tank.body->velocity, Vec3{}) << "asleep on its suspension";
  const float resting = tank.hull->position().y;
  // Only the wheels reach the ground, so there is no contact of the hull's own that could give the
  // change away. The tank should come to rest again exactly this metre lower.
  ground->translate({0, -1, 0});
  for (int i = 0; i < 100; ++i) world->step(kStep);
  EXPECT_NEAR(tank.hull->position().y, resting - 1, 0.05f);
}

TEST_F(PhysicsScene, SleeperHeldByAJointFallsWhenTheJointGoes) {
  Object* lamp = nullptr;
  world->build([&] {
    lamp = &box("Lamp", {0, 5, 0}, {1, 1, 1}, 10);
    // With no connected_body the joint holds the lamp to the world, so it can fall asleep in
    // mid-air.
    lamp->add<HingeJoint>();  // held to the world at its centre
  });
  steps(250);
  ASSERT_EQ(lamp->get<RigidBody>()->velocity, Vec3{}) << "asleep on its joint";
  // Takes away the only support. Half a second of falling is about 1.2 m, well past the 0.5 m
  // asked for.
  world->destroy(*lamp->get<HingeJoint>());
  steps(25);
  EXPECT_LT(lamp->position().y, 4.5f);
}

// On the box ground a mission is laid on, the suspension rays meet its top exactly: the
// load of a wheel stays steady from step to step, at rest and driving.
TEST(WheeledTankOnABox, WheelLoadsStaySteady) {
  auto world = World::fresh_run();
  Tank tank;
  world->build([&] {
    Object& ground = world->create("Ground");
    ground.set_position({0, -5, 0});
    ground.add<Collider>().set_box({800, 10, 800});
    tank = make_tank(*world, {0, 1.5f, 0});
  });
  for (int i = 0; i < 100; ++i) world->step(kStep);
  tank.drive(1000, 1000);
  // lo starts above and hi below any real load, so the first sample sets both.
  float lo = 1e9f, hi = 0, sum = 0;
  int n = 0;
  for (int i = 0; i < 150; ++i) {
    world->step(kStep);
    // The first second, with the tank pulling away, is left out; the remaining 100 steps make the
    // average.
    if (i < 50) continue;  // under way
    WheelHit hit;
    ASSERT_TRUE(tank.left[4]->ground_hit(hit));
    lo = std::min(lo, hit.force);
    hi = std::max(hi, hit.force);
    sum += hit.force;
    ++n;
  }
  const float mean = sum / static_cast<float>(n);
  EXPECT_GT(tank.speed(), 5.f);
  // Both bounds are relative to the mean, so the check is about steadiness and does not depend on
  // the exact load.
  EXPECT_GT(lo, 0.7f * mean) << "no step with the wheel all but unloaded";
  EXPECT_LT(hi, 1.3f * mean);
}

TEST_F(WheeledTank, AcceleratesUnderMotorTorqueAndStopsUnderBrake) {
  tank.drive(1000, 1000);
  steps(150);
  const float moving = tank.speed();
  EXPECT_GT(moving, 5.f);
  EXPECT_GT(tank.hull->position().z, 5.f) << "forward is +z";
  EXPECT_NEAR(tank.hull->position().x, 0.f, 0.2f) << "straight";
  EXPECT_GT(tank.left[3]->rpm(), 50.f);
  // Rolling without slip ties the wheel to the ground speed: turns a minute are v / r x 60 / 2 pi.
  // At 10 m/s and radius 0.45 that is about 212.
  EXPECT_NEAR(tank.left[3]->rpm(), moving / 0.45f * 60 / (2 * kPi), 5.f);
  const float angle = tank.left[3]->rotation_angle();
  steps(1);
  EXPECT_NE(tank.left[3]->rotation_angle(), angle) << "the wheel turns";

  // The motor torque is cleared together with braking; otherwise the wheels would go on pulling
  // against the brake.
  tank.drive(0, 0, 5000);
  steps(100);
  EXPECT_LT(tank.speed(), 0.05f);
  EXPECT_NEAR(tank.left[3]->rpm(), 0.f, 1.f);
  // Taken once the tank is stopped, to show that the brake holds it for another second without
  // creeping.
  const Vec3 stopped = tank.hull->position();
  steps(50);
  EXPECT_LT(distance(stopped, tank.hull->position()), 0.02f) << "held by the brake";
}

TEST_F(WheeledTank, TurnsOnTheSpotWithOppositeTrackTorques) {
  const float start_yaw = tank.yaw();
  // The left side drives forwards and the right side backwards, so the pushes along the hull
  // cancel and a turn about its middle remains.
  tank.drive(3000, -3000);
  steps(100);
  // delta_angle gives a signed turn, so the check also fixes the direction and works across 360
  // degrees.
  const float turned = delta_angle(start_yaw, tank.yaw());
  EXPECT_GT(turned, 30.f) << "positive left torque turns right";
  EXPECT_LT(Vec3(tank.hull->position().x, 0, tank.hull->position().z).length(), 1.f) << "on the spot";
  tank.drive(0, 0, 5000);
  steps(100);
  EXPECT_LT(std::fabs(tank.body->angular_velocity.y), 0.02f);
}

TEST_F(WheeledTank, WheelsLeaveTheGroundWhenLifted) {
  // At y = 10 the wheels hang at 9.5 and reach at most 0.8 m further down, so one step is enough
  // for them to report no ground.
  tank.hull->set_position({0, 10, 0});
  steps(1);
  for (auto* w : tank.right) EXPECT_FALSE(w->is_grounded());
  WheelHit hit;
  EXPECT_FALSE(tank.right[0]->ground_hit(hit));
  // With no ground to hold them, the wheels must take up the torque themselves, so their spin
  // cannot simply be derived from the tank's speed.
  tank.drive(500, 500);
  steps(5);
  EXPECT_GT(tank.right[0]->rpm(), 0.f) << "spins up in the air";
}

TEST(WheeledTankSlope, ClimbsAGentleSlope) {
  auto world = World::fresh_run();
  Tank tank;
  world->build([&] {
    // Flat for 20 m, then rising 1 in 6 (about 9.5 degrees).
    auto hf = HeightField::flat(51, 101, {2, 1, 2});
    // Row z lies at world z = 2 x row - 50. The slope starts after row 35, at world 20; row 50, at
    // world 50, gets (100 - 70) / 6 = 5 m.
    for (int z = 0; z < hf->rows; ++z)
      for (int x = 0; x < hf->columns; ++x)
        hf->heights[static_cast<size_t>(z * hf->columns + x)] =
            std::max(0.f, (static_cast<float>(z) * 2 - 70) / 6);
    Object& g = world->create("Hill");
    g.set_position({-50, 0, -50});
    g.add<Collider>().set_height_field(hf);
    tank = make_tank(*world, {0, 1.5f, 0});
  });
  for (int i = 0; i < 100; ++i) world->step(kStep);
  // Full torque below 5 m/s, as a drive controller with a speed limit would give.
  for (int i = 0; i < 800; ++i) {
    // Cutting the torque at 5 m/s keeps the climb slow, so the tank cannot get up the hill on
    // speed gathered on the flat.
    const float t = tank.speed() < 5 ? 1000.f : 0.f;
    tank.drive(t, t);
    world->step(kStep);
  }
  EXPECT_GT(tank.hull->position().z, 40.f);
  EXPECT_GT(tank.hull->position().y, 5.f) << "well up the slope";
  WheelHit hit;
  ASSERT_TRUE(tank.left[4]->ground_hit(hit));
  // The hit names the collider under the wheel, which must be the hill and not the tank's own
  // hull.
  EXPECT_EQ(hit.collider->object().name(), "Hill");
  EXPECT_GT(hit.force, 1000.f);
}

// --- Repeatability ------------------------------------------------------------

// Everything that moves, as raw bits.
std::vector<uint32_t> run_scene() {
  auto world = World::fresh_run();
  Tank tank;
  std::vector<Object*> movers;
  world->build([&] {
    Object& g = world->create("Ground");
    g.set_position({-100, 0, -100});
    g.add<Collider>().set_height_field(HeightField::flat(101, 101, {2, 1, 2}));
    tank = make_tank(*world, {0, 1.5f, 0});
    for (int i = 0; i < 12; ++i) {
      Object& o = world->create("Crate");
      o.set_position({static_cast<float>(i % 4) * 1.1f - 2, 3 + static_cast<float>(i) * 1.2f, 12});
      // Different tilts for each crate make them tumble and knock together, which is where a
      // change in the order of contacts would soon spread.
      o.set_euler({static_cast<float>(i) * 7, static_cast<float>(i) * 13, 0});
      o.add<Collider>().set_box({1, 1, 1});
      o.add<RigidBody>().mass = 40;
      movers.push_back(&o);
    }
  });
  movers.push_back(tank.hull);
  for (int i = 0; i < 1000; ++i) {
    // Time comes from the step index and not from a clock, so both runs get exactly the same
    // torques.
    const float t = static_cast<float>(i) * 0.02f;
    // The two sides follow different waves, so the tank swerves and sometimes turns against
    // itself. The last 99 steps add the brake, which brings that into the comparison too.
    tank.drive(1500 + 1500 * std::sin(t), 1500 - 1500 * std::sin(t * 0.7f), i > 900 ? 4000.f : 0.f);
    world->step(kStep);
  }
  std::vector<uint32_t> bits;
  auto put = [&](float f) {
    uint32_t u;
    // Copying the bits makes the comparison exact: as floats, 0 and -0 would count as equal, and a
    // NaN would differ from itself.
    std::memcpy(&u, &f, sizeof u);
    bits.push_back(u);
  };
  for (Object* o : movers) {
    const Vec3 p = o->position();
    const Quat q = o->rotation();
    const Vec3 v = o->get<RigidBody>()->velocity;
    // Ten numbers for each body, twelve crates and the hull, and then the turn of the eight left
    // wheels: 138 values in all.
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z}) put(f);
  }
  for (auto* w : tank.left) put(w->rotation_angle());
  return bits;
}

TEST(PhysicsRepeatability, TwoRunsOfAThousandStepsEndBitIdentical) {
  // Both runs share one process, so state kept outside the World by the first would show up as a
  // difference in the second.
  const auto first = run_scene();
  const auto second = run_scene();
  EXPECT_EQ(first, second);
}

}  // namespace
