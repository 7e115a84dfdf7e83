#pragma once
// Every scene of the game, registered by name and build index.
namespace engine {
class World;
}

namespace app {

void register_scenes(engine::World& world);

}  // namespace app
