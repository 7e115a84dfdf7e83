// Enemy movement in small fixture scenes: chasers switching between the player's tank and
// their guard posts, treads and wheels following the agent, and waypoint vehicles driving
// their routes and halting their column while the player's tank touches it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "enemies/EnemyShooting.h"
#include "enemies/WayPoints.h"
#include "enemies/movingTankChain.h"
#include "enemies/movingWheels.h"
#include "enemies/navmeshagent.h"
#include "platform/animation.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/world.h"
#include "tank/HVY_TankController.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::Vec3;

// Frame counts below read as time at this step: Frames(60) is one second, Frames(30) half a
// second.
constexpr double kFrame = 1.0 / 60.0;

// Builds small worlds by hand and runs them in fixed steps, so distances and times can be worked
// out from the speeds set here. Field lays the ground and its navigation mesh, Chaser and
// PlayerTank place the two sides, and a test then sets the static territory flag or moves the
// tank, steps, and reads destinations and positions. The helpers hand out plain references, which
// are good only while world_ keeps that world.
class MovementTest : public ::testing::Test {
 protected:
  void SetUp() override { world_ = engine::World::fresh_run(); }
  engine::World& world() { return *world_; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->step(kFrame);
  }

  // A flat 200 m field with its navigation mesh.
  void Field() {
    world().build([&] {
      Object& ground = world().create("Ground");
      // The box is 2 high and centred at -1, so its top lies at height 0, where the tests place
      // their tanks and posts.
      ground.set_position({0.f, -1.f, 0.f});
      ground.add<engine::Collider>().set_box({200.f, 2.f, 200.f});
    });
    // Built after the block above has closed, since the mesh needs the ground's collider to exist.
    ASSERT_TRUE(world().system<engine::NavigationSystem>().build());
  }

  navmeshagent& Chaser(Vec3 at) {
    navmeshagent* chase = nullptr;
    world().build([&] {
      Object& enemy = world().create("EnemyTank");
      enemy.set_position(at);
      auto& agent = enemy.add<engine::NavMeshAgent>();
      agent.speed = 8.f;
      agent.acceleration = 30.f;
      // The chaser halts about 6 short of its goal, so tests on arrival have to allow for that
      // distance.
      agent.stopping_distance = 6.f;
      chase = &enemy.add<navmeshagent>();
    });
    return *chase;
  }

  Object& PlayerTank(Vec3 at) {
    Object* tank = nullptr;
    world().build([&] {
      tank = &world().create("PlayerTank");
      tank->set_position(at);
      tank->add<HVY_TankController>();
    });
    return *tank;
  }

  std::unique_ptr<engine::World> world_;
};

// Checks the destination given to the agent, not the drive itself, so one frame per step is
// enough.
TEST_F(MovementTest, AChaserDrivesToThePlayerWhileTheFlagIsUpAndHomeOtherwise) {
  Field();
  const Vec3 post{-40.f, 0.f, 0.f};
  navmeshagent& chase = Chaser(post);
  Object& tank = PlayerTank({40.f, 0.f, 10.f});
  Frames(1);
  ASSERT_TRUE(chase.empty);
  EXPECT_EQ(chase.empty->name(), "Tank Guarding Position");
  EXPECT_EQ(chase.agent.get(), chase.object().get<engine::NavMeshAgent>());
  EXPECT_NEAR(engine::distance(chase.empty->position(), post), 0.f, 1e-4f);

  struct Step {
    bool flag;
    bool tank_there;
    bool to_tank;  // else to the guard post
  };
  // The flag switches the destination on the next frame, every time; with the player's
  // tank gone a raised flag sends the chaser home.
  const Step steps[] = {{true, true, true}, {false, true, false}, {true, true, true}, {true, false, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string("flag ") + (s.flag ? "up" : "down") + (s.tank_there ? "" : ", tank gone"));
    EnemyShooting::enemyTeritory = s.flag;
    if (!s.tank_there) world().destroy(tank);
    Frames(1);
    // After the tank is destroyed to_tank is false, so its reference is not read here.
    const Vec3 want = s.to_tank ? tank.position() : chase.empty->position();
    EXPECT_NEAR(engine::distance(chase.agent->destination(), want), 0.f, 1e-4f);
    if (s.to_tank) {
      // It follows the tank as it moves.
      tank.set_position(tank.position() + Vec3{0.f, 0.f, 5.f});
      Frames(1);
      EXPECT_NEAR(engine::distance(chase.agent->destination(), tank.position()), 0.f, 1e-4f);
    }
  }
}

