#include "tank/HVY_UIDashboard.h"

#include <cmath>
#include <string>

#include <string>

#include "platform/render.h"
#include "platform/world.h"
#include "tank/HVY_MainCamera.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_TankGunController.h"

void HVY_UIDashboard::on_enable() {
  spawned_subscription_ = HVY_TankController::OnHVYSpawned.Add(
      [self = engine::Ref<HVY_UIDashboard>(this)](HVY_TankController& tank) {
        if (HVY_UIDashboard* dashboard = self.get()) dashboard->Bind(tank);
      });
}

void HVY_UIDashboard::on_disable() {
  HVY_TankController::OnHVYSpawned.Remove(spawned_subscription_);
  spawned_subscription_ = 0;
}

void HVY_UIDashboard::on_destroy() {
  if (spawned_subscription_) HVY_TankController::OnHVYSpawned.Remove(spawned_subscription_);
  spawned_subscription_ = 0;
}

void HVY_UIDashboard::Bind(HVY_TankController& tank) {
  tankController = engine::Ref<HVY_TankController>(tank);
  gunController = engine::Ref<HVY_TankGunController>(tank.object().get<HVY_TankGunController>());
}

namespace {

// The screen a HUD widget is placed on: the window's canvas when it is laid out (a wide
// window has a wide one), else the reference screen.
engine::Vec2 ScreenOf(const engine::Object& widget, engine::World& world) {
  return widget.get<engine::Layout>() ? world.input().canvas() : HVY_UIDashboard::kScreen;
}

// A HUD widget laid out on the canvas moves by its offset from its anchor (its parent
// fills the screen); one without a layout by its position.
// (The layout adds the object's own x and y to its offset, so those stay at 0 then.)
void PlaceOnScreen(engine::Object& widget, engine::Vec2 at, engine::Vec2 screen) {
  if (auto* layout = widget.get<engine::Layout>()) {
    const engine::Vec2 anchor = layout->rect.anchor_min;
    layout->rect.position = {at.x - anchor.x * screen.x, at.y - anchor.y * screen.y};
    widget.set_local_position({0.f, 0.f, widget.local_position().z});
  } else {
    widget.set_position({at.x, at.y, 0.f});
  }
}

}  // namespace

// After the frame step, so that the gun has placed its aim point for this frame.
void HVY_UIDashboard::on_late_frame() {
  if (const HVY_TankController* tank = tankController.get()) {
    const float kmh = std::abs(tank->speed);
    if (engine::Text* t = speedText.get())
      t->text = std::to_string(static_cast<int>(std::lround(kmh))) + " km/h";
    if (engine::Image* fill = speedFill.get())
      fill->set_fill_amount(tank->maxSpeed > 0 ? kmh / tank->maxSpeed : 0.f);
  }
  const HVY_TankGunController* gun = gunController.get();
  if (!gun) return;
  if (engine::Text* name = ammunationName.get()) name->text = gun->ammunationName();
  if (engine::Text* count = ammunationCount.get())
    count->text = gun->reloading() ? "R" : std::to_string(gun->currentAmmo);
  // Seen through the player's camera, the one the gun aims by.
  const HVY_MainCamera* rig = gun->tankCamera.get();
  const engine::Camera* view = rig ? rig->cam.get() : nullptr;
  if (engine::Object* cross = crosshair.get(); cross && view)
    if (const engine::Object* aim = gun->directedTarget.get())
      if (const engine::Vec2 screen = ScreenOf(*cross, world());
          auto at = view->world_to_screen(aim->position(), screen))
        PlaceOnScreen(*cross, *at, screen);
  // Turned right on the hull turns the indicator clockwise on the screen.
  if (engine::Object* indicator = turretIndicator.get())
    indicator->set_local_euler({0.f, 0.f, -gun->rotationOfTheGun});
}
