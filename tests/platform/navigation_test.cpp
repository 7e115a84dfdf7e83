// Navigation in small fixture scenes: a field with a wall, agents driving around it,
// stopping, being switched off, and keeping clear of each other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/world.h"

using namespace engine;

namespace {

// Drives navigation agents through a small simulated world and checks where they end up. A scene
// of flat ground and one wall is loaded, agents are added inside a world build call, and in most
// cases the mesh is then built explicitly so that it takes in the objects just made. Tests set
// destinations and step the world at a fixed 30 frames a second, reading positions and velocities
// between steps. The crowd comparison runs one script in two separate worlds and compares the
// recorded positions bit for bit.
constexpr double kFrame = 1.0 / 30.0;

// A 60 m field with a 20 m wall across its middle (x -10 .. 10 at z = 0).
void build_field(World& w) {
  Object& g = w.create("Field");
  g.set_position({-30, 0, -30});
  // Samples stand 2 m apart, so 31 of them span 30 gaps, or 60 m. The object sits at the field's
  // low corner, which puts the ground from -30 to 30 on both axes.
  g.add<Collider>().set_height_field(HeightField::flat(31, 31, {2, 1, 2}));
  Object& wall = w.create("Wall");
  // The box is centred on its object: at height 1.5 a 3 m wall stands exactly on the ground, and
  // its 1 m depth covers z -0.5 to 0.5.
  wall.set_position({0, 1.5f, 0});
  wall.add<Collider>().set_box({20, 3, 1});
  wall.set_tag("OB");
}

struct Field : ::testing::Test {
  std::unique_ptr<World> world = World::fresh_run();
  // Only registers the scene. A test that needs ground must load it, and one that leaves it
  // unloaded runs in a world without any.
  void SetUp() override {
    world->register_scene("Field", 0, [](World& w) { build_field(w); });
  }
  // Call this inside a world build call, as the tests do. The fixed acceleration, turn rate and
  // radius are what the time limits and clearances below are worked out from.
  NavMeshAgent& agent(Vec3 at, float speed = 6) {
    Object& o = world->create("Agent");
    o.set_position(at);
    auto& a = o.add<NavMeshAgent>();
    a.speed = speed;
    a.acceleration = 20;
    a.angular_speed = 360;
    a.radius = 1;
    return a;
  }
  // The callback runs before each step, so it sees the result of the previous one; the state after
  // the last step is left for the caller to check.
  void frames(int n, const std::function<void()>& each = nullptr) {
    for (int i = 0; i < n; ++i) {
      if (each) each();
      world->step(kFrame);
    }
  }
  NavigationSystem& nav() { return world->system<NavigationSystem>(); }
};

TEST_F(Field, MeshIsBuiltWhenTheSceneStartsAndPathsGoAroundTheWall) {
  // Registers the same scene name again, now with the navigation system requested while the scene
  // is built. No explicit build call follows, so the mesh must come from the scene's start.
  world->register_scene("Field", 0, [](World& w) {
    build_field(w);
    w.system<NavigationSystem>();
  });
  world->load_scene_now("Field");
  ASSERT_TRUE(nav().has_mesh());
  std::vector<Vec3> corners;
  ASSERT_TRUE(nav().find_path({0, 0, -15}, {0, 0, 15}, corners));
  ASSERT_GE(corners.size(), 3u) << "a straight line would cross the wall";
  // Corners must clear the wall by half a metre: 10 + 0.5 along its length and 0.5 + 0.5 across
  // it.
  for (const Vec3& c : corners)
    EXPECT_FALSE(std::fabs(c.x) < 10.5f && std::fabs(c.z) < 1.f) << c.x << " " << c.z;
  EXPECT_NEAR(corners.back().z, 15.f, 0.3f);
  Vec3 on;
  EXPECT_TRUE(nav().sample_position({5, 2, 5}, 3, on));
  EXPECT_NEAR(on.y, 0.f, 0.3f);
  EXPECT_FALSE(nav().sample_position({0, 0, 0}, 0.5f, on)) << "inside the wall";
  // Either outcome passes: no path at all, or a partial one whose last corner stays at least 1 m
  // short of the unreachable goal.
  EXPECT_FALSE(nav().find_path({0, 0, -15}, {0, 0, 200}, corners) && std::fabs(corners.back().z - 200) < 1)
      << "off the field";
}

TEST_F(Field, AgentDrivesAroundTheWallToItsDestinationAndBack) {
  world->load_scene_now("Field");
  NavMeshAgent* a = nullptr;
  world->build([&] { a = &agent({0, 0, -15}); });
  nav().build();
  Object& o = a->object();
  const Vec3 start = o.position();
  float top_speed = 0;
  bool crossed_wall = false;
  auto watch = [&] {
    top_speed = std::max(top_speed, a->velocity().length());
    const Vec3 p = o.position();
    // Half the wall's depth plus the agent's radius of 1. The ends are not widened by the radius,
    // so rounding a corner closely does not count as crossing.
    if (std::fabs(p.z) < 0.5f + 1 && std::fabs(p.x) < 10) crossed_wall = true;
  };
  // Ten seconds. The way round one end of the wall is roughly 37 m, a little over six seconds at 6
  // m/s, which leaves time to brake and settle.
  frames(300, [&] {
    a->set_destination({0, 0, 15});  // set every frame, as the chasing enemies do
    watch();
  });
  EXPECT_TRUE(a->is_on_navmesh());
  EXPECT_LT(distance(o.position(), {0, 0, 15}), 0.5f);
  EXPECT_TRUE(a->arrived());
  EXPECT_LT(a->velocity().length(), 0.1f);
  EXPECT_FALSE(crossed_wall);
  EXPECT_GT(top_speed, 4.f);
  EXPECT_LE(top_speed, 6.f + 1e-3f);
  EXPECT_NEAR(o.position().y, 0.f, 0.3f) << "on the ground";

  frames(300, [&] {
    a->set_destination(start);
    watch();
  });
  EXPECT_LT(distance(o.position(), start), 0.5f);
  EXPECT_FALSE(crossed_wall);
}

// An agent's own solid parts, without a body, go where it goes: the mesh is not cut
// round the spot it starts on, and it drives off from there.
TEST_F(Field, AnAgentsOwnCollidersLeaveTheMeshWhole) {
  world->load_scene_now("Field");
  NavMeshAgent* a = nullptr;
  world->build([&] {
    a = &agent({0, 0, -15});
    Object& hull = world->create("Hull", &a->object());
    hull.set_local_position({0, 1, 0});
    hull.add<Collider>().set_box({3, 2, 5});
    // The counterpart: the same box at the same height, but not below an agent, so it must cut the
    // mesh.
    Object& rock = world->create("Rock");
    rock.set_position({0, 1, 15});
    rock.add<Collider>().set_box({3, 2, 5});
  });
  nav().build();
  Vec3 on;
  EXPECT_TRUE(nav().sample_position({0, 0, -15}, 0.5f, on)) << "under the agent";
  EXPECT_FALSE(nav().sample_position({0, 0, 15}, 0.5f, on)) << "under a rock";
  frames(60, [&] { a->set_destination({20, 0, -15}); });
  EXPECT_TRUE(a->is_on_navmesh());
  EXPECT_GT(a->object().position().x, 5.f);
}

TEST_F(Field, AgentFacesWhereItDrivesAndKeepsItsStoppingDistance) {
  world->load_scene_now("Field");
  NavMeshAgent* a = nullptr;
  world->build([&] {
    a = &agent({-20, 0, -20});
    a->stopping_distance = 5;
  });
  nav().build();
  a->set_destination({20, 0, -20});
  // Two thirds of a second: at 360 degrees a second a quarter turn needs only 0.25 s. A forward x
  // above 0.9 means within about 26 degrees of +x.
  frames(20);
  EXPECT_GT(a->object().forward().x, 0.9f) << "turned towards +x";
  frames(300);
  const float d = distance(a->object().position(), {20, 0, -20});
  EXPECT_GT(d, 3.5f);
  EXPECT_LT(d, 5.5f);
  EXPECT_TRUE(a->arrived());
}

TEST_F(Field, DisabledAgentStopsAndResumesWhenEnabled) {
  world->load_scene_now("Field");
  NavMeshAgent* a = nullptr;
  world->build([&] { a = &agent({-20, 0, -20}); });
  nav().build();
  // Set once and not repeated after enabling, so the agent must keep its destination while it is
  // switched off.
  a->set_destination({20, 0, -20});
  frames(60);
  const Vec3 at = a->object().position();
  EXPECT_GT(at.x, -15.f);
  a->set_enabled(false);
  // Read before any step: the velocity has to drop to zero in the disabling call itself.
  EXPECT_EQ(a->velocity(), Vec3{});
  frames(60);
  EXPECT_EQ(a->object().position(), at);
  a->set_enabled(true);
  frames(200);
  EXPECT_LT(distance(a->object().position(), {20, 0, -20}), 0.5f);
}

TEST_F(Field, AgentsAvoidEachOther) {
  world->load_scene_now("Field");
  NavMeshAgent* a = nullptr;
  NavMeshAgent* b = nullptr;
  world->build([&] {
    // Both drive along the line z = 15 towards each other's start, so without avoidance they would
    // meet head on.
    a = &agent({-20, 0, 15});
    b = &agent({20, 0, 15});
  });
  nav().build();
  float closest = 1e9f;
  frames(300, [&] {
    a->set_destination({20, 0, 15});
    b->set_destination({-20, 0, 15});
    closest = std::min(closest, distance(a->object().position(), b->object().position()));
  });
  // Touching agents would be 2 m apart, the sum of their radii; the limit tolerates up to half a
  // metre of overlap.
  EXPECT_GT(closest, 1.5f) << "two agents of radius 1 passed each other";
  EXPECT_LT(distance(a->object().position(), {20, 0, 15}), 1.f);
  EXPECT_LT(distance(b->object().position(), {-20, 0, 15}), 1.f);
}

TEST_F(Field, AgentMovedByHandCarriesOnFromThere) {
  world->load_scene_now("Field");
  NavMeshAgent* a = nullptr;
  world->build([&] { a = &agent({-20, 0, -20}); });
  nav().build();
  a->set_destination({-20, 0, 20});
  frames(10);
  // The straight line from here to the destination runs through the wall's centre, so the route
  // planned from the old position is of no use and a new one must go round.
  a->object().set_position({20, 0, -20});
  frames(400);
  EXPECT_LT(distance(a->object().position(), {-20, 0, 20}), 0.5f);
  EXPECT_TRUE(a->warp({25, 0, 25}));
  EXPECT_NEAR(a->object().position().x, 25.f, 0.5f);
  EXPECT_FALSE(a->warp({500, 0, 500})) << "nowhere near the mesh";
}

// Three agents drive, arrive, stand, are sent on again (two in the same frame, so the
// path queue orders them by how long each waited), one is moved by hand while the others
// stand: a crowd left alone while at rest drives exactly as one updated at every frame.
struct RestRun {
  // Three entries a frame, in agent order, so entry i belongs to frame i / 3 and agent i % 3.
  std::vector<Vec3> poses;
  int frames_at_rest = 0;
  bool at_rest_while_waiting = false;
};

// Everything but the skip setting is the same in both runs, and each has its own world, so any
// difference in the positions comes from that setting.
RestRun run_with_rests(bool skip) {
  RestRun out;
  auto world = World::fresh_run();
  world->register_scene("Field", 0, [](World& w) { build_field(w); });
  world->load_scene_now("Field");
  NavMeshAgent* agents[3] = {};
  world->build([&] {
    const Vec3 starts[3] = {{-20, 0, -15}, {20, 0, -15}, {0, 0, -25}};
    for (int i = 0; i < 3; ++i) {
      Object& o = world->create("Agent");
      o.set_position(starts[i]);
      auto& a = o.add<NavMeshAgent>();
      a.speed = 6;
      a.acceleration = 20;
      a.radius = 1;
      a.stopping_distance = 0.5f;
      agents[i] = &a;
    }
  });
  NavigationSystem& nav = world->system<NavigationSystem>();
  nav.settings().skip_crowd_at_rest = skip;
  nav.build();
  NavMeshAgent& a = *agents[0];
  NavMeshAgent& b = *agents[1];
  NavMeshAgent& c = *agents[2];
  for (int f = 0; f < 1200; ++f) {
    // The third agent gets no destination until frame 900, so it stands while the first two drive.
    if (f < 300) {
      a.set_destination({-5, 0, 15});
      b.set_destination({5, 0, 15});
    }
    if (f == 400) {
      a.set_destination({20, 0, -20});
      b.set_destination({-20, 0, -20});
    }
    if (f == 700) c.object().set_position({0, 0, 25});
    if (f == 900) c.set_destination({0, 0, -25});
    world->step(kFrame);
    if (nav.crowd_at_rest()) ++out.frames_at_rest;
    // Ninety frames after the last repeated order and ten before the next one, when all three
    // should be standing.
    if (f == 390) out.at_rest_while_waiting = nav.crowd_at_rest();
    for (NavMeshAgent* n : agents) out.poses.push_back(n->object().position());
  }
  return out;
}

TEST(CrowdAtRest, IsLeftAloneAndDrivesOnExactlyAsIfUpdated) {
  const RestRun updated = run_with_rests(false);
  const RestRun skipped = run_with_rests(true);
  // With skipping off the crowd must not report rest even while everyone stands, so the count
  // measures skipped updates, not stillness.
  EXPECT_EQ(updated.frames_at_rest, 0);
  EXPECT_TRUE(skipped.at_rest_while_waiting) << "all three stood still with nowhere to go";
  EXPECT_GT(skipped.frames_at_rest, 300);
  ASSERT_EQ(updated.poses.size(), skipped.poses.size());
  const size_t n = updated.poses.size();
  // Counts the matching entries before the first difference, comparing bytes with no tolerance. A
  // first mismatch at entry 1201, for example, is frame 400, second agent.
  size_t same = 0;
  while (same < n && std::memcmp(&updated.poses[same], &skipped.poses[same], sizeof(Vec3)) == 0) ++same;
  EXPECT_EQ(same, n) << "the runs part at frame " << same / 3;
  // Guards against two runs that agree because nobody moved. The third entry from the end is the
  // first agent in the last frame; the last entry is the third agent.
  EXPECT_LT(distance(updated.poses[updated.poses.size() - 3], {20, 0, -20}), 0.5f)
      << "the runs went somewhere";
  EXPECT_LT(distance(updated.poses.back(), {0, 0, -25}), 0.5f);
}

// A destination set again and again is near the mesh or not as the mesh now is.
TEST_F(Field, SameDestinationIsJudgedAgainstTheMeshAsItNowIs) {
  NavMeshAgent* a = nullptr;
  world->build([&] { a = &agent({0, 0, -15}); });
  const Vec3 there{10, 0, 10};
  EXPECT_FALSE(a->destination_near_mesh()) << "no destination yet";
  a->set_destination(there);
  EXPECT_FALSE(a->destination_near_mesh()) << "no mesh yet";
  world->load_scene_now("Field");
  // The agent is made anew after the load instead of using the earlier pointer.
  world->build([&] { a = &agent({0, 0, -15}); });
  a->set_destination(there);
  EXPECT_TRUE(a->destination_near_mesh());
  a->set_destination(there);
  EXPECT_TRUE(a->destination_near_mesh());
  NavGeometry far_off;
  // A flat triangle with 20 m sides, wound so that its normal points up. Building from it replaces
  // the field's mesh; (505, 505) lies inside it, while the old destination is hundreds of metres
  // away.
  far_off.add_triangle({500, 0, 500}, {500, 0, 520}, {520, 0, 500});
  ASSERT_TRUE(nav().build(far_off));
  // Asked without setting the destination again, so an answer remembered from the old mesh would
  // fail here.
  EXPECT_FALSE(a->destination_near_mesh()) << "the field's mesh is gone";
  a->set_destination({505, 0, 505});
  EXPECT_TRUE(a->destination_near_mesh());
  a->reset_path();
  EXPECT_FALSE(a->destination_near_mesh()) << "no destination any more";
}

TEST_F(Field, WithoutAMeshAgentsStandStill) {
  NavMeshAgent* a = nullptr;
  // The scene is not loaded, so the world holds no ground and the agent must stay exactly where it
  // was put.
  world->build([&] { a = &agent({0, 0, 0}); });
  a->set_destination({10, 0, 10});
  EXPECT_FALSE(a->destination_near_mesh());
  frames(30);
  EXPECT_FALSE(a->is_on_navmesh());
  EXPECT_EQ(a->object().position(), (Vec3{0, 0, 0}));
  EXPECT_FALSE(nav().build()) << "nothing to walk on";
  NavGeometry broken;
  broken.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}};
  // Three vertices allow indices 0 to 2. The build must refuse the 9 and leave no mesh behind.
  broken.indices = {0, 2, 9};
  EXPECT_FALSE(nav().build(broken)) << "an index past the vertices";
  EXPECT_FALSE(nav().has_mesh());
}

}  // namespace