// The way out is 70 long; less the 6 of stopping distance it takes about 8 s at speed 8, plus the
// time to pick up speed. Twelve seconds leave room each way.
TEST_F(MovementTest, AChaserReachesThePlayerAndComesBackToItsPost) {
  Field();
  const Vec3 post{-40.f, 0.f, 0.f};
  navmeshagent& chase = Chaser(post);
  Object& tank = PlayerTank({30.f, 0.f, 0.f});
  EnemyShooting::enemyTeritory = true;
  Frames(60 * 12);
  // The limit is the stopping distance of 6 with 2 to spare; the way home below allows 1.
  EXPECT_LT(engine::distance(chase.object().position(), tank.position()), 8.f);
  EnemyShooting::enemyTeritory = false;
  Frames(60 * 12);
  EXPECT_LT(engine::distance(chase.object().position(), post), 7.f);
}

TEST_F(MovementTest, TreadsAndWheelsRunOnlyWhileTheAgentMoves) {
  Field();
  movingTankChain* tread = nullptr;
  engine::Renderer* tread_look = nullptr;
  engine::Renderer* other_tread = nullptr;
  engine::Animation* wheel = nullptr;
  engine::NavMeshAgent* agent = nullptr;
  world().build([&] {
    auto shared = engine::make_material("EnemyTread");
    Object& enemy = world().create("EnemyTank");
    agent = &enemy.add<engine::NavMeshAgent>();
    agent->speed = 5.f;
    Object& left = world().create("TrackLeft", &enemy);
    tread_look = &left.add<engine::Renderer>();
    tread_look->set_material(shared);
    tread = &left.add<movingTankChain>();
    // The tread is handed its agent here, whereas the wheel's component gets none from the test.
    tread->agent = *agent;
    Object& w = world().create("Wheel", &enemy);
    w.add<engine::Animation>().add_clip("spin", 1.0, true);
    wheel = w.get<engine::Animation>();
    w.add<movingWheels>();
    // A tank that stands still shares the material and keeps its tread where it is.
    other_tread = &world().create("ParkedTread").add<engine::Renderer>();
    other_tread->set_material(shared);
  });
  // The agent has no destination yet, so this checks the resting state before anything has moved.
  Frames(2);
  EXPECT_FALSE(movingWheels::f.get());
  EXPECT_FALSE(wheel->enabled());

  agent->set_destination({30.f, 0.f, 0.f});
  Frames(30);
  ASSERT_GT(agent->velocity().length(), 0.f);
  EXPECT_TRUE(movingWheels::f.get());
  EXPECT_TRUE(wheel->enabled());
  // The offset follows the world clock and not the distance driven: after 32 frames from a clock
  // at 0 it is about 0.533, whatever the agent's speed.
  EXPECT_NEAR(tread_look->material()->main_texture_offset.y, static_cast<float>(world().time()), 1e-4f);
  // Both renderers were given the same material, so a tread that wrote to the shared one would
  // scroll the parked tank as well.
  EXPECT_EQ(other_tread->material()->main_texture_offset.y, 0.f);

  agent->is_stopped = true;
  agent->set_enabled(false);  // stops dead
  // Lets the stop take effect before the offset is noted; from then on it must not change although
  // the clock runs on.
  Frames(1);
  const float stopped_at = tread_look->material()->main_texture_offset.y;
  Frames(30);
  EXPECT_FALSE(movingWheels::f.get());
  EXPECT_FALSE(wheel->enabled());
  EXPECT_EQ(tread_look->material()->main_texture_offset.y, stopped_at) << "the tread stops where it is";
}

