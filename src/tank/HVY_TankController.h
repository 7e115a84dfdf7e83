#pragma once
// The player tank's drive controller. For now it carries what the mission code relies
// on: the control and engine flags and the speed limit set by the tank's upgrades.
#include "platform/component.h"

class HVY_TankController : public engine::Behaviour<HVY_TankController> {
 public:
  bool canControl = true;           // accepts driver input; also gates the gun
  bool engineRunning = false;       // off means no drive torque
  bool externalController = false;  // driven by something else; dashboard buttons skip it
  float maxSpeed = 60;              // km/h; set per tank and speed level at start

  // Speed lookups, one per tank: the selected tank's top speed at its speed level.
  void CheckSpeedConTank1();
  void CheckSpeedConTank2();
  void CheckSpeedConTank3();
  void CheckSpeedConTank4();
  void CheckSpeedConTank5();
  void CheckSpeedConTank6();
  void CheckSpeedConTank7();
  void CheckSpeedConTank8();

  void on_start() override;

 private:
  void CheckSpeedConTank(int tank);
};
