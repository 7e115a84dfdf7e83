/*
 * Aims its object once at start; without a target, at whatever point already holds.
 */
#include "mission/cameraFailRotation.h"

void cameraFailRotation::on_start() {
  if (engine::Object* t = target.get()) point = t->position();
  object().look_at(point);
}