// Adds a straight route and a column of trucks to the base fixture. The trucks need no Field, as
// WayPoints drives them along the points and not over a navigation mesh.
class ConvoyRouteTest : public MovementTest {
 protected:
  struct Vehicle {
    WayPoints* driver = nullptr;
    Object* wheel = nullptr;
  };

  // Waypoints every 10 m along x; each vehicle starts behind the first one.
  std::vector<Ref<Object>> Route(int count) {
    std::vector<Ref<Object>> route;
    world().build([&] {
      Object& parent = world().create("Route");
      for (int i = 0; i < count; ++i) {
        Object& p = world().create("Waypoint" + std::to_string(i), &parent);
        // Waypoint 3 lies at x = 30, for instance, so an index tells directly how far along the
        // route a vehicle is heading.
        p.set_position({static_cast<float>(i) * 10.f, 0.f, 0.f});
        route.emplace_back(p);
      }
    });
    return route;
  }

  std::vector<Vehicle> Column(const std::vector<Ref<Object>>& route, int vehicles) {
    std::vector<Vehicle> out(static_cast<size_t>(vehicles));
    world().build([&] {
      std::vector<Ref<Object>> column;
      for (int v = 0; v < vehicles; ++v) {
        Object& o = world().create("Truck" + std::to_string(v));
        o.set_tag("convey");
        // The lead starts at x = -6 and the next truck at -14, both short of waypoint 0 at x = 0.
        o.set_position({-6.f - 8.f * static_cast<float>(v), 0.f, 0.f});
        o.add<engine::RigidBody>().is_kinematic = true;
        // A trigger reports an overlap without pushing, so the halt in the touching test comes
        // from the driver and not from a collision.
        o.add<engine::Collider>().set_box({3.f, 3.f, 6.f}).set_trigger();
        Object& wheel = world().create("Wheel", &o);
        wheel.add<engine::Animation>().add_clip("spin", 1.0, true);
        auto& d = o.add<WayPoints>();
        d.waypoints = route;
        d.speed = 20.f;
        // At speed 20 a frame covers about 0.33, less than this radius, so a truck cannot jump
        // over a waypoint between two frames.
        d.minDist = 1.f;
        d.tyres.emplace_back(wheel);
        column.emplace_back(o);
        out[static_cast<size_t>(v)] = {&d, &wheel};
      }
      // Needs a second pass: the first truck's list must name the ones created after it, so that a
      // touch on one can halt them all.
      for (Vehicle& v : out) v.driver->Convey = column;
    });
    return out;
  }
};

// Waypoint 15 is the restart point. With 20 waypoints the truck goes from 19 back to 15; with 16
// the last one is 15 itself, and with 6 there is no such index, so both of those park.
TEST_F(ConvoyRouteTest, AfterTheLastWaypointTheVehicleGoesBackToWaypointFifteen) {
  struct Case {
    int route;
    std::vector<int> then;  // the waypoints driven to after the last, in order; none: parked
  };
  const Case cases[] = {
      {16, {}},                            // parks at its end
      {20, {15, 16, 17, 18, 19, 15, 16}},  // loops 15 to 19
      {6, {}},                             // a short route parks at its end too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.route) + " waypoints");
    world_ = engine::World::fresh_run();
    const auto route = Route(c.route);
    WayPoints& truck = *Column(route, 1)[0].driver;
    // Starts with the first target, since the loop below records only changes and would miss
    // waypoint 0.
    std::vector<int> visited{truck.num};
    // 30 s at speed 20 cover 600. The 20-point route takes 196 to reach x = 190, and a round from
    // 15 to 19 and back takes 80, which leaves time for about five rounds.
    for (int f = 0; f < 60 * 30; ++f) {  // 30 s: the route and several loops
      Frames(1);
      ASSERT_GE(truck.num, 0);
      ASSERT_LT(truck.num, c.route) << "never past the end of the route";
      if (truck.num != visited.back()) visited.push_back(truck.num);
    }
    std::vector<int> expected;
    for (int i = 0; i < c.route; ++i) expected.push_back(i);
    expected.insert(expected.end(), c.then.begin(), c.then.end());
    if (c.then.empty()) {
      // A parked truck must match the whole list, so one further change of target would fail.
      EXPECT_EQ(visited, expected);
      EXPECT_LE(engine::distance(truck.object().position(), route.back()->position()), truck.minDist);
    } else {
      ASSERT_GE(visited.size(), expected.size());
      // A looping truck goes on collecting waypoints, so its list is cut to the 27 expected
      // entries before the comparison.
      visited.resize(expected.size());
      EXPECT_EQ(visited, expected);
    }
  }
}

