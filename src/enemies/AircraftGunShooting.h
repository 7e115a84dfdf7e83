#pragma once
// The gun of an aircraft: the ground gun's firing cycle with a shorter wait (the first
// shell 3 s after the tank comes into range, then one every 6.01 s), its own shot sound
// and an alert of its own, which only turns the aircraft to face the tank.
#include "platform/audio.h"
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/statics.h"

namespace engine {
class Collider;
}

class AircraftGunShooting : public engine::Behaviour<AircraftGunShooting> {
 public:
  static engine::Static<bool> enemyTeritory;
  engine::Ref<engine::Object> Ptank;
  engine::Ref<engine::Object> smoke;
  engine::Ref<engine::Object> projectile;
  engine::Ref<engine::Object> Bullet_Fire_Pos;
  engine::Ref<engine::AudioSource> E_fireSound;  // the aircraft's own gun sound, found at set-up

  void on_awake() override;
  void on_late_frame() override;
  void on_trigger_enter(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;

  engine::Sequence eS();
};
