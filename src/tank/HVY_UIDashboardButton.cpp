/*
 * Turns one dashboard click into calls on the scene's tanks, their guns or the camera rig, chosen
 * by the button's type.
 */
#include "tank/HVY_UIDashboardButton.h"

#include "platform/object.h"
#include "platform/world.h"
#include "tank/HVY_MainCamera.h"
#include "tank/HVY_TankController.h"
#include "tank/HVY_TankGunController.h"

void HVY_UIDashboardButton::OnClicked() {
  tankControllers.clear();
  for (HVY_TankController* found : world().find_all<HVY_TankController>())
    tankControllers.emplace_back(found);

  // Handled before the loop, so one click switches the view once, not once per tank.
  if (_buttonType == ButtonType::ChangeCamera) {
    if (HVY_MainCamera* rig = world().find<HVY_MainCamera>()) rig->ChangeCamera();
    return;
  }

  for (const engine::Ref<HVY_TankController>& ref : tankControllers) {
    HVY_TankController* tank = ref.get();
    if (!tank) continue;
    // Comes ahead of the control check below, so the lights also toggle on tanks the player isn't
    // driving.
    if (_buttonType == ButtonType::Headlights) {
      tank->headLightsOn = !tank->headLightsOn;
      continue;
    }
    // The driver's own buttons do nothing for a tank out of the player's hands.
    if (!tank->canControl || tank->externalController) continue;
    HVY_TankGunController* gun = tank->object().get<HVY_TankGunController>();
    switch (_buttonType) {
      case ButtonType::Fire:
        if (gun) gun->Fire();
        break;
      case ButtonType::Start:
        if (tank->engineRunning) tank->KillEngine();
        else tank->StartEngine();
        break;
      case ButtonType::ChangeAmmunation:
        if (gun) gun->ChangeAmmunation();
        break;
      // Both types were dealt with above; they are listed so the switch names every ButtonType.
      case ButtonType::Headlights:
      case ButtonType::ChangeCamera:
        break;
    }
  }
}
