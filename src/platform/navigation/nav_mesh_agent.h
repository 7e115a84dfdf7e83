#pragma once
// An agent that drives its object over the navigation mesh to a destination, turning
// towards where it goes and keeping clear of other agents.
#include <cstdint>

#include "platform/component.h"
#include "platform/math.h"

namespace engine {

class NavigationSystem;

class NavMeshAgent : public Behaviour<NavMeshAgent> {
 public:
  float speed = 3.5f;           // metres per second
  float acceleration = 8;       // metres per second squared
  float angular_speed = 120;    // degrees per second
  float stopping_distance = 0;  // stops this far from the destination
  float radius = 0.5f;
  float height = 2;
  float base_offset = 0;  // the object's origin above the mesh
  bool update_rotation = true;
  bool is_stopped = false;  // holds still but keeps its destination

  // The destination may be set every frame; the path is only searched again when it
  // has moved.
  void set_destination(Vec3 target);
  // Whether a point of the mesh is near the destination (asked of the mesh only when
  // the destination or the mesh changed since the last answer).
  bool destination_near_mesh() const;
  Vec3 destination() const { return destination_; }
  bool has_destination() const { return has_destination_; }
  void reset_path();
  // Places the agent (and its object) at a point on the mesh without driving there.
  bool warp(Vec3 position);

  Vec3 velocity() const { return velocity_; }
  bool is_on_navmesh() const { return on_mesh_; }
  // Distance still to go along the path; 0 when there is no destination.
  float remaining_distance() const { return remaining_; }
  bool arrived() const { return arrived_; }

  void on_enable() override;
  void on_disable() override;

 private:
  friend class NavigationSystem;
  Vec3 destination_{};
  bool has_destination_ = false;
  bool destination_dirty_ = false;
  Vec3 velocity_{};
  bool on_mesh_ = false;
  float remaining_ = 0;
  bool arrived_ = false;
  // The last answer of destination_near_mesh, for which destination and which mesh.
  mutable Vec3 sampled_at_{};
  mutable uint64_t sampled_mesh_ = 0;
  mutable bool sampled_near_ = false;
};

}  // namespace engine
