/*
 * Turns a finger's touch events into a knob position and up to two drive values. Each frame the
 * polled events go to the pointer methods, where a move becomes an offset from m_StartPos that
 * both places the knob and sets the values. on_start has to store that rest position first, since
 * offsets and knob positions are both measured from it.
 */
#include "tank/HVY_UIJoystickController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log.h"
#include "platform/object.h"
#include "platform/world.h"
#include "tank/HVY_Settings.h"
#include "tank/HVY_TouchInput.h"

void HVY_UIJoystickController::on_start() {
  const engine::Vec3 p = object().position();
  m_StartPos = {p.x, p.y};
}

void HVY_UIJoystickController::OnPointerDown() { pressing = true; }

void HVY_UIJoystickController::OnDrag(engine::Vec2 pointer) {
  // A negative range counts as 0, because std::clamp requires its lower bound not to exceed its
  // upper one.
  const float range = static_cast<float>(std::max(0, MovementRange));
  // Fractions are cut toward zero before the limit applies: with a range of 100, a pull of 37.8
  // gives 37 and a value of 0.37, while 150 gives 100 and 1.
  auto axis = [range](float d) { return std::clamp(std::trunc(d), -range, range); };
  engine::Vec2 offset;
  if (UseX()) offset.x = axis(pointer.x - m_StartPos.x);
  if (UseY()) offset.y = axis(pointer.y - m_StartPos.y);
  if (axesToUse == AxisOption::OnlyHorizontal)
    world().log().write("joystick offset " + std::to_string(offset.x) + ", " + std::to_string(offset.y));
  MoveKnob(offset);
  UpdateVirtualAxes(offset);
}

void HVY_UIJoystickController::OnPointerUp() {
  pressing = false;
  MoveKnob({});
  UpdateVirtualAxes({});
}

void HVY_UIJoystickController::MoveKnob(engine::Vec2 offset) {
  const engine::Vec3 p = object().position();
  object().set_position({m_StartPos.x + offset.x, m_StartPos.y + offset.y, p.z});
}

void HVY_UIJoystickController::UpdateVirtualAxes(engine::Vec2 offset) {
  // A range of 0 would divide by zero; such a knob cannot move, so it gives nothing.
  const float range = MovementRange > 0 ? static_cast<float>(MovementRange) : 0.f;
  if (UseY()) verticalInput = range > 0 ? offset.y / range : 0.f;
  if (UseX()) horizontal = range > 0 ? offset.x / range : 0.f;
}

// A hidden joystick cannot be held: it lets go, so the tank is not left driving.
void HVY_UIJoystickController::on_disable() {
  finger_.forget();
  if (pressing) OnPointerUp();
}

void HVY_UIJoystickController::on_frame() {
  for (const TouchEvent& e : finger_.poll(world().input(), [this] { return touchArea; })) {
    switch (e.kind) {
      case TouchEvent::Kind::press:
        OnPointerDown();
        break;
      case TouchEvent::Kind::move:
        OnDrag(e.position);
        break;
      case TouchEvent::Kind::release:
        OnPointerUp();
        break;
    }
  }

  // Runs even on frames without touch events, and after them, so it starts from this frame's
  // values.
  SettleInputs(verticalInput, horizontal, pressing, world().delta_time());
}

void JoystickManager::joysticrelease() {
  isjoypressed = false;
  if (engine::Object* knob = joystick.get()) knob->set_local_position({});
}
