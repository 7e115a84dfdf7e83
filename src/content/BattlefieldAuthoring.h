#pragma once
// What moves and wakes on the mission scene's battlefields: the enemy tanks that chase,
// the zones that wake enemy groups as the player advances, and the convoys of the escort
// missions with their routes, escort range, ambushes and destination. Each mission's
// layout is one row of data in BattlefieldAuthoring.cpp.
namespace engine {
class World;
}
class GameManager;

// Routes, zones and convoys under each mission's level. Call before AuthorTank, so that
// the ground reaches under everything they place; a second call changes nothing.
void AuthorBattlefields(engine::World& world, GameManager& gm);

// The chasing enemy tanks: their navigation agent, chase, treads and wheels. Call after
// AuthorEnemies, which gives the targets their parts; a second call changes nothing.
void AuthorChasers(engine::World& world, GameManager& gm);
