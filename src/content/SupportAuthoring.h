#pragma once
// The player's support in the mission scene: the airstrike launcher with its pool of
// missiles, bound to the airstrike button, and the supply generator with its drop point.
namespace engine {
class World;
}

// Call before the enemies are authored: they are pointed at the supply generator. A
// second call changes nothing.
void AuthorSupport(engine::World& world);
