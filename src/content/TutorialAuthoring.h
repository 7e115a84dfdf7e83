#pragma once
// The lessons of missions 1 to 3: the hint panel and its hint sets over the controls,
// the arrows, smoke markers and zones on the ground, the practice targets the zones
// reveal, mission 2's guided steps, mission 3's supply hints and the typed radio lines.
// Where each lesson's pieces stand is one table per mission in TutorialAuthoring.cpp.
namespace engine {
class World;
}
class GameManager;

// Call after the HUD, the tank and the enemy groups exist and before AuthorTank, so that
// the ground reaches under the lessons' zones and targets; a second call changes nothing.
void AuthorTutorial(engine::World& world, GameManager& gm);
