#pragma once
// The gun's dashboard on the HUD: the selected shell's name, the rounds left (or "R"
// while the gun reloads), a crosshair where the gun points, and a turret indicator turned
// as the turret is turned on the hull. It binds to the player's tank as the tank spawns.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/widgets.h"

class HVY_TankController;
class HVY_TankGunController;

class HVY_UIDashboard : public engine::Behaviour<HVY_UIDashboard> {
 public:
  // The HUD's layout is on this screen, origin bottom left.
  static constexpr engine::Vec2 kScreen{1280.f, 720.f};

  engine::Ref<HVY_TankController> tankController;    // the spawned tank
  engine::Ref<HVY_TankGunController> gunController;  // its gun
  engine::Ref<engine::Text> ammunationName;
  engine::Ref<engine::Text> ammunationCount;
  engine::Ref<engine::Object> crosshair;        // placed where the gun's aim point shows
  engine::Ref<engine::Object> turretIndicator;  // turned by the turret's angle on the hull
  engine::Ref<engine::Text> speedText;          // the speed gauge: km/h
  engine::Ref<engine::Image> speedFill;         // and its share of the top speed

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  void on_late_frame() override;

 private:
  void Bind(HVY_TankController& tank);
  int spawned_subscription_ = 0;
};
