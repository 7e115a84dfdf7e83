/*
 * Moves a vehicle towards its current waypoint each frame and picks the next one on arrival. The
 * go flag is the gate: on_frame moves nothing while it is false, and the trigger events write it
 * for the whole column, together with the wheel animation.
 */
#include "enemies/WayPoints.h"

#include <algorithm>

#include "platform/animation.h"
#include "platform/object_list.h"
#include "platform/physics/collider.h"
#include "platform/world.h"

void WayPoints::on_awake() {
  random = false;
  go = true;
  SetWheels(true);
}

void WayPoints::on_frame() {
  const int count = static_cast<int>(waypoints.size());
  if (count == 0) return;
  // A scene value past the end of the route drives to its last waypoint.
  num = std::clamp(num, 0, count - 1);
  const engine::Object* target = waypoints[static_cast<size_t>(num)].get();
  // An empty entry holds the vehicle where it is, since num does not advance past it.
  if (!target) return;
  engine::Object& vehicle = object();
  const engine::Vec3 to = target->position();
  const float distance = engine::distance(vehicle.position(), to);
  if (!go) return;
  // With 20 waypoints, arriving at 19 sets num to 15; with 6, arriving at 5 gives min(15, 5) = 5,
  // so the vehicle stays.
  if (distance > minDist) {
    vehicle.look_at(to);
    vehicle.translate(vehicle.forward() * (speed * static_cast<float>(world().delta_time())));
    return;
  }
  // Arrived. A route shorter than 16 has no waypoint 15: the vehicle parks at its end.
  if (num + 1 == count) num = std::min(kLoopFrom, count - 1);
  else num += 1;
}

void WayPoints::on_trigger_enter(engine::Collider& other) {
  if (other.object().compare_tag("Player")) SetColumnDriving(false);
}

void WayPoints::on_trigger_exit(engine::Collider& other) {
  if (other.object().compare_tag("Player")) SetColumnDriving(true);
}

void WayPoints::SetColumnDriving(bool driving) {
  for (const ObjectRef& entry : Convey) {
    engine::Object* vehicle = entry.get();
    WayPoints* driver = vehicle ? vehicle->get_in_children<WayPoints>(true) : nullptr;
    if (!driver) continue;
    driver->go = driving;
    driver->SetWheels(driving);
  }
  // Set apart from the loop, so this vehicle obeys even when Convey does not list it.
  go = driving;
  SetWheels(driving);
}

void WayPoints::SetWheels(bool turning) {
  for (const ObjectRef& tyre : tyres)
    if (engine::Object* o = tyre.get()) engine::lists::enable(o->get<engine::Animation>(), turning);
}
