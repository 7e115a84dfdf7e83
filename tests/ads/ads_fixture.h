#pragma once
// A fresh run with the start-up scene at index 0 and two stand-in scenes: "Main" at
// index 1 and "Levels" at index 2, so that scene loads can be followed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/StartupScene.h"
#include "platform/world.h"

class AdsTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    world_ = engine::World::fresh_run();
    RegisterStartupScene(*world_);
    world_->register_scene("Main", 1, [](engine::World& w) { w.create("MenuStandIn"); });
    world_->register_scene("Levels", 2, [](engine::World& w) { w.create("MissionStandIn"); });
  }

  engine::World& world() { return *world_; }
  engine::Ads& ads() { return world_->ads(); }

  // The SDK calls of one placement, as "what" words in order.
  std::vector<std::string> Calls(std::string_view placement) const {
    std::vector<std::string> out;
    for (const auto& c : world_->ads().calls())
      if (c.placement == placement) out.push_back(c.what + (c.what == "show" && !c.result ? "(none)" : ""));
    return out;
  }
  int Count(std::string_view what) const {
    int n = 0;
    for (const auto& c : world_->ads().calls())
      if (c.what == what) ++n;
    return n;
  }

  std::unique_ptr<engine::World> world_;
};
