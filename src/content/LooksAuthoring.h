#pragma once
// How the mission's battlefield looks: the colours of the tanks, enemies and ground, the
// meshes by name of the parts that have none yet (barrel, treads, wheels), each mission's
// terrain around its play area, the outline that marks the enemy under the aim, and the
// engine's sounds.
class GameManager;
namespace engine {
class World;
}

void AuthorLooks(engine::World& world, GameManager& gm);
