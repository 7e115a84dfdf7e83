#pragma once
// The touch controls as one set of values: drive from the joystick (or the device's
// tilt), aim from the aiming joystick and the aiming area. It shows the on-screen
// controls only for the touch controller type, learns about the player's tanks as
// they spawn, and hands them the drive commands every physics step.
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/statics.h"

class HVY_TankController;
class HVY_UIDragController;
class HVY_UIJoystickController;

struct MobileInput {
  float controllingVertical = 0;
  float controllingHorizontal = 0;
  float aimingVertical = 0;
  float aimingHorizontal = 0;
};

class HVY_UIMobileButtons : public engine::Behaviour<HVY_UIMobileButtons> {
 public:
  // The scene's touch controls, found on first use.
  static HVY_UIMobileButtons* Instance();
  // The current values, or all zero in a scene without touch controls.
  static MobileInput Values();

  std::vector<engine::Ref<HVY_TankController>> tankControllers;
  engine::Ref<engine::Object> mobileControllers;  // everything on screen
  engine::Ref<HVY_UIJoystickController> controllingJoystick;
  engine::Ref<HVY_UIJoystickController> aimingJoystick;  // optional
  engine::Ref<HVY_UIDragController> aimingDrag;
  MobileInput mobileInput;

  const MobileInput& GetValues();

  void on_enable() override;
  void on_disable() override;
  void on_start() override;
  void on_frame() override;
  void on_physics_step() override;
  void on_destroy() override;

 private:
  void Add(HVY_TankController& controller);

  static engine::Static<engine::Ref<HVY_UIMobileButtons>> instance_;
  int spawned_subscription_ = 0;
};
