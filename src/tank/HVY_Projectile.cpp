#include "tank/HVY_Projectile.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundMenager.h"
#include "enemies/E1health.h"
#include "mission/GameManager.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/ticks.h"
#include "platform/world.h"
#include "tank/HVY_Ammunation.h"

namespace {

// Everything within this distance of the blast is pushed, whatever its own radius says.
constexpr float kBlastReach = 5.f;
constexpr float kBlastLift = 0.3f;

// Frame times are not whole nanoseconds; the slack keeps 300 frames of 1/60 s at 5 s.
constexpr int64_t kSlackNs = 1000;

}  // namespace

void HVY_Projectile::on_awake() {
  rigid = engine::Ref<engine::RigidBody>(object().get<engine::RigidBody>());
  if (engine::RigidBody* body = rigid.get()) {
    body->continuous_collision = true;
    body->interpolate = true;
  }
}

void HVY_Projectile::on_enable() {
  // A shell is a copy of its type's template, named after it with "(Clone)".
  for (const Ammunation& type : HVY_Ammunation::Instance().ammunations) {
    const engine::Object* templ = type.projectile.get();
    if (!templ || templ->name() + "(Clone)" != object().name()) continue;
    explosion = type.explosion;
    explosionForce = type.explosionForce;
    explosionRadius = type.explosionRadius;
    lifeTimeOfTheBullet = type.lifeTimeOfTheProjectile;
    return;
  }
}

void HVY_Projectile::on_frame() {
  alive_ns_ += engine::to_ticks(world().delta_time());
  lifeTime = static_cast<float>(static_cast<double>(alive_ns_) * 1e-9);
  if (object().active_in_hierarchy() && alive_ns_ > engine::to_ticks(lifeTimeOfTheBullet) + kSlackNs)
    Explosion();
}

void HVY_Projectile::on_collision_enter(const engine::Collision& collision) { Hit(collision.collider); }

// The shell covers metres between two physics steps, more than a gun shield is thick:
// what it passed through on the way since the last step counts as met.
void HVY_Projectile::on_physics_step() {
  engine::Object& self = object();
  const engine::Vec3 now = self.position();
  if (!swept_) {
    swept_ = true;
    swept_from_ = now;
    return;
  }
  const engine::Vec3 way = now - swept_from_;
  const float length = way.length();
  if (length <= 0.f) return;
  engine::RaycastHit hit;
  const engine::RigidBody* own = rigid.get();
  if (world().system<engine::PhysicsSystem>().raycast(swept_from_, way / length, hit, length,
                                                      engine::kAllLayers)) {
    const engine::Collider* other = hit.collider.get();
    if (other && (!own || other->attached_rigid_body() != own)) {
      self.set_position(hit.point);
      Hit(other);
      return;
    }
  }
  swept_from_ = now;
}

void HVY_Projectile::Hit(const engine::Collider* other) {
  if (object().destroyed()) return;
  if (other) {
    const engine::Object& hit = other->object();
    if (hit.compare_tag("E1")) {
      // An enemy part: the body above it holds the enemy's health. A part without one is
      // an authoring slip; the shell still goes off.
      if (E1health* health = hit.parent() ? hit.parent()->get<E1health>() : nullptr)
        health->e1health -= static_cast<float>(GameManager::PlayerAttack.get());
      SoundMenager::Play(&SoundMenager::targethit);
    }
  }
  Explosion();
}

void HVY_Projectile::Explosion() {
  engine::Object& self = object();
  if (self.destroyed()) return;
  const engine::Vec3 centre = self.position();
  if (const engine::Object* blast = explosion.get()) {
    engine::Object& effect = world().instantiate(*blast, centre, self.rotation());
    // A blast that ends by itself is cleared when it has played, so shells leave no litter.
    if (const engine::ParticleSystem* fx = effect.get<engine::ParticleSystem>(); fx && !fx->loop)
      world().destroy_after(effect, fx->duration);
  }
  for (engine::Collider* near : world().system<engine::PhysicsSystem>().overlap_sphere(centre, kBlastReach)) {
    engine::RigidBody* body = near->attached_rigid_body();
    if (!body) continue;
    body->is_kinematic = false;
    body->add_explosion_force(explosionForce, centre, explosionRadius, kBlastLift);
  }
  world().destroy(self);
}
