/*
 * Compares the tag of whatever enters the trigger with four fixed tags and switches on the enemy
 * or captions listed for the match. Nothing here switches them off again.
 */
#include "mission/analyticsConditions.h"

#include "mission/GameManager.h"
#include "platform/object_list.h"
#include "platform/physics/collider.h"

using engine::lists::set_active;
using engine::lists::set_all_active;

void analyticsConditions::on_trigger_enter(engine::Collider& other) {
  const engine::Object& o = other.object();
  if (o.compare_tag("check1")) {
    set_all_active(infoL2, true);
  } else if (o.compare_tag("check2")) {
    set_active(EnemyL2B, true);
    set_all_active(infoL2B, true);
  } else if (o.compare_tag("check3")) {
    set_active(EnemyL3, true);
    set_all_active(infoL3, true);
  } else if (o.compare_tag("powerHealth")) {
    // A repair kit counts only while a mission controller exists and its templvl is 3.
    const GameManager* mission = GameManager::Instance();
    if (mission && mission->templvl == 3) {
      set_active(EnemyL4, true);
      set_all_active(infoL4, true);
    }
  }
}
