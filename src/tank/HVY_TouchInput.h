#pragma once
// What the on-screen controls share: the screen area a finger takes a control in, the
// follower that turns the engine's touches (or the mouse, on a desktop) into press, move
// and release events for one control, and how a released control settles.
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"

// A rectangle in screen units. An empty one takes no finger, so a control authored
// without an area is driven only through its handlers.
struct TouchArea {
  engine::Vec2 min;
  engine::Vec2 max;
  bool empty() const { return !(min.x < max.x && min.y < max.y); }
  bool contains(engine::Vec2 p) const {
    return !empty() && p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

struct TouchEvent {
  enum class Kind { press, move, release };
  Kind kind = Kind::press;
  engine::Vec2 position;  // where the finger is
  engine::Vec2 movement;  // since the previous event of this finger
};

// Follows the one finger that landed in the area until it lifts. A finger that lands
// elsewhere never reaches the control, so the joystick and the aiming area can be held
// at the same time. The mouse stands in for a finger only while no finger is down.
class TouchFollower {
 public:
  // The area is asked for only when a finger or the mouse goes down: working out where a
  // control lies on the screen takes a walk through the layout.
  // The events stand until the next poll: a finger held on a control is polled every frame.
  const std::vector<TouchEvent>& poll(const engine::Input& input, const std::function<TouchArea()>& area);
  bool following() const { return touch_id_ >= 0 || mouse_; }
  // Lets go of the finger without an event, as when the control is hidden.
  void forget() {
    touch_id_ = -1;
    mouse_ = false;
  }

 private:
  int touch_id_ = -1;
  bool mouse_ = false;
  engine::Vec2 last_;
  std::vector<TouchEvent> events_;
};

// A released stick or aiming area falls back towards rest by the buttons' gravity; both
// inputs stay within -1 .. 1.
void SettleInputs(float& vertical, float& horizontal, bool pressed, double dt);
