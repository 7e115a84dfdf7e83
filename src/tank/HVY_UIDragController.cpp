#include "tank/HVY_UIDragController.h"

#include <algorithm>

#include "mission/GameManager.h"
#include "mission/LevelsFunctions.h"
#include "mission/MissionLists.h"
#include "platform/object.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "tank/HVY_Settings.h"
#include "tank/HVY_TouchInput.h"
#include "tank/resetMainGun.h"

engine::Static<bool> HVY_UIDragController::aimpressed{false};

namespace {
constexpr float kSwipeScale = 0.0006f;  // screen units to turret command, before sensitivity
}  // namespace

void HVY_UIDragController::on_start() {
  onceForDisableSwipes = true;
  aimpressed = false;
}

void HVY_UIDragController::isdown() { pressing = true; }
void HVY_UIDragController::isup() { pressing = false; }
void HVY_UIDragController::OnBeginDrag() { pressing = false; }
void HVY_UIDragController::OnEndDrag() { pressing = true; }

void HVY_UIDragController::OnDrag(engine::Vec2 movement) {
  horizontal += movement.x * HVY_Settings::Instance().UIButtonSensitivity * kSwipeScale;
}

// Laid out on the canvas, the area is where its layout puts it on the window's canvas
// (the right half reaches the right edge of a wide window); otherwise as authored.
TouchArea HVY_UIDragController::AreaNow() const {
  if (object().get<engine::Layout>())
    if (const auto placed = engine::layout_rect(object(), world().input().canvas()))
      return {placed->min, placed->max};
  return touchArea;
}

// A hidden aiming area cannot be held: the turret stops following it.
void HVY_UIDragController::on_disable() {
  finger_.forget();
  if (!pressing) return;
  pressing = false;
  aimpressed = false;
}

void HVY_UIDragController::on_frame() {
  // A finger counts as a drag from the moment it lands: drag-begin comes before the
  // press and drag-end before the release, so the aim is held exactly while the finger
  // is down and no swipe leaves it stuck on after the finger lifts.
  for (const TouchEvent& e : finger_.poll(world().input(), [this] { return AreaNow(); })) {
    switch (e.kind) {
      case TouchEvent::Kind::press:
        OnBeginDrag();
        isdown();
        break;
      case TouchEvent::Kind::move:
        OnDrag(e.movement);
        break;
      case TouchEvent::Kind::release:
        if (e.movement.x != 0.f || e.movement.y != 0.f) OnDrag(e.movement);
        OnEndDrag();
        isup();
        break;
    }
  }

  SettleInputs(verticalInput, horizontal, pressing, world().delta_time());
  aimpressed = pressing;
  if (!pressing) return;

  const GameManager* mission = GameManager::Instance();
  const int level = mission ? mission->templvl : 0;
  if (resetMainGun* reset = resetMainGun::Instance()) {
    // Taking the aim again ends a running turret reset.
    reset->resetturret = false;
    if (level != 1 && level != 2)
      if (engine::Object* button = reset->Gunrotation.get()) button->set_active(true);
  }
  if (level == 2 && onceForDisableSwipes) {
    LevelsFunctions::OpenGuidedStep(GuidedStep::Swipe);
    onceForDisableSwipes = false;
  }
}
