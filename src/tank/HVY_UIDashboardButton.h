#pragma once
// A dashboard button of the touch controls: fire, engine, headlights, camera or
// ammunition. A click acts on every drive controller in the scene at that moment.
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"

class HVY_TankController;

class HVY_UIDashboardButton : public engine::Behaviour<HVY_UIDashboardButton> {
 public:
  enum class ButtonType { Fire = 0, Start = 1, Headlights = 2, ChangeCamera = 3, ChangeAmmunation = 4 };

  ButtonType _buttonType = ButtonType::Fire;
  std::vector<engine::Ref<HVY_TankController>> tankControllers;  // found at the last click

  void OnClicked();
};
