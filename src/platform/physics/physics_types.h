#pragma once
// Plain value types shared by the physics components and queries.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/entity.h"
#include "platform/math.h"

namespace engine {

class Collider;
class RigidBody;

// How a force or torque is turned into motion.
enum class ForceMode {
  force,            // newtons over the step (mass matters)
  impulse,          // newton-seconds, at once (mass matters)
  velocity_change,  // metres per second, at once (mass does not matter)
  acceleration,     // metres per second squared over the step (mass does not matter)
};

// Axes a force or torque is given in.
enum class Space { world, local };

// Whether a query sees trigger volumes. Zones and weapon ranges are triggers, and
// aiming rays should look through them, so queries skip them unless asked.
enum class QueryTriggers { ignore, collide };

inline constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t layer_bit(int layer) { return 1u << static_cast<uint32_t>(layer & 31); }

// A contact that started this physics step, as seen from one side.
struct Collision {
  Collider* collider = nullptr;     // the other collider
  RigidBody* rigid_body = nullptr;  // the other collider's body, if it has one
  Collider* own = nullptr;          // the collider on this side
  Vec3 point{};                     // a contact point in world space
  Vec3 normal{};                    // points from the other collider towards this side
  Vec3 relative_velocity{};         // this side's velocity minus the other's, before the step
};

struct RaycastHit {
  Ref<Collider> collider;
  Vec3 point{};
  Vec3 normal{};
  float distance = 0;
};

// Triangle soup in the collider's local space (scaled by its object's scale).
struct CollisionMesh {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;  // three per triangle
};

// Terrain heights on a regular grid. Sample (x, z) sits at local position
// (x * cell_size.x, heights[z * columns + x] * cell_size.y, z * cell_size.z); the
// object's position is the grid's corner.
struct HeightField {
  int columns = 0;  // samples along x
  int rows = 0;     // samples along z
  Vec3 cell_size = Vec3::one();
  std::vector<float> heights;

  float sample(int x, int z) const {
    return heights[static_cast<size_t>(z) * static_cast<size_t>(columns) + static_cast<size_t>(x)];
  }
  // Height in local units at a local (x, z), bilinear between samples, clamped to the grid.
  float height_at(float x, float z) const;
  Vec3 extent() const;
  static std::shared_ptr<HeightField> flat(int columns, int rows, Vec3 cell_size, float height = 0);
};

}  // namespace engine
