#pragma once
// The authored menu scene on a fresh run, driven as a player would: buttons are found by
// the handler and argument they are bound to, clicked, and a frame is stepped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "content/MenuScene.h"
#include "menu/MainManager.h"
#include "platform/animation.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/widgets.h"
#include "platform/world.h"

inline constexpr double kFrame = 1.0 / 60.0;

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = engine::World::fresh_run();
    RegisterMenuScene(*world_);
    world_->network().override_reachable(true);
    // The start-up scene initialises the advertising SDK before the menu ever shows.
    world_->ads().initialize("menu-tests");
    world_->ads().configure(engine::Ads::Mode::always_ready);
  }

  engine::World& w() { return *world_; }
  engine::Prefs& prefs() { return world_->prefs(); }
  MainManager& mm() { return *MainManager::Instance(); }

  // The menu scene starts and runs its first frame.
  void Start() {
    ASSERT_TRUE(world_->load_scene_now(kMenuSceneName));
    ASSERT_NE(MainManager::Instance(), nullptr);
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->step(kFrame);
  }
  void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }

  engine::Button* FindButton(std::string_view handler, std::string_view argument = "") {
    for (engine::Button* b : world_->find_all<engine::Button>())
      if (b->clickable() && b->bound_to(handler) && b->argument == argument) return b;
    return nullptr;
  }
  // Clicks the button and steps the frame in which the click takes effect.
  [[nodiscard]] bool Press(std::string_view handler, std::string_view argument = "") {
    engine::Button* b = FindButton(handler, argument);
    if (!b) return false;
    b->click();
    Frames(1);
    return true;
  }

  bool Active(std::string_view path) {
    engine::Object* o = world_->find_path(path);
    EXPECT_NE(o, nullptr) << path;
    return o && o->active_in_hierarchy();
  }
  bool ActiveSelf(std::string_view path) {
    engine::Object* o = world_->find_path(path);
    EXPECT_NE(o, nullptr) << path;
    return o && o->active_self();
  }
  std::string TextAt(std::string_view path) {
    engine::Object* o = world_->find_path(path);
    const engine::Text* t = o ? o->get<engine::Text>() : nullptr;
    EXPECT_NE(t, nullptr) << path;
    return t ? t->text : std::string();
  }
  float FillAt(std::string_view path) {
    engine::Object* o = world_->find_path(path);
    const engine::Image* i = o ? o->get<engine::Image>() : nullptr;
    EXPECT_NE(i, nullptr) << path;
    return i ? i->fill_amount() : -1.f;
  }
  int Pref(std::string_view key, int def = 0) { return prefs().get_int(key, def); }
  bool Has(std::string_view key) { return prefs().has(key); }
  // The clip of the last sound that played, empty when none did.
  std::string LastSound() { return world_->sounds().empty() ? std::string() : world_->sounds().back().clip; }
  size_t SoundsPlayed(std::string_view clip) {
    size_t n = 0;
    for (const auto& s : world_->sounds()) n += s.clip == clip;
    return n;
  }

  std::unique_ptr<engine::World> world_;
};

// Paths of the authored scene.
inline constexpr const char* kPanels = "Canvas/Panels/";
inline std::string PanelPath(std::string_view name) { return std::string(kPanels) + std::string(name); }
inline std::string Hint(int n) { return "Canvas/Tutorial/Hint" + std::to_string(n); }
inline std::string Arrow(int n) { return "Canvas/Tutorial/Arrow" + std::to_string(n); }
inline std::string LevelButton(int n) {
  return "Canvas/Panels/LevelSelection/LevelList/Levels/Level" + std::to_string(n);
}
inline std::string Hangar(std::string_view rest) { return "Canvas/Panels/Hangar/" + std::string(rest); }
inline std::string UpgradePanel(int tank, std::string_view rest) {
  return "Canvas/Panels/Hangar/UpgradePanelT" + std::to_string(tank) + "/" + std::string(rest);
}
