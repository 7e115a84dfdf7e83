#include "enemies/FiringCycle.h"

#include "platform/physics/rigid_body.h"
#include "platform/world.h"

namespace firing {

void Shoot(const engine::Ref<engine::Object>& projectile, const engine::Ref<engine::Object>& fire_point) {
  const engine::Object* templ = projectile.get();
  const engine::Object* muzzle = fire_point.get();
  if (!templ || !muzzle) return;
  engine::Object& shell = templ->world().instantiate(*templ, muzzle->position(), muzzle->rotation());
  // Templates are kept switched off in the scene; the fired copy is switched on.
  shell.set_active(true);
  if (auto* body = shell.get<engine::RigidBody>()) body->velocity = muzzle->forward() * kShellSpeed;
}

void Face(engine::Object& gun, const engine::Ref<engine::Object>& target) {
  const engine::Object* t = target.get();
  if (!t) return;
  const engine::Vec3 to = t->position() - gun.position();
  if (to.length_sq() > 0.f) gun.look_at(t->position());
}

}  // namespace firing
