#include "tank/HVY_TankGunController.h"

#include "mission/GameManager.h"
#include "platform/animation.h"
#include "platform/object.h"
#include "platform/widgets.h"
#include "tank/HVY_Ammunation.h"

namespace {

GameManager* Mission() { return GameManager::instance.get().get(); }

}  // namespace

void HVY_TankGunController::SetReloadFill(float fill) {
  GameManager* mission = Mission();
  if (!mission) return;
  if (engine::Image* image = mission->reloader.get()) image->set_fill_amount(fill);
  if (engine::Image* image = mission->reloaderMain.get()) image->set_fill_amount(fill);
}

engine::Sequence HVY_TankGunController::RunReload(const ReloadSequence& steps) {
  co_await engine::wait(steps.w1);
  SetReloadFill(steps.f1);
  co_await engine::wait(steps.w2);
  SetReloadFill(steps.f2);
  co_await engine::wait(steps.w3);
  SetReloadFill(1.f);
}

void HVY_TankGunController::CheckAttackPowConTank(int tank) {
  const std::optional<int> level = TankStats::SelectedLevel(TankStat::FireSpeed, tank);
  if (!level) return;
  SetReloadFill(0.f);
  if (GameManager* mission = Mission())
    if (engine::Object* pivot = mission->pivot_CamShake.get())
      if (engine::Animation* shake = pivot->get<engine::Animation>()) shake->play("shakeCam");
  HVY_Ammunation& table = HVY_Ammunation::Instance();
  if (!table.ammunations.empty()) table.ammunations[0].reloadTime = TankStats::ReloadTime(tank, *level);
  // Not cancelled by the next shot: two fills may overlap on the indicator.
  start_sequence(StartReload(tank, *level));
}

namespace {

using Starter = engine::Sequence (*)(HVY_TankGunController&);

template <engine::Sequence (HVY_TankGunController::*Named)()>
engine::Sequence Start(HVY_TankGunController& gun) {
  return (gun.*Named)();
}

// The named fill of each tank and fire-speed level.
constexpr Starter kSequences[8][4] = {
    {Start<&HVY_TankGunController::timeReloadT1Def>, Start<&HVY_TankGunController::timeReloadT1_1000>,
     Start<&HVY_TankGunController::timeReloadT1_2000>, Start<&HVY_TankGunController::timeReloadT1_3000>},
    {Start<&HVY_TankGunController::timeReloadT2Def>, Start<&HVY_TankGunController::timeReloadT2_1000>,
     Start<&HVY_TankGunController::timeReloadT2_2000>, Start<&HVY_TankGunController::timeReloadT2_3000>},
    {Start<&HVY_TankGunController::timeReloadT3Def>, Start<&HVY_TankGunController::timeReloadT3_1000>,
     Start<&HVY_TankGunController::timeReloadT3_2000>, Start<&HVY_TankGunController::timeReloadT3_3000>},
    {Start<&HVY_TankGunController::timeReloadT4Def>, Start<&HVY_TankGunController::timeReloadT4_1000>,
     Start<&HVY_TankGunController::timeReloadT4_2000>, Start<&HVY_TankGunController::timeReloadT4_3000>},
    {Start<&HVY_TankGunController::timeReloadT5Def>, Start<&HVY_TankGunController::timeReloadT5_1000>,
     Start<&HVY_TankGunController::timeReloadT5_2000>, Start<&HVY_TankGunController::timeReloadT5_3000>},
    {Start<&HVY_TankGunController::timeReloadT6Def>, Start<&HVY_TankGunController::timeReloadT6_1000>,
     Start<&HVY_TankGunController::timeReloadT6_2000>, Start<&HVY_TankGunController::timeReloadT6_3000>},
    {Start<&HVY_TankGunController::timeReloadT7Def>, Start<&HVY_TankGunController::timeReloadT7_1000>,
     Start<&HVY_TankGunController::timeReloadT7_2000>, Start<&HVY_TankGunController::timeReloadT7_3000>},
    {Start<&HVY_TankGunController::timeReloadT8Def>, Start<&HVY_TankGunController::timeReloadT8_1000>,
     Start<&HVY_TankGunController::timeReloadT8_2000>, Start<&HVY_TankGunController::timeReloadT8_3000>},
};

}  // namespace

