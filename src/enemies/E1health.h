#pragma once
// The health of one destructible enemy (tank, gun position, vehicle), on the enemy body.
// Shells lower e1health from outside; this component watches it every frame and, at zero,
// switches the enemy off, reports the kill to the enemy group, asks for a supply drop,
// shows the skull, fades the body out and finally removes the enemy root.
#include <memory>
#include <vector>

#include "platform/component.h"
#include "platform/entity.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/statics.h"

namespace engine {
class HealthLabel;
struct Material;
}  // namespace engine

class E1health : public engine::Behaviour<E1health> {
 public:
  using ObjectRef = engine::Ref<engine::Object>;

  float e1health = 0.f;                      // set per enemy in the scene
  engine::Ref<engine::HealthLabel> display;  // the overhead label on this body, found at set-up
  ObjectRef E_Realtank;                      // its gun, label and engagement trigger go off at death
  ObjectRef powerGen;                        // carries the mission's supply-drop generator
  // Shared by every enemy: the aiming ray runs while it is true.
  static engine::Static<bool> E1Highlight;
  bool shader = false;                         // the one-time part of the kill has run
  std::vector<ObjectRef> allBodyParts;         // the body's direct children; their count paces the fade
  std::shared_ptr<engine::Material> dyingMat;  // one asset shared by every enemy using it
  float maxalpha = 1.f;
  ObjectRef skullEnemy;
  engine::Color color{0, 0, 0, 0};
  bool iskilled = false;  // mission 2's guided step fired from this enemy
  engine::Vec2 Scroll{0, 12};
  engine::Vec2 Offset{0, 0};

  void on_awake() override;
  void on_enable() override;
  void on_frame() override;

  // The kill: the death check calls it every frame while health is at or below zero, the
  // airstrike once per contact. What must happen once is guarded by shader.
  void killEnemy();
  // Mission 2: the kill that leaves one target standing opens the next guided step.
  void conditioncheck();
  // The dying effect: twelve steps, 5.4 s, ending with the enemy root destroyed.
  engine::Sequence decrementalpha();
  // One fade step of the dying material's tint.
  engine::Sequence colorassign();

 private:
  // The dying effect's progress: the kill's game time and the steps that have run, so that
  // an effect cut short by hiding the enemy (the pause hides them all) goes on from there.
  double killed_at_ = 0;
  size_t dying_steps_done_ = 0;
  engine::SequenceHandle dying_{};
  // The enemy stops driving: its navigation agent and chase on the body or above it.
  void StopChasing();
  // The treads (the parts at positions 1 and 2) stop scrolling.
  void StopTreads();
};
