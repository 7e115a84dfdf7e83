#include "content/StartupScene.h"

#include "achievements/AchievementsScript.h"
#include "ads/AdsInit.h"
#include "platform/object.h"
#include "platform/widgets.h"
#include "platform/world.h"

namespace {

// The title over a dark screen while the advertising SDK starts.
void BuildSplash(engine::World& world) {
  engine::Object& canvas = world.create("Canvas");
  canvas.add<engine::Layout>().rect = engine::RectLayout::fill();
  canvas.add<engine::Image>().color = {0.09f, 0.10f, 0.08f, 1.f};
  engine::Object& title = world.create("Title", &canvas);
  title.add<engine::Layout>().rect = engine::RectLayout::at({0.5f, 0.5f}, {0, 30}, {900, 90});
  auto& text = title.add<engine::Text>();
  text.text = "TANK BATTLE";
  text.font_size = 72;
  text.bold = true;
  text.color = {1.f, 0.69f, 0.16f, 1.f};
  engine::Object& status = world.create("Status", &canvas);
  status.add<engine::Layout>().rect = engine::RectLayout::at({0.5f, 0.5f}, {0, -50}, {600, 40});
  auto& line = status.add<engine::Text>();
  line.text = "Loading...";
  line.font_size = 24;
  line.color = {0.85f, 0.85f, 0.8f, 1.f};
}

}  // namespace

void BuildStartupScene(engine::World& world) {
  world.create("AdsInit").add<AdsInit>();
  // Survives the hand-over to the menu and serves every later mission of the run.
  world.create("AchievementsScript").add<AchievementsScript>();
  BuildSplash(world);
}

void RegisterStartupScene(engine::World& world) {
  world.register_scene(kStartupSceneName, kStartupSceneIndex, BuildStartupScene);
}
