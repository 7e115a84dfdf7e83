// What the mission controller checks every frame while a mission runs.
#include "mission/Complete.h"
#include "mission/GameManager.h"
#include "platform/object_list.h"

void GameManager::on_frame() {
  CoinBookkeeping();

  // A full health bar puts out the fire on the tank (after a repair, say).
  for (const engine::Ref<engine::Image>& bar : {Player_health, Player_healthMain})
    if (bar && bar->fill_amount() >= 1.f) engine::lists::set_active(fireOnTank, false);

  checkDemoLevelConditionForshootingL2();
  checkDemoLevelConditionForshootingL3();

  // Mission 10's completion zone is checked from ten seconds in, then every frame.
  RequestCompletionZoneCheck();
}

// The guided missions make the last targets easier whatever tank is driven.
void GameManager::checkDemoLevelConditionForshootingL2() {
  if (templvl != 2) return;
  if (Complete::EnemyCount == 2) PlayerAttack = 100;
  if (Complete::EnemyCount == 1) PlayerAttack = 50;
}

void GameManager::checkDemoLevelConditionForshootingL3() {
  if (templvl == 3 && Complete::EnemyCount == 3) PlayerAttack = 50;
}
