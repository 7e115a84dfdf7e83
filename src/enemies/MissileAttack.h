#pragma once
// The player's airstrike. The airstrike button spends one stored airstrike while an enemy
// is under the aim; a second later a missile from the pool appears 40 units above that
// enemy and falls onto it, destroying it outright, and 1.2 s after the launch the missile
// goes back to the end of the pool.
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/statics.h"

namespace engine {
class AudioSource;
class Collider;
class RigidBody;
}  // namespace engine

class MissileAttack : public engine::Behaviour<MissileAttack> {
 public:
  engine::Ref<engine::RigidBody> projectile;  // the missile being launched
  // The enemy body under the aim, and whether there is one; the aim sets and clears both.
  static engine::Static<engine::Ref<engine::Object>> Enemy_Targets;
  static engine::Static<bool> highlighted;
  engine::Ref<engine::Object> tempMissile;               // the missile taken for the current launch
  engine::Ref<engine::Object> MissileParent;             // its children are the pool
  std::vector<engine::Ref<engine::Object>> allMissiles;  // idle missiles, in order

  void on_awake() override;

  // The airstrike button.
  void fire();
  // The launch, one second after the button.
  engine::Sequence eS();
  // The launched missile back at the end of the pool, 1.2 s after its launch.
  engine::Sequence addMis();

 private:
  // Each launch returns the missile it launched, also when another launch follows
  // within the 1.2 s.
  engine::Sequence ReturnToPool(engine::Ref<engine::Object> missile);
};

// On each missile: touching an enemy part destroys that enemy and sets off the blast.
class Misile_explosion : public engine::Behaviour<Misile_explosion> {
 public:
  std::vector<engine::Ref<engine::Object>> explosioneffect;  // positions 0 and 1 go off
  int i = 0;
  engine::Ref<engine::Object> smoke;  // the trail
  engine::Ref<engine::AudioSource> blastSound;

  void on_awake() override;
  // A missile drawn again from the pool shows its body and trail again.
  void on_enable() override;
  void on_trigger_enter(engine::Collider& other) override;

  // The blast: trail off, both explosions on with their sound, the body hidden; 10 s later
  // the explosions go off again. Returning the missile to the pool cuts it short.
  engine::Sequence playerhit();
};
