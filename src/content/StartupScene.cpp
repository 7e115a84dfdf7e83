#include "content/StartupScene.h"

#include "achievements/AchievementsScript.h"
#include "ads/AdsInit.h"
#include "platform/object.h"
#include "platform/world.h"

void BuildStartupScene(engine::World& world) {
  world.create("AdsInit").add<AdsInit>();
  // Survives the hand-over to the menu and serves every later mission of the run.
  world.create("AchievementsScript").add<AchievementsScript>();
}

void RegisterStartupScene(engine::World& world) {
  world.register_scene(kStartupSceneName, kStartupSceneIndex, BuildStartupScene);
}
