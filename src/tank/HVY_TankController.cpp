#include "tank/HVY_TankController.h"

#include "profile/TankStats.h"

void HVY_TankController::on_start() {
  // The selected tank's upgraded top speed, once per mission.
  CheckSpeedConTank1();
  CheckSpeedConTank2();
  CheckSpeedConTank3();
  CheckSpeedConTank4();
  CheckSpeedConTank5();
  CheckSpeedConTank6();
  CheckSpeedConTank7();
  CheckSpeedConTank8();
}

void HVY_TankController::CheckSpeedConTank(int tank) {
  if (auto speed = TankStats::SelectedMaxSpeed(tank)) maxSpeed = *speed;
}

void HVY_TankController::CheckSpeedConTank1() { CheckSpeedConTank(1); }
void HVY_TankController::CheckSpeedConTank2() { CheckSpeedConTank(2); }
void HVY_TankController::CheckSpeedConTank3() { CheckSpeedConTank(3); }
void HVY_TankController::CheckSpeedConTank4() { CheckSpeedConTank(4); }
void HVY_TankController::CheckSpeedConTank5() { CheckSpeedConTank(5); }
void HVY_TankController::CheckSpeedConTank6() { CheckSpeedConTank(6); }
void HVY_TankController::CheckSpeedConTank7() { CheckSpeedConTank(7); }
void HVY_TankController::CheckSpeedConTank8() { CheckSpeedConTank(8); }
