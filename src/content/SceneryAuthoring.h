#pragma once
// The props that keep the battlefields alive: radar masts that turn, mission 8's moving
// chain at its depot, and the crane magnet beside it that lights up the enemy it points
// at. Each prop is one row of data in SceneryAuthoring.cpp.
namespace engine {
class World;
}
class GameManager;

// Call before AuthorTank, so that the ground reaches under the props; a second call
// changes nothing.
void AuthorScenery(engine::World& world, GameManager& gm);
