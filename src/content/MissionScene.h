#pragma once
// The mission scene "Levels" (build index 2), authored in code: the mission controller
// with every list it uses, fifteen mission roots with their start points and enemy sets,
// the player's tank and camera, the scenery variants, the intro objects, the HUD, the
// pause, victory and failure panels with the rating dialog, and the victory view.
namespace engine {
class World;
}

inline constexpr const char* kMissionSceneName = "Levels";
inline constexpr int kMissionSceneIndex = 2;

void BuildLevelsScene(engine::World& world);
void RegisterMissionScene(engine::World& world);
