#pragma once
// The aiming aid on the player's camera: a ray straight ahead of the view outlines the
// enemy under the aim and hands it to the airstrike as its target, and it drives the
// guided steps of missions 2 and 3 that wait for an enemy in the sights.
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/sequence.h"
#include "platform/statics.h"

class HighlightEnemy : public engine::Behaviour<HighlightEnemy> {
 public:
  static engine::Static<engine::Ref<HighlightEnemy>> instance;
  engine::Ref<engine::Object> Tank;  // the body of the last enemy the ray met
  bool onceForFire = false;
  // Mission 2's first-shot step is done; the gun sets it at its first shot.
  static engine::Static<bool> disabletutFire;
  bool once_de_activator = true;
  bool once_activator = true;
  // AimHold: mission 3's hints switched once one enemy is left.
  std::vector<engine::Ref<engine::Object>> deactive_activator_deactivater;

  void hittank(engine::Object& tank);
  void changemat(engine::Material& mat);
  void dontHit(engine::Material& mat, engine::Object& thehit);
  void ConditionDisable();
  engine::Sequence activeFire();
  void conditioncheck();

  void on_awake() override;
  void on_start() override;
  void on_frame() override;

 private:
  engine::PhysicsSystem* physics_ = nullptr;  // the world's, found at the first frame
};

// A plainer aiming ray: it only switches the outline on, never off.
class RayCastoutline : public engine::Behaviour<RayCastoutline> {
 public:
  void on_frame() override;

 private:
  engine::PhysicsSystem* physics_ = nullptr;  // the world's, found at the first frame
};

// A boundary wall that shows while the player's tank touches it.
class BoundaryHighlighting : public engine::Behaviour<BoundaryHighlighting> {
 public:
  void on_trigger_enter(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;
};
