#pragma once
// The aiming area of the touch controls: a horizontal swipe builds up a turret-turn
// command that holds while the finger stays down and fades once it lifts. The shared
// flag `aimpressed` tells the gun and the camera that the aim is held; the mission
// timer and the fail sequence clear it when they end a mission.
#include "platform/component.h"
#include "platform/math.h"
#include "platform/statics.h"
#include "tank/HVY_TouchInput.h"

class HVY_UIDragController : public engine::Behaviour<HVY_UIDragController> {
 public:
  float verticalInput = 0;  // -1 .. 1; swipes leave it alone
  float horizontal = 0;     // -1 .. 1
  bool pressing = false;
  static engine::Static<bool> aimpressed;  // the last area updated in a frame wins
  bool onceForDisableSwipes = true;        // mission 2's swipe step is still due
  TouchArea touchArea;                     // where a finger takes the aim, without a layout

  // Bound to the area's press and release.
  void isdown();
  void isup();
  // The area's drag events; `movement` is the pointer's travel since the last one.
  void OnBeginDrag();
  void OnDrag(engine::Vec2 movement);
  void OnEndDrag();

  void on_start() override;
  void on_frame() override;
  void on_disable() override;

 private:
  TouchArea AreaNow() const;
  TouchFollower finger_;
};
