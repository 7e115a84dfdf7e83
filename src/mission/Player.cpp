/*
 * Scales moving and turning by the frame time, so speed doesn't depend on the frame rate: 0.02 s
 * at full axis moves 0.4 units.
 */
#include "mission/Player.h"

#include "platform/object.h"
#include "platform/world.h"

void Player::on_frame() {
  engine::World& w = world();
  const float dt = static_cast<float>(w.delta_time());
  engine::Object& o = object();
  o.translate(o.forward() * (moveSpeed * w.input().axis("Vertical") * dt));
  o.rotate({0.f, rotationSpeed * w.input().axis("Horizontal") * dt, 0.f});
}
