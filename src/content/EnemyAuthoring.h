#pragma once
// The enemies of the mission scene: under each mission's enemy group, every target
// gets its fighting body (health, overhead label, gun with its fire
// point, smoke and shell, engagement range) and the parts the player's shells hit,
// tagged "E1"; some missions get gunships over their enemy lines. Every gun fires copies
// of one enemy-shell template.
namespace engine {
class World;
}
class GameManager;

// Safe to call again: a target whose body already has its health is left as it is.
void AuthorEnemies(engine::World& world, GameManager& gm);
