#pragma once
// A vehicle that drives a fixed route of waypoints, placed directly (no physics): the
// convoy's vehicles. After the last waypoint it goes back to waypoint 15, so a route of
// 16 parks the vehicle at its end and a longer one loops its last stretch. The whole
// column (Convey) waits while the player's tank touches the vehicle.
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"

class WayPoints : public engine::Behaviour<WayPoints> {
 public:
  using ObjectRef = engine::Ref<engine::Object>;

  // Where a vehicle goes on after its last waypoint.
  static constexpr int kLoopFrom = 15;

  std::vector<ObjectRef> waypoints;  // the route, in driving order
  std::vector<ObjectRef> Convey;     // the column: each carries a WayPoints on itself or below
  std::vector<ObjectRef> tyres;      // wheels whose animation runs while it drives
  float speed = 0.f;                 // units per second
  float minDist = 0.f;               // arrival distance
  int num = 0;                       // the waypoint being driven to
  bool random = false;               // off at set-up: the route is followed in order
  bool go = true;                    // driving allowed

  void on_awake() override;
  void on_frame() override;
  void on_trigger_enter(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;

 private:
  // Stops or releases every vehicle of the column, wheels included.
  void SetColumnDriving(bool driving);
  void SetWheels(bool turning);
};
