#include "app/scenes.h"

#include "app/demo_scene.h"
#include "content/MenuScene.h"
#include "content/MissionScene.h"
#include "content/StartupScene.h"
#include "platform/world.h"

namespace app {

void register_scenes(engine::World& world) {
  RegisterStartupScene(world);  // 0: start-up, hands over to the menu
  RegisterMenuScene(world);     // 1: "Main"
  RegisterMissionScene(world);  // 2: "Levels"
  // A small scene of its own for checking the runner, outside the game's build order.
  world.register_scene(kDemoSceneName, kDemoSceneIndex, build_demo_scene);
}

}  // namespace app
