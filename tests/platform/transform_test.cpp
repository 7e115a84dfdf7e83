// World poses are kept between reads: every change above an object must reach it, and
// nothing else may disturb it.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "platform/world.h"

using namespace engine;

namespace {

// Root at (10,0,0) carries Mid at (0,0,2), which carries Leaf at (1,0,0). Other stands
// at (0,0,-5) and Bystander beside Root; both are there to be moved to or left alone.
struct Chain {
  // The world is held here for as long as the chain lives; the five object pointers below own
  // nothing, so they are good only while this member keeps its world.
  std::unique_ptr<World> world = World::fresh_run();
  Object *root = nullptr, *mid = nullptr, *leaf = nullptr, *other = nullptr, *bystander = nullptr;
  Chain() {
    // The pointers are filled inside the callback and used right after it, so build has to have
    // run the callback by the time it returns.
    world->build([&] {
      root = &world->create("Root");
      mid = &world->create("Mid", root);
      leaf = &world->create("Leaf", mid);
      other = &world->create("Other");
      bystander = &world->create("Bystander");
    });
    // Mid and Leaf are placed locally and the parentless objects in world terms, so the order of
    // these calls does not matter. Leaf ends at (10 + 0 + 1, 0, 0 + 2 + 0) = (11, 0, 2).
    root->set_position({10, 0, 0});
    mid->set_local_position({0, 0, 2});
    leaf->set_local_position({1, 0, 0});
    other->set_position({0, 0, -5});
    bystander->set_position({-3, 0, 0});
  }
};

// Compares each axis on its own and goes on after a miss, so one wrong pose reports all its wrong
// axes under the same label.
void ExpectNear(Vec3 got, Vec3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

struct PoseChange {
  // Becomes the end of the test's name, so it must be unique in the suite and hold only letters,
  // digits and underscores.
  const char* name;
  // Gets the chain the test has just built, so no case sees what another one did.
  std::function<void(Chain&)> change;
  // Where Leaf must be in the world afterwards, not relative to Mid.
  Vec3 leaf_position;
  // In degrees about y, as Quat::euler takes them.
  float leaf_yaw;
  Vec3 leaf_scale;
};

// GoogleTest finds this by argument lookup; without it a failing case would be printed as the raw
// bytes of the struct.
void PrintTo(const PoseChange& c, std::ostream* os) { *os << c.name; }

class LeafFollows : public ::testing::TestWithParam<PoseChange> {};

TEST_P(LeafFollows, ChangesAboveItAfterItsPoseWasRead) {
  const PoseChange& c = GetParam();
  Chain h;
  // Reads first, so that every pose is kept when the change comes.
  ExpectNear(h.leaf->position(), {11, 0, 2}, "before");
  const unsigned leaf_version = h.leaf->transform_version();
  const Vec3 bystander_at = h.bystander->position();
  const unsigned bystander_version = h.bystander->transform_version();

  c.change(h);

  ExpectNear(h.leaf->position(), c.leaf_position, "position");
  EXPECT_NEAR(h.leaf->euler().y, c.leaf_yaw, 1e-3f);
  ExpectNear(h.leaf->lossy_scale(), c.leaf_scale, "scale");
  // Points and directions go through the same pose.
  ExpectNear(h.leaf->transform_point({}), c.leaf_position, "transform_point");
  // The origin of Leaf's own frame is its position whatever the turn or scale, so going back from
  // there must give zero, also where Root is scaled by 2.
  ExpectNear(h.leaf->inverse_transform_point(c.leaf_position), {}, "inverse_transform_point");
  // Only a difference is asked for, not a greater number or a step of one.
  EXPECT_NE(h.leaf->transform_version(), leaf_version);
  EXPECT_EQ(h.bystander->position(), bystander_at);
  EXPECT_EQ(h.bystander->transform_version(), bystander_version);
}

// Leaf starts at (1, 0, 2) from Root, and the expected places follow from that. Turning Root by 90
// takes z to x and x to -z, so the offset becomes (2, 0, -1) and Leaf lands on (12, 0, -1).
INSTANTIATE_TEST_SUITE_P(
    Transforms, LeafFollows,
    ::testing::Values(PoseChange{"RootMoves",
                                 [](Chain& h) {
                                   h.root->set_position({0, 5, 0});
                                 },
                                 {1, 5, 2},
                                 0,
                                 Vec3::one()},
                      PoseChange{"RootTurns",
                                 [](Chain& h) { h.root->set_rotation(Quat::euler(0, 90, 0)); },
                                 {12, 0, -1},
                                 90,
                                 Vec3::one()},
                      PoseChange{"RootScales",
                                 [](Chain& h) {
                                   // The scale stretches the offsets below Root but not Root's own
                                   // place: 10 + 2 * 1 and 2 * 2 give (12, 0, 4).
                                   h.root->set_local_scale({2, 2, 2});
                                 },
                                 {12, 0, 4},
                                 0,
                                 {2, 2, 2}},
                      PoseChange{"MidMovesLocally",
                                 [](Chain& h) {
                                   h.mid->set_local_position({0, 3, 0});
                                 },
                                 {11, 3, 0},
                                 0,
                                 Vec3::one()},
                      PoseChange{"MidTakesANewParentAsIs",
                                 [](Chain& h) { h.mid->set_parent(h.other, false); },
                                 {1, 0, -3},
                                 0,
                                 Vec3::one()},
                      PoseChange{"MidKeepsItsPoseThenItsNewParentMoves",
                                 [](Chain& h) {
                                   // Without the second argument Mid keeps its world pose, so Leaf
                                   // is still at (11, 0, 2) until Other's step up lifts it by one.
                                   // With false, as in the case above, the local place is kept: -5
                                   // + 2 puts Leaf at z = -3.
                                   h.mid->set_parent(h.other);
                                   h.other->translate({0, 1, 0});
                                 },
                                 {11, 1, 2},
                                 0,
                                 Vec3::one()},
                      PoseChange{"MidLeavesForTheRootThenTheOldParentMoves",
                                 [](Chain& h) {
                                   // Mid's local (0, 0, 2) now counts from the world's origin,
                                   // which puts Leaf at (1, 0, 2).
                                   h.mid->set_parent(nullptr, false);
                                   // Must not reach Leaf: a link left behind to the old parent
                                   // would show as x = 51.
                                   h.root->set_position({50, 0, 0});
                                 },
                                 {1, 0, 2},
                                 0,
                                 Vec3::one()},
                      // Root's move marks everything below; Mid is read again in between, Leaf is not,
                      // and the second move must still reach Leaf.
                      PoseChange{"RootMovesTwiceWithMidReadInBetween",
                                 [](Chain& h) {
                                   h.root->set_position({0, 1, 0});
                                   (void)h.mid->position();
                                   h.root->set_position({0, 5, 0});
                                 },
                                 {1, 5, 2},
                                 0,
                                 Vec3::one()},
                      PoseChange{"RootMovesTwiceWithOnlyRootReadInBetween",
                                 [](Chain& h) {
                                   // Here nothing below Root is read between the moves, so Mid and
                                   // Leaf both meet the second one with the first still unread.
                                   h.root->set_position({0, 1, 0});
                                   (void)h.root->position();
                                   h.root->set_position({0, 5, 0});
                                 },
                                 {1, 5, 2},
                                 0,
                                 Vec3::one()}),
    [](const ::testing::TestParamInfo<PoseChange>& p) { return std::string(p.param.name); });

TEST(Transforms, KeptPosesAreTheSameNumbersAsPosesWorkedOutFresh) {
  // Two identical chains: one read after every change, one read only at the end. Both
  // must give the same bits, so that runs do not depend on who read what when.
  Chain read_often, read_once;
  auto change = [](Chain& h, int i, bool read) {
    h.root->set_rotation(Quat::euler(3.f * static_cast<float>(i), 17.f * static_cast<float>(i), 0));
    if (read) (void)h.leaf->position();
    h.mid->set_local_scale({1.f + 0.1f * static_cast<float>(i), 1, 0.7f});
    if (read) (void)h.leaf->rotation();
    h.leaf->set_local_rotation(Quat::euler(0, 0, 11.f * static_cast<float>(i)));
    // Reads Mid rather than Leaf, so Leaf enters the next round with its own turn not yet read.
    if (read) (void)h.mid->lossy_scale();
  };
  for (int i = 0; i < 20; ++i) {
    change(read_often, i, true);
    change(read_once, i, false);
  }
  // Compared exactly, not with ExpectNear, since a difference in the last digit is what this test
  // looks for.
  EXPECT_EQ(read_often.leaf->position(), read_once.leaf->position());
  EXPECT_EQ(read_often.leaf->rotation(), read_once.leaf->rotation());
  EXPECT_EQ(read_often.leaf->lossy_scale(), read_once.leaf->lossy_scale());
}

// Setting what an object already holds is no move, so that nothing waiting on moves is
// disturbed; any other value, even -0 for 0, is one.
TEST(Transforms, SettingTheSameValueAgainIsNoMove) {
  Chain h;
  struct Set {
    const char* what;
    std::function<void(Chain&)> set;
    bool moves;
  };
  // The entries run in order on one chain. "minus zero" relies on "another place" having left Mid
  // at z = 3, so that the sign of x is all that changes, which a plain == on floats would not
  // notice.
  const Set sets[] = {
      {"the same local place",
       [](Chain& c) {
         c.mid->set_local_position({0, 0, 2});
       },
       false},
      {"the same world place", [](Chain& c) { c.leaf->set_position(c.leaf->position()); }, false},
      {"the same turn", [](Chain& c) { c.mid->set_local_rotation(c.mid->local_rotation()); }, false},
      {"the same world turn", [](Chain& c) { c.leaf->set_rotation(c.leaf->rotation()); }, false},
      {"the same scale",
       [](Chain& c) {
         c.mid->set_local_scale({1, 1, 1});
       },
       false},
      {"another place",
       [](Chain& c) {
         c.mid->set_local_position({0, 0, 3});
       },
       true},
      {"minus zero",
       [](Chain& c) {
         c.mid->set_local_position({-0.f, 0, 3});
       },
       true},
      {"another turn",
       [](Chain& c) {
         c.leaf->set_local_euler({0, 5, 0});
       },
       true},
  };
  for (const Set& s : sets) {
    // Taken anew for each entry, since earlier ones may have moved Leaf already.
    const unsigned version = h.leaf->transform_version();
    const uint64_t below_root = h.root->subtree_moves();
    s.set(h);
    EXPECT_EQ(h.leaf->transform_version() != version, s.moves) << s.what;
    // Root itself is never set here, so its count has to change through Mid or Leaf alone.
    EXPECT_EQ(h.root->subtree_moves() != below_root, s.moves) << s.what;
  }
}

TEST(Transforms, CopyFollowsTheParentItIsPlacedUnder) {
  Chain h;
  (void)h.leaf->position();
  // The place given is a world one: under Other at z = -5 the copy stands at the origin, so its
  // local z is 5. Leaf's pose was read just before, so a copy that took over that kept pose would
  // show up at (11, 0, 2).
  Object& copy = h.world->instantiate(*h.root, {0, 0, 0}, Quat{}, h.other);
  // The path starts below the copy and leaves out the copy's own name.
  Object* copied_leaf = copy.find("Mid/Leaf");
  ASSERT_NE(copied_leaf, nullptr);
  ExpectNear(copied_leaf->position(), {1, 0, 2}, "copy placed at the world origin");
  // Other goes up by 5 in z and the copied leaf with it, from 2 to 7.
  h.other->set_position({0, 0, 0});
  ExpectNear(copied_leaf->position(), {1, 0, 7}, "copy after its parent moved");
  ExpectNear(h.leaf->position(), {11, 0, 2}, "template stays");
}

}  // namespace
