#pragma once
// The player tank's gun controller. For now: what runs after each shot, the fire-speed
// lookups that set the next reload time and run the reload indicator.
#include "platform/component.h"
#include "platform/sequence.h"
#include "profile/TankStats.h"

class HVY_TankGunController : public engine::Behaviour<HVY_TankGunController> {
 public:
  // Fire-speed lookups, one per tank. For the selected tank: empty both reload images,
  // shake the camera, write the reload time of ammunition type 0 and start the tank's
  // reload sequence on this gun. Fire runs all eight in order after every shot.
  void CheckAttackPowConTank1();
  void CheckAttackPowConTank2();
  void CheckAttackPowConTank3();
  void CheckAttackPowConTank4();
  void CheckAttackPowConTank5();
  void CheckAttackPowConTank6();
  void CheckAttackPowConTank7();
  void CheckAttackPowConTank8();

  // The reload indicator's fill after a shot, by tank and fire-speed level.
  engine::Sequence timeReloadT1Def();
  engine::Sequence timeReloadT1_1000();
  engine::Sequence timeReloadT1_2000();
  engine::Sequence timeReloadT1_3000();
  engine::Sequence timeReloadT2Def();
  engine::Sequence timeReloadT2_1000();
  engine::Sequence timeReloadT2_2000();
  engine::Sequence timeReloadT2_3000();
  engine::Sequence timeReloadT3Def();
  engine::Sequence timeReloadT3_1000();
  engine::Sequence timeReloadT3_2000();
  engine::Sequence timeReloadT3_3000();
  engine::Sequence timeReloadT4Def();
  engine::Sequence timeReloadT4_1000();
  engine::Sequence timeReloadT4_2000();
  engine::Sequence timeReloadT4_3000();
  engine::Sequence timeReloadT5Def();
  engine::Sequence timeReloadT5_1000();
  engine::Sequence timeReloadT5_2000();
  engine::Sequence timeReloadT5_3000();
  engine::Sequence timeReloadT6Def();
  engine::Sequence timeReloadT6_1000();
  engine::Sequence timeReloadT6_2000();
  engine::Sequence timeReloadT6_3000();
  engine::Sequence timeReloadT7Def();
  engine::Sequence timeReloadT7_1000();
  engine::Sequence timeReloadT7_2000();
  engine::Sequence timeReloadT7_3000();
  engine::Sequence timeReloadT8Def();
  engine::Sequence timeReloadT8_1000();
  engine::Sequence timeReloadT8_2000();
  engine::Sequence timeReloadT8_3000();

 private:
  void CheckAttackPowConTank(int tank);
  engine::Sequence StartReload(int tank, int level);
  // Wait, fill, wait, fill, wait, full; it only writes the two reload images.
  static engine::Sequence RunReload(const ReloadSequence& steps);
  static void SetReloadFill(float fill);
};
