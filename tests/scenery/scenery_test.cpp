// The scenery helpers in small scenes of their own: a turning prop at two frame rates and
// set upright, the magnet's aiming ray from an enemy to the ground and to the sky, and
// the moving chain.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "enemies/movingWheels.h"
#include "platform/animation.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/world.h"
#include "scenery/MoveChain_L8_Anim.h"
#include "scenery/Rotator.h"
#include "scenery/testmagneticeffect.h"

namespace {

using engine::Object;
using engine::Vec3;

// Gives each test a world of its own. Objects made in it belong to that world, so references to
// them end when world_ is replaced.
class SceneryTest : public ::testing::Test {
 protected:
  void SetUp() override { world_ = engine::World::fresh_run(); }
  engine::World& world() { return *world_; }
  // The build callback fills o through the captured reference, so it must have run by the time
  // build returns and o is dereferenced.
  Object& Make(const char* name, Object* parent = nullptr) {
    Object* o = nullptr;
    world_->build([&] { o = &world_->create(name, parent); });
    return *o;
  }
  std::unique_ptr<engine::World> world_;
};

// The turn from a to b in degrees, -180 .. 180.
float Turned(float a, float b) { return std::remainder(b - a, 360.f); }

// The turn is applied per frame and not scaled by frame time: curve 1 times speed 2 is 2 degrees a
// frame. Half a second is 15 frames at 30 fps, so 30 degrees, and 30 frames at 60 fps, so 60
// degrees.
TEST_F(SceneryTest, ARotatorTurnsByItsCurveEveryFrameSoTwiceAsFastAtTwiceTheFrameRate) {
  struct Case {
    int fps;
    float degrees_after_half_a_second;
  };
  for (const Case& c : {Case{30, 30.f}, Case{60, 60.f}}) {
    SCOPED_TRACE(std::to_string(c.fps) + " fps");
    // A second SetUp swaps in a new world, so the prop of the previous frame rate is gone and time
    // starts over.
    SetUp();
    Object& prop = Make("Radar");
    auto& turn = prop.add<Rotator>();
    turn.curve = engine::Curve::constant(1.f);
    turn.speed = 2.f;
    const float before = prop.euler().y;
    for (int frame = 0; frame < c.fps / 2; ++frame) world().step(1.0 / c.fps);
    EXPECT_NEAR(Turned(before, prop.euler().y), std::remainder(c.degrees_after_half_a_second, 360.f), 1e-3f);
    // Unlike the angle, the rotator's own time follows the clock and is 0.5 at both frame rates.
    EXPECT_NEAR(turn.time, 0.5f, 1e-4f);
  }
}

TEST_F(SceneryTest, ARotatorFollowsItsCurveAndSetsATiltedPropUpright) {
  Object& prop = Make("Mast");
  prop.set_euler({20.f, 40.f, 15.f});
  auto& turn = prop.add<Rotator>();
  turn.curve.keys = {{0.0, 0.f}, {1.0, 3.f}};
  turn.speed = 1.f;
  const float y = prop.euler().y;
  // One single frame of half a second: the curve rises from 0 to 3 over a second, so it gives 1.5
  // there, and with speed 1 the prop turns 1.5 degrees once.
  world().step(0.5);
  const Vec3 e = prop.euler();
  // The tilts of 20 and 15 degrees are removed, while the heading is kept and turned further.
  EXPECT_NEAR(e.x, 0.f, 1e-3f);
  EXPECT_NEAR(e.z, 0.f, 1e-3f);
  EXPECT_NEAR(Turned(y, e.y), 1.5f, 1e-3f) << "halfway up the curve";
}

class MagnetTest : public SceneryTest {
 protected:
  void SetUp() override {
    SceneryTest::SetUp();
    world().build([&] {
      Object& ground = world().create("Ground");
      ground.set_tag("OB");
      // The box is 2 high and centred at -1, so the ground surface lies at y = 0.
      ground.add<engine::Collider>().set_box({200.f, 2.f, 200.f}, {0.f, -1.f, 0.f});
      Object& root = world().create("Enemy");
      // The outline sits on the root while the collider sits on the hull two levels down, so a hit
      // has to be traced up through the parents.
      outline_ = &root.add<engine::Outline>();
      outline_->set_enabled(false);
      body_ = &world().create("Body", &root);
      Object& hull = world().create("Hull", body_);
      hull.set_tag("E1");
      // Level with the magnet and straight ahead of it; the box is 5 deep, so its near face is at
      // z = 17.5.
      hull.set_position({0.f, 1.f, 20.f});
      hull.add<engine::Collider>().set_box({3.f, 2.f, 5.f});
      // Layer 8 is looked through: a screen of it in front of the enemy changes nothing.
      Object& screen = world().create("OwnSmoke");
      screen.set_layer(8);
      screen.set_position({0.f, 1.f, 8.f});
      screen.add<engine::Collider>().set_box({4.f, 4.f, 0.5f});
      magnet_ = &world().create("Magnet");
      magnet_->set_position({0.f, 1.f, 0.f});
      magnet_->add<testmagneticeffect>();
    });
  }
  // Turning the magnet changes nothing by itself; the frame stepped afterwards is what lets the
  // effect cast its ray.
  void LookAt(Vec3 direction) {
    magnet_->set_rotation(engine::Quat::look_rotation(direction));
    world().step(1.0 / 60);
  }
  engine::Outline* outline_ = nullptr;
  Object* body_ = nullptr;
  Object* magnet_ = nullptr;
};

TEST_F(MagnetTest, TheRayOutlinesTheEnemyAndTheGroundTakesTheOutlineOff) {
  LookAt({0.f, 0.f, 1.f});
  EXPECT_TRUE(outline_->enabled());
  EXPECT_EQ(magnet_->get<testmagneticeffect>()->Tank.get(), body_);
  // From a height of 1 a ray 45 degrees down meets the ground at z = 1, long before the enemy.
  LookAt({0.f, -1.f, 1.f});
  EXPECT_FALSE(outline_->enabled());
}

TEST_F(MagnetTest, TheSkyLeavesTheOutlineOn) {
  LookAt({0.f, 0.f, 1.f});
  // This ray hits nothing, so the outline and Tank keep what the last hit set. The first look is
  // needed to have something to keep.
  LookAt({0.f, 1.f, 0.2f});
  EXPECT_TRUE(outline_->enabled());
  EXPECT_EQ(magnet_->get<testmagneticeffect>()->Tank.get(), body_);
}

TEST_F(SceneryTest, TheChainScrollsWithTheClockAndKeepsTheWheelsTurning) {
  Object& belt = Make("ChainTrack");
  auto shared = engine::make_material("Chain");
  belt.add<engine::Renderer>().set_material(shared);
  Object& depot = Make("Depot");
  // The script sits on another object and reaches the belt only through its agent reference.
  depot.add<MoveChain_L8_Anim>().agent = engine::Ref<Object>(belt);
  // Cleared first, so the true at the end must have been set while the chain was running.
  movingWheels::f = false;
  for (int i = 0; i < 30; ++i) world().step(1.0 / 60);
  const engine::Material& own = *belt.get<engine::Renderer>()->material();
  // The offset equals the world's clock, so its rate does not depend on the number of frames.
  EXPECT_NEAR(own.main_texture_offset.y, static_cast<float>(world().time()), 1e-5f);
  EXPECT_EQ(own.main_texture_offset.x, 0.f);
  EXPECT_EQ(shared->main_texture_offset.y, 0.f) << "the chain scrolls a copy of its own";
  EXPECT_TRUE(movingWheels::f.get());
}

}  // namespace
