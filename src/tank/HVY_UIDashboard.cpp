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

// A HUD widget laid out on the canvas moves by its offset from its anchor (its parent
// fills the screen); one without a layout by its position.
void PlaceOnScreen(engine::Object& widget, engine::Vec2 at) {
  widget.set_position({at.x, at.y, 0.f});
  if (auto* layout = widget.get<engine::Layout>()) {
    const engine::Vec2 anchor = layout->rect.anchor_min;
    layout->rect.position = {at.x - anchor.x * HVY_UIDashboard::kScreen.x,
                             at.y - anchor.y * HVY_UIDashboard::kScreen.y};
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
  if (engine::Text* name = ammunationName.get()) {
    const engine::Object* shell = gun->projectile();
    name->text = shell ? shell->name() : "";
  }
  if (engine::Text* count = ammunationCount.get())
    count->text = gun->reloading() ? "R" : std::to_string(gun->currentAmmo);
  // Seen through the player's camera, the one the gun aims by.
  const HVY_MainCamera* rig = gun->tankCamera.get();
  const engine::Camera* view = rig ? rig->cam.get() : nullptr;
  if (engine::Object* cross = crosshair.get(); cross && view)
    if (const engine::Object* aim = gun->directedTarget.get())
      if (auto at = view->world_to_screen(aim->position(), kScreen)) PlaceOnScreen(*cross, *at);
  // Turned right on the hull turns the indicator clockwise on the screen.
  if (engine::Object* indicator = turretIndicator.get())
    indicator->set_local_euler({0.f, 0.f, -gun->rotationOfTheGun});
}
