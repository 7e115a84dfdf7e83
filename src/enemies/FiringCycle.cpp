#include "enemies/FiringCycle.h"

#include "platform/physics/rigid_body.h"
#include "platform/world.h"

namespace firing {

namespace {
constexpr float kFacingTolerance = 0.01f;  // degrees
}  // namespace

void Shoot(const engine::Ref<engine::Object>& projectile, const engine::Ref<engine::Object>& fire_point) {
  const engine::Object* templ = projectile.get();
  const engine::Object* muzzle = fire_point.get();
  if (!templ || !muzzle) return;
  engine::Object& shell = templ->world().instantiate(*templ, muzzle->position(), muzzle->rotation());
  // Templates are kept switched off in the scene; the fired copy is switched on.
  shell.set_active(true);
  if (auto* body = shell.get<engine::RigidBody>()) body->velocity = muzzle->forward() * kShellSpeed;
  shell.world().destroy_after(shell, kShellLifetime);
}

void Face(engine::Object& gun, const engine::Ref<engine::Object>& target) {
  const engine::Object* t = target.get();
  if (!t) return;
  const engine::Vec3 to = t->position() - gun.position();
  if (to.length_sq() <= 0.f) return;
  // A gun already facing a target that stands still is left alone: every gun faces the
  // tank every frame while alerted, and a turned gun moves its parts' colliders too.
  const engine::Quat facing = engine::Quat::look_rotation(to);
  if (engine::angle_between(gun.rotation(), facing) > kFacingTolerance) gun.set_rotation(facing);
}

}  // namespace firing
