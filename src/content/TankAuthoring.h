#pragma once
// The player tank's running gear in the mission scene.
namespace engine {
class Object;
class World;
}  // namespace engine
class GameManager;

// Gives gm.Hvy_Tank its hull body and collider, eight road wheels a side and the drive
// controller's references, the "Player" and "Ptank" colliders the battle knows it by, the
// fail camera and the flames of its ending. Call after the mission scene's objects exist;
// a second call changes nothing.
void AuthorTank(engine::World& world, GameManager& gm);

// The hull body and collider, the road wheels and the drive controller's references on
// one tank root; AuthorTank uses it for the player's tank.
void AuthorTankRunningGear(engine::World& world, engine::Object& tank);
