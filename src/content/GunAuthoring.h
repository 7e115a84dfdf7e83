#pragma once
// The player's gun in the mission scene: the turret on its hinge, the barrel and muzzle,
// the shell and blast templates the ammunition types fire, the shot sound, and the fire
// button. Works on the tank the mission controller points at.
namespace engine {
class World;
}
class GameManager;

// Call after the tank's running gear exists (its hull body carries the turret's hinge).
void AuthorGun(engine::World& world, GameManager& gm);
