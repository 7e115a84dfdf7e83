#pragma once
// The supply drops of the mission scene: the pools of repair kits, airstrike items and
// smoke boxes beside the generator, and the captions a pick-up flashes.
namespace engine {
class World;
}
class GameManager;

// Fills the pools of the scene's PowerGenerator, each with as many entries as the
// largest enemy group has targets, so that no mission's kills find a pool empty. Call
// after the generator and the enemy groups exist; a second call changes nothing.
void AuthorSupplies(engine::World& world, GameManager& gm);
