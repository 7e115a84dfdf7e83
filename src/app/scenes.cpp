#include "app/scenes.h"

#include "app/demo_scene.h"
#include "content/MissionScene.h"
#include "platform/world.h"

namespace app {

void register_scenes(engine::World& world) {
  // Stands in for the start-up scene until the game's own scenes are registered here.
  world.register_scene(kDemoSceneName, 0, build_demo_scene);
  RegisterMissionScene(world);
}

}  // namespace app
