#include "mission/analyticsConditions.h"

#include "mission/GameManager.h"
#include "mission/SceneLists.h"
#include "platform/physics/collider.h"

using scene_lists::SetActive;
using scene_lists::SetAllActive;

void analyticsConditions::on_trigger_enter(engine::Collider& other) {
  const engine::Object& o = other.object();
  if (o.compare_tag("check1")) {
    SetAllActive(infoL2, true);
  } else if (o.compare_tag("check2")) {
    SetActive(EnemyL2B, true);
    SetAllActive(infoL2B, true);
  } else if (o.compare_tag("check3")) {
    SetActive(EnemyL3, true);
    SetAllActive(infoL3, true);
  } else if (o.compare_tag("powerHealth")) {
    const GameManager* mission = GameManager::Instance();
    if (mission && mission->templvl == 3) {
      SetActive(EnemyL4, true);
      SetAllActive(infoL4, true);
    }
  }
}
