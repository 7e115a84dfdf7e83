/*
 * Advances its own clock, samples the curve there and adds the scaled result to the object's
 * current yaw.
 */
#include "scenery/Rotator.h"

#include "platform/object.h"
#include "platform/world.h"

void Rotator::on_frame() {
  time += static_cast<float>(world().delta_time());
  const float v = curve.evaluate(time);
  const float y = object().euler().y;
  object().set_euler({0.f, y + v * speed, 0.f});
}