engine::Sequence HVY_TankGunController::StartReload(int tank, int level) {
  return kSequences[tank - 1][level](*this);
}

void HVY_TankGunController::CheckAttackPowConTank1() { CheckAttackPowConTank(1); }
void HVY_TankGunController::CheckAttackPowConTank2() { CheckAttackPowConTank(2); }
void HVY_TankGunController::CheckAttackPowConTank3() { CheckAttackPowConTank(3); }
void HVY_TankGunController::CheckAttackPowConTank4() { CheckAttackPowConTank(4); }
void HVY_TankGunController::CheckAttackPowConTank5() { CheckAttackPowConTank(5); }
void HVY_TankGunController::CheckAttackPowConTank6() { CheckAttackPowConTank(6); }
void HVY_TankGunController::CheckAttackPowConTank7() { CheckAttackPowConTank(7); }
void HVY_TankGunController::CheckAttackPowConTank8() { CheckAttackPowConTank(8); }

// Each named fill plays its row of the reload table.
#define TANK_RELOAD_SEQUENCE(name, tank, level) \
  engine::Sequence HVY_TankGunController::name() { return RunReload(TankStats::Reload(tank, level)); }
TANK_RELOAD_SEQUENCE(timeReloadT1Def, 1, 0)
TANK_RELOAD_SEQUENCE(timeReloadT1_1000, 1, 1)
TANK_RELOAD_SEQUENCE(timeReloadT1_2000, 1, 2)
TANK_RELOAD_SEQUENCE(timeReloadT1_3000, 1, 3)
TANK_RELOAD_SEQUENCE(timeReloadT2Def, 2, 0)
TANK_RELOAD_SEQUENCE(timeReloadT2_1000, 2, 1)
TANK_RELOAD_SEQUENCE(timeReloadT2_2000, 2, 2)
TANK_RELOAD_SEQUENCE(timeReloadT2_3000, 2, 3)
TANK_RELOAD_SEQUENCE(timeReloadT3Def, 3, 0)
TANK_RELOAD_SEQUENCE(timeReloadT3_1000, 3, 1)
TANK_RELOAD_SEQUENCE(timeReloadT3_2000, 3, 2)
TANK_RELOAD_SEQUENCE(timeReloadT3_3000, 3, 3)
TANK_RELOAD_SEQUENCE(timeReloadT4Def, 4, 0)
TANK_RELOAD_SEQUENCE(timeReloadT4_1000, 4, 1)
TANK_RELOAD_SEQUENCE(timeReloadT4_2000, 4, 2)
TANK_RELOAD_SEQUENCE(timeReloadT4_3000, 4, 3)
TANK_RELOAD_SEQUENCE(timeReloadT5Def, 5, 0)
TANK_RELOAD_SEQUENCE(timeReloadT5_1000, 5, 1)
TANK_RELOAD_SEQUENCE(timeReloadT5_2000, 5, 2)
TANK_RELOAD_SEQUENCE(timeReloadT5_3000, 5, 3)
TANK_RELOAD_SEQUENCE(timeReloadT6Def, 6, 0)
TANK_RELOAD_SEQUENCE(timeReloadT6_1000, 6, 1)
TANK_RELOAD_SEQUENCE(timeReloadT6_2000, 6, 2)
TANK_RELOAD_SEQUENCE(timeReloadT6_3000, 6, 3)
TANK_RELOAD_SEQUENCE(timeReloadT7Def, 7, 0)
TANK_RELOAD_SEQUENCE(timeReloadT7_1000, 7, 1)
TANK_RELOAD_SEQUENCE(timeReloadT7_2000, 7, 2)
TANK_RELOAD_SEQUENCE(timeReloadT7_3000, 7, 3)
TANK_RELOAD_SEQUENCE(timeReloadT8Def, 8, 0)
TANK_RELOAD_SEQUENCE(timeReloadT8_1000, 8, 1)
TANK_RELOAD_SEQUENCE(timeReloadT8_2000, 8, 2)
TANK_RELOAD_SEQUENCE(timeReloadT8_3000, 8, 3)
#undef TANK_RELOAD_SEQUENCE
