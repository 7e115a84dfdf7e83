/*
 * Records what an agent is asked to do and leaves the moving to NavigationSystem, whose frame step
 * reads these fields and writes back velocity and arrival.
 */
#include "platform/navigation/nav_mesh_agent.h"

#include "platform/navigation/navigation_system.h"
#include "platform/object.h"
#include "platform/world.h"

namespace engine {

void NavMeshAgent::on_enable() { world().system<NavigationSystem>().attach(*this); }

void NavMeshAgent::on_disable() {
  world().system<NavigationSystem>().detach(*this);
  // Once detached, no frame step refreshes these.
  velocity_ = {};
  on_mesh_ = false;
}

void NavMeshAgent::set_destination(Vec3 target) {
  // With a request standing, the flag alone starts no search: the destination must also be over
  // 0.25 from the one requested.
  if (!(target == destination_) || !has_destination_) destination_dirty_ = true;
  destination_ = target;
  has_destination_ = true;
}

bool NavMeshAgent::destination_near_mesh() const {
  if (!has_destination_) return false;
  const NavigationSystem& nav = world().system<NavigationSystem>();
  // Each build raises the version, so a new mesh is sampled afresh.
  if (sampled_mesh_ == nav.mesh_version() && same_bits(destination_, sampled_at_)) return sampled_near_;
  Vec3 snapped;
  sampled_near_ = nav.sample_position(destination_, 10.f, snapped);
  sampled_at_ = destination_;
  sampled_mesh_ = nav.mesh_version();
  return sampled_near_;
}

void NavMeshAgent::reset_path() {
  // The next frame step sees this and resets the crowd's target.
  has_destination_ = false;
  destination_dirty_ = true;
  arrived_ = false;
  remaining_ = 0;
}

bool NavMeshAgent::warp(Vec3 position) { return world().system<NavigationSystem>().warp(*this, position); }

}  // namespace engine
