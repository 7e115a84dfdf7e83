// The activation step that LevelStarterArg sets off (and the zones will share): after its
// delay, the activation list comes on in order, captions pop in, then the deactivation
// list goes off; it belongs to the starter's object.
#include <gtest/gtest.h>

#include <memory>

#include "enemies/LevelStarterArg.h"
#include "platform/engine.h"

namespace {

using engine::Object;
using engine::Ref;

// Sixty steps make one second of world time, so the frame counts in the tests read as delays: 30
// frames are half a second.
constexpr double kFrame = 1.0 / 60.0;

class ActivationStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = engine::World::fresh_run();
    world_->build([&] {
      holder_ = &world_->create("Step");
      starter_ = &holder_->add<LevelStarterArg>();
      for (const char* name : {"A", "B"}) {
        Object& o = world_->create(name);
        // Both start switched off, so one found on later was switched on by a step.
        o.set_active(false);
        objects_.emplace_back(o);
      }
      Object& caption = world_->create("Caption");
      caption.add<engine::Text>().text = "Drive on";
      auto& pop = caption.add<engine::Tween>();
      pop.duration = 0.5;
      // With auto play off, the tween runs only if the step itself starts it.
      pop.auto_play = false;
      caption.set_active(false);
      caption_ = &caption;
    });
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->step(kFrame);
  }

  std::unique_ptr<engine::World> world_;
  // The raw pointers here point into world_ and are good only as long as it lives.
  Object* holder_ = nullptr;
  LevelStarterArg* starter_ = nullptr;
  ActivationList objects_;
  Object* caption_ = nullptr;
};

TEST_F(ActivationStepTest, ADelayOf0WaitsForTheNextFrameAndDeactivationComesLast) {
  starter_->activator = {objects_[0], objects_[1]};
  starter_->deactivator = {objects_[1]};
  starter_->ActiveDeactiveOnClick();
  EXPECT_FALSE(objects_[0]->active_self());
  Frames(1);
  EXPECT_TRUE(objects_[0]->active_self());
  EXPECT_FALSE(objects_[1]->active_self()) << "in both lists: it ends switched off";
}

TEST_F(ActivationStepTest, ACaptionPopsInEachTimeItComesOn) {
  starter_->activator = {Ref<Object>(*caption_)};
  starter_->ActiveDeactiveOnClick();
  Frames(1);
  auto* pop = caption_->get<engine::Tween>();
  EXPECT_TRUE(pop->is_playing());
  // 40 frames are about 0.67 s, past the tween's 0.5 s.
  Frames(40);
  EXPECT_TRUE(pop->completed());
  // The test leaves the caption on between the calls, so the replay can't hang on its being
  // switched off first.
  starter_->ActiveDeactiveOnClick();
  Frames(1);
  EXPECT_TRUE(pop->is_playing()) << "played again from the start";
  // One frame of a 0.5 s tween is about 0.03 of its length; a tween left finished would stand at
  // 1.
  EXPECT_LT(pop->progress(), 0.1f);
}

TEST_F(ActivationStepTest, EachCallIsItsOwnStepAndSwitchingTheStarterOffCancelsThem) {
  starter_->timer = 1.f;
  starter_->activator = {objects_[0]};
  starter_->ActiveDeactiveOnClick();
  Frames(30);
  starter_->ActiveDeactiveOnClick();
  // Now at frame 65: the first step was due at frame 60, the second, called at frame 30, is due at
  // 90.
  Frames(35);
  EXPECT_TRUE(objects_[0]->active_self()) << "the first step, one second after its call";
  // Switched off by hand, so that the second step would show if it still ran by frame 125.
  objects_[0]->set_active(false);
  holder_->set_active(false);
  Frames(60);
  EXPECT_FALSE(objects_[0]->active_self()) << "the second step was cancelled with its object";
}

}  // namespace
