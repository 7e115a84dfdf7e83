#pragma once
// How the menu's world looks: the main menu's tank on its pad under a warm sun, the
// hangar's showroom with each of the eight tanks in its own shape and colour and the
// camera that circles it (a drag swings it round), and the menu's sky.
namespace engine {
class World;
}

void AuthorMenuLooks(engine::World& world);
