#pragma once
// The menu scene "Main" (build index 1), authored in code: the menu controller with
// every list it uses, the main menu, level selection, the hangar with its eight tanks
// and upgrade panels, settings, loading screen, exit, shop, welcome reward, rating
// dialog and the menu guides' hints and arrows.
namespace engine {
class World;
}

inline constexpr const char* kMenuSceneName = "Main";
inline constexpr int kMenuSceneIndex = 1;

void BuildMenuScene(engine::World& world);
void RegisterMenuScene(engine::World& world);
