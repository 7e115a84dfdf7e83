// A player who presses whatever is pressable: every scene survives random clicks and
// slider moves without a crash, and the game keeps running frames.
#include <gtest/gtest.h>

#include <random>

#include "app/scenes.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {

TEST(Monkey, RandomButtonsAndSlidersAcrossTheScenes) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    auto world = engine::World::fresh_run();
    app::register_scenes(*world);
    world->ads().configure(seed == 2 ? engine::Ads::Mode::never_ready : engine::Ads::Mode::always_ready);
    world->network().override_reachable(seed != 3);
    ASSERT_TRUE(world->load_scene_now("0"));
    std::mt19937 rng(seed);
    for (int frame = 0; frame < 6000; ++frame) {
      if (frame > 480 && rng() % 6 == 0) {
        std::vector<engine::Button*> buttons;
        for (engine::Button* b : world->find_all<engine::Button>())
          if (b->clickable()) buttons.push_back(b);
        if (!buttons.empty()) buttons[rng() % buttons.size()]->click();
        if (rng() % 10 == 0)
          for (engine::Slider* s : world->find_all<engine::Slider>())
            s->drag_to(static_cast<float>(rng() % 101) / 100.f);
      }
      world->step(1.0 / 60.0);
    }
    EXPECT_GT(world->frame_count(), 480u);
  }
}

}  // namespace
