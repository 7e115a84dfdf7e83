/*
 * Leaving the trigger switches the group on; objects without the player tag do nothing.
 */
#include "enemies/ActivateEnemiesInConveyMode.h"

#include "platform/object_list.h"
#include "platform/physics/collider.h"

void ActivateEnemiesInConveyMode::on_trigger_exit(engine::Collider& other) {
  if (other.object().compare_tag("Player")) engine::lists::set_active(Enemy, true);
}
