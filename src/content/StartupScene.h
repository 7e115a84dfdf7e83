#pragma once
// The start-up scene (build index 0): the advertising start-up that hands over to the
// menu, and the achievement reporter that stays for the rest of the run.
namespace engine {
class World;
}

inline constexpr const char* kStartupSceneName = "Startup";
inline constexpr int kStartupSceneIndex = 0;

void BuildStartupScene(engine::World& world);
void RegisterStartupScene(engine::World& world);
