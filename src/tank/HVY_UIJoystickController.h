#pragma once
// The on-screen drive joystick: the knob follows the finger within a square of
// MovementRange screen units around its rest position, and the offset, scaled to -1..1,
// is the drive command. Let go, the knob snaps home and the command is 0 at once.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/math.h"
#include "platform/object.h"
#include "tank/HVY_TouchInput.h"

enum class AxisOption { OnlyVertical = 0, OnlyHorizontal = 1, Both = 2 };

class HVY_UIJoystickController : public engine::Behaviour<HVY_UIJoystickController> {
 public:
  int MovementRange = 100;  // screen units the knob may travel from rest
  AxisOption axesToUse = AxisOption::Both;
  float verticalInput = 0;  // -1 .. 1, forward positive
  float horizontal = 0;     // -1 .. 1, right positive
  bool pressing = false;
  engine::Vec2 m_StartPos;  // the knob's rest position, screen units
  TouchArea touchArea;      // where a finger takes the knob

  // The knob's pointer events.
  void OnPointerDown();
  void OnDrag(engine::Vec2 pointer);
  void OnPointerUp();

  void on_start() override;
  void on_frame() override;
  void on_disable() override;

 private:
  bool UseX() const { return axesToUse != AxisOption::OnlyVertical; }
  bool UseY() const { return axesToUse != AxisOption::OnlyHorizontal; }
  void MoveKnob(engine::Vec2 offset);
  void UpdateVirtualAxes(engine::Vec2 offset);

  TouchFollower finger_;
};

// Whether the drive joystick is held; letting go puts the knob back in its socket.
class JoystickManager : public engine::Behaviour<JoystickManager> {
 public:
  engine::Ref<engine::Object> joystick;  // the knob
  bool isjoypressed = false;

  void joyPress() { isjoypressed = true; }
  void joysticrelease();
  void on_start() override { joysticrelease(); }
};
