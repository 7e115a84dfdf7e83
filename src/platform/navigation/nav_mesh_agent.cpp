#include "platform/navigation/nav_mesh_agent.h"

#include "platform/navigation/navigation_system.h"
#include "platform/object.h"
#include "platform/world.h"

namespace engine {

void NavMeshAgent::on_enable() { world().system<NavigationSystem>().attach(*this); }

void NavMeshAgent::on_disable() {
  world().system<NavigationSystem>().detach(*this);
  velocity_ = {};
  on_mesh_ = false;
}

bool NavMeshAgent::set_destination(Vec3 target) {
  if (!(target == destination_) || !has_destination_) destination_dirty_ = true;
  destination_ = target;
  has_destination_ = true;
  Vec3 snapped;
  return world().system<NavigationSystem>().sample_position(target, 10.f, snapped);
}

void NavMeshAgent::reset_path() {
  has_destination_ = false;
  destination_dirty_ = true;
  arrived_ = false;
  remaining_ = 0;
}

bool NavMeshAgent::warp(Vec3 position) { return world().system<NavigationSystem>().warp(*this, position); }

}  // namespace engine
