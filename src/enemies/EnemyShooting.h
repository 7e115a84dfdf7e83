#pragma once
// The gun of a ground enemy (tank or gun position), on the enemy body next to its health.
// It opens fire when the player's tank rolls into its engagement trigger (a sphere on the
// same object, whose size is the gun's range): the first shell 4 s after, then one every
// 7.01 s while the tank stays inside. It also raises the alert shared by every ground
// enemy: while it is up, every ground gun faces the player's tank and the chasers drive
// to it, though only the guns whose range the tank is in fire.
#include "platform/audio.h"
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/statics.h"

namespace engine {
class Collider;
}

class EnemyShooting : public engine::Behaviour<EnemyShooting> {
 public:
  static engine::Static<bool> enemyTeritory;
  // The target: at set-up the object tagged "Ptank", then whatever "Ptank" collider
  // entered the range.
  engine::Ref<engine::Object> Ptank;
  engine::Ref<engine::Object> smoke;             // muzzle smoke, shown for 3 s after each shot
  engine::Ref<engine::Object> projectile;        // the shell template; the enemy's death clears it
  engine::Ref<engine::Object> Bullet_Fire_Pos;   // the muzzle; the enemy's death clears it
  engine::Ref<engine::AudioSource> E_fireSound;  // found at set-up; ground guns sound the shared shot

  void on_awake() override;
  // After every frame step: face the target while alerted; on mission 12 (once fewer
  // than 9 targets stand) and mission 15 the alert is forced on.
  void on_late_frame() override;
  void on_trigger_enter(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;

  // One firing cycle; each entry of the tank starts one more, its exit stops them all.
  engine::Sequence eS();

  // Unloads the gun: a cycle already running fires nothing more and ends.
  void Unload();
};
