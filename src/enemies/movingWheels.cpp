/*
 * Copies one shared flag onto each wheel's animation every frame.
 */
#include "enemies/movingWheels.h"

#include "platform/object.h"

engine::Static<bool> movingWheels::f{false};

void movingWheels::on_awake() {
  f = false;
  anim = object().get<engine::Animation>();
}

void movingWheels::on_frame() {
  if (engine::Animation* a = anim.get()) a->set_enabled(f);
}
