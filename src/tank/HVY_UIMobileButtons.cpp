/*
 * Gathers the touch sources into one MobileInput and feeds the drive part to the tanks. Tanks
 * arrive through the spawn event while this object is enabled, and Add keeps them in the list that
 * on_physics_step walks. GetValues refreshes the shared mobileInput on every call, so the physics
 * step and a caller of Values both get current readings; the aim values are only stored and
 * returned here. on_frame keeps the drive stick's axes in step with the settings.
 */
#include "tank/HVY_UIMobileButtons.h"

#include <algorithm>

#include "platform/world.h"
#include "tank/HVY_Settings.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_UIDragController.h"
#include "tank/HVY_UIJoystickController.h"
#include "tank/resetMainGun.h"

engine::Static<engine::Ref<HVY_UIMobileButtons>> HVY_UIMobileButtons::instance_;

HVY_UIMobileButtons* HVY_UIMobileButtons::Instance() {
  // The lookup repeats for as long as the reference is empty, so a call made before the controls
  // exist does not fix the answer at null.
  if (!instance_.get())
    if (engine::World* world = engine::World::current())
      instance_ = engine::Ref<HVY_UIMobileButtons>(world->find<HVY_UIMobileButtons>());
  return instance_.get().get();
}

MobileInput HVY_UIMobileButtons::Values() {
  if (HVY_UIMobileButtons* buttons = Instance()) return buttons->GetValues();
  return {};
}

void HVY_UIMobileButtons::on_enable() {
  // The handler keeps a reference instead of a bare this, and checks it at each spawn before use.
  spawned_subscription_ = HVY_TankController::OnHVYSpawned.Add(
      [self = engine::Ref<HVY_UIMobileButtons>(this)](HVY_TankController& controller) {
        if (HVY_UIMobileButtons* buttons = self.get()) buttons->Add(controller);
      });
}

void HVY_UIMobileButtons::on_disable() {
  HVY_TankController::OnHVYSpawned.Remove(spawned_subscription_);
  spawned_subscription_ = 0;
}

void HVY_UIMobileButtons::on_destroy() {
  // on_disable sets the id to 0, so the event is left alone here when that has already run.
  if (spawned_subscription_) HVY_TankController::OnHVYSpawned.Remove(spawned_subscription_);
  spawned_subscription_ = 0;
}

void HVY_UIMobileButtons::Add(HVY_TankController& controller) {
  const bool known =
      std::any_of(tankControllers.begin(), tankControllers.end(),
                  [&](const engine::Ref<HVY_TankController>& c) { return c.get() == &controller; });
  if (!known) tankControllers.emplace_back(controller);
}

void HVY_UIMobileButtons::on_start() {
  const bool touch = HVY_Settings::Instance().controllerType == HVY_Settings::ControllerType::Mobile;
  if (engine::Object* controls = mobileControllers.get()) controls->set_active(touch);
}

void HVY_UIMobileButtons::on_frame() {
  const HVY_Settings& settings = HVY_Settings::Instance();
  if (settings.controllerType != HVY_Settings::ControllerType::Mobile) return;
  // With tilt steering the device supplies the horizontal value, so the stick is left its vertical
  // axis alone.
  if (HVY_UIJoystickController* stick = controllingJoystick.get())
    stick->axesToUse = settings.mobileControllerType == HVY_Settings::MobileControllerType::Accelerometer
                           ? AxisOption::OnlyVertical
                           : AxisOption::Both;
}

const MobileInput& HVY_UIMobileButtons::GetValues() {
  const HVY_Settings& settings = HVY_Settings::Instance();
  const HVY_UIJoystickController* drive = controllingJoystick.get();
  const HVY_UIJoystickController* aim = aimingJoystick.get();
  const HVY_UIDragController* swipe = aimingDrag.get();

  if (settings.mobileControllerType == HVY_Settings::MobileControllerType::Accelerometer)
    mobileInput.controllingHorizontal = world().input().acceleration().x * settings.gyroSensitivity;
  else mobileInput.controllingHorizontal = drive ? drive->horizontal : 0.f;
  mobileInput.controllingVertical = drive ? drive->verticalInput : 0.f;
  // The two aim sources add up, and a missing one counts as 0: 0.4 from the stick and 0.3 from the
  // area give 0.7.
  mobileInput.aimingVertical = (aim ? aim->verticalInput : 0.f) + (swipe ? swipe->verticalInput : 0.f);
  // Once the shuttle has closed the turret command stays where it was.
  if (!rotateMainGun::shuttleclose.get())
    mobileInput.aimingHorizontal = (aim ? aim->horizontal : 0.f) + (swipe ? swipe->horizontal : 0.f);
  return mobileInput;
}

void HVY_UIMobileButtons::on_physics_step() {
  if (HVY_Settings::Instance().controllerType != HVY_Settings::ControllerType::Mobile) return;
  const MobileInput& values = GetValues();
  for (const engine::Ref<HVY_TankController>& ref : tankControllers) {
    HVY_TankController* tank = ref.get();
    // A tank that has lost control keeps the zero commands its own step gives it.
    if (!tank || !tank->canControl) continue;
    tank->gasInput = values.controllingVertical;
    tank->steerInput = values.controllingHorizontal;
    // Pulling back gives negative gas and a brake together: -0.6 sets gas -0.6 and brake 0.6,
    // while 0.5 forward sets brake 0.
    tank->brakeInput = std::clamp(-values.controllingVertical, 0.f, 1.f);
  }
}
