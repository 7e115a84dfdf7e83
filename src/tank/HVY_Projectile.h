#pragma once
// A fired shell of the player's gun. It flies as a physics body, explodes at its first
// contact or when its lifetime is over, and takes the player's attack off the enemy it
// hits. The values of its ammunition type replace the built-in ones when it is enabled.
#include <cstdint>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"

namespace engine {
class Collider;
class RigidBody;
struct Collision;
}  // namespace engine

class HVY_Projectile : public engine::Behaviour<HVY_Projectile> {
 public:
  engine::Ref<engine::RigidBody> rigid;
  engine::Ref<engine::Object> explosion;  // template of the blast effect
  float explosionForce = 300000;
  float explosionRadius = 5;
  int lifeTimeOfTheBullet = 5;  // seconds
  float lifeTime = 0;           // seconds alive

  void on_awake() override;
  void on_enable() override;
  void on_frame() override;
  void on_collision_enter(const engine::Collision& collision) override;
  void on_physics_step() override;

 private:
  void Hit(const engine::Collider* other);
  void Explosion();
  // Seconds alive counted in whole nanoseconds, so that a 5-second shell goes off on the
  // first frame past 5 s and not a frame early or late from float rounding.
  int64_t alive_ns_ = 0;
  // Where the shell was at the last physics step, to see what it passed through since.
  bool swept_ = false;
  engine::Vec3 swept_from_;
};