// Touching one truck has to halt the whole column and keep its progress: position and target
// waypoint stay as they were, and driving resumes from there.
TEST_F(ConvoyRouteTest, TheColumnWaitsWhileThePlayersTankTouchesTheLead) {
  const auto route = Route(20);
  const auto column = Column(route, 2);
  Frames(30);
  Object* tank = nullptr;
  world().build([&] {
    tank = &world().create("PlayerTank");
    tank->set_tag("Player");
    tank->add<engine::RigidBody>().is_kinematic = true;
    tank->add<engine::Collider>().set_box({3.f, 2.f, 6.f});
    // Placed 50 to the side of the route, so the tank exists but touches nothing while the column
    // is checked as driving.
    tank->set_position({0.f, 0.f, 50.f});
  });
  Frames(2);

  // Reads the positions afresh at every call, so held stays a snapshot to compare later calls
  // with.
  auto positions = [&] {
    std::vector<Vec3> at;
    for (const Vehicle& v : column) at.push_back(v.driver->object().position());
    return at;
  };
  auto expect_driving = [&](bool driving) {
    for (const Vehicle& v : column) {
      EXPECT_EQ(v.driver->go, driving) << v.driver->object().name();
      EXPECT_EQ(v.wheel->get<engine::Animation>()->enabled(), driving) << v.driver->object().name();
    }
  };
  expect_driving(true);

  // Another body touching changes nothing.
  Object* other = nullptr;
  world().build([&] {
    other = &world().create("Rock");
    other->add<engine::RigidBody>().is_kinematic = true;
    other->add<engine::Collider>().set_box({2.f, 2.f, 2.f});
    // The rock overlaps the lead as the tank will later, but has no Player tag; that tag is what
    // should matter.
    other->set_position(column[0].driver->object().position());
  });
  Frames(2);
  expect_driving(true);

  world().destroy(*other);

  // The tank rolls against the lead truck and stays there.
  tank->set_position(column[0].driver->object().position() + Vec3{0.f, 0.f, 2.f});
  Frames(2);
  // Both trucks must stand, although the tank was moved against the lead alone.
  expect_driving(false);
  const auto held = positions();
  const int heading_for = column[0].driver->num;
  Frames(60);
  for (size_t i = 0; i < held.size(); ++i)
    EXPECT_NEAR(engine::distance(positions()[i], held[i]), 0.f, 1e-4f) << "vehicle " << i;

  // Apart again: everyone drives on towards the waypoint they had.
  tank->set_position({0.f, 0.f, 50.f});
  Frames(2);
  expect_driving(true);
  EXPECT_EQ(column[0].driver->num, heading_for);
  // Half a second at speed 20 adds about 10 in x. The trucks are still far from the end of the
  // route, so x can only grow and comparing it is enough.
  Frames(30);
  for (size_t i = 0; i < held.size(); ++i)
    EXPECT_GT(positions()[i].x, held[i].x) << "vehicle " << i << " drives on";
}

}  // namespace
