/*
 * Feeds the activation step one pair of lists on waking and another on each matching entry.
 */
#include "enemies/activatorDeactivator.h"

#include "platform/physics/collider.h"

void activatorDeactivator::on_awake() {
  start_sequence(activeDeactive(timeDelayStart, activator, deactivator));
}

void activatorDeactivator::on_trigger_enter(engine::Collider& other) {
  if (other.object().compare_tag(colliderTag))
    start_sequence(activeDeactive(timeDelayrig, activatorTrig, deactivatorTrig));
}
