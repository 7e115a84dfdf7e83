#pragma once
// The world's navigation: a mesh built from the scene's static geometry when a scene
// starts (or on request), path queries, and the agents that drive over it.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/world.h"

namespace engine {

class NavMeshAgent;

struct NavMeshSettings {
  float cell_size = 0.5f;    // horizontal voxel size, metres
  float cell_height = 0.2f;  // vertical voxel size, metres
  float agent_height = 2.f;  // clearance the mesh keeps
  float agent_radius = 1.f;  // distance the mesh keeps from walls
  float agent_max_climb = 0.6f;
  float agent_max_slope = 40.f;  // degrees
  int tile_cells = 128;          // tile edge in voxels
  float max_agent_radius = 4.f;
  // The crowd walks every slot at each update; a mission moves a handful of agents.
  int max_agents = 64;
  // A crowd whose agents all stand at rest is not updated again until something is asked
  // of it: its update would leave it as it is.
  bool skip_crowd_at_rest = true;
};

// Triangles in world space.
struct NavGeometry {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
  void add_triangle(Vec3 a, Vec3 b, Vec3 c);
};

class NavigationSystem : public System {
 public:
  explicit NavigationSystem(World& world);
  ~NavigationSystem() override;

  NavMeshSettings& settings() { return settings_; }

  // Builds from every running, static, solid collider of the scene, except those of an
  // object that an agent drives (they go where it goes, not where the mesh is). False
  // when there is nothing to walk on.
  bool build();
  bool build(const NavGeometry& geometry);
  bool has_mesh() const;
  // Counts the meshes built: a point once found near the mesh stays so until the next.
  uint64_t mesh_version() const { return mesh_version_; }
  size_t tile_count() const;
  static NavGeometry static_geometry(const World& world);

  // Corners of the path from one point to another, both snapped to the mesh.
  bool find_path(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const;
  // The closest mesh point within reach.
  bool sample_position(Vec3 point, float reach, Vec3& on_mesh) const;

  void attach(NavMeshAgent& agent);
  void detach(NavMeshAgent& agent);
  bool warp(NavMeshAgent& agent, Vec3 position);
  // Whether the last frame left the crowd alone, its agents all at rest.
  bool crowd_at_rest() const;

  void scene_started() override;
  void frame_step(double dt) override;

  struct Impl;

 private:
  NavMeshSettings settings_;
  std::unique_ptr<Impl> impl_;
  uint64_t mesh_version_ = 1;
};

}  // namespace engine
