#pragma once
// A mission's ground and what stands on it: the height-field terrain with its collider
// (tagged "OB", so shells burst on hills), the hills beyond the play area that the
// window shows, the boundary walls along its edges, and the obstacles, trees and castle
// of the mission's layout.
namespace engine {
class Object;
class World;
}  // namespace engine
struct MissionLayout;
class MissionTerrain;

// Fills the level's "Terrain" object and adds the obstacles under the level. Mission 7's
// castle walls, towers and keep go under the level's "Castle" object when it has one.
void AuthorMissionGround(engine::World& world, engine::Object& level, const MissionLayout& layout,
                         const MissionTerrain& terrain);
