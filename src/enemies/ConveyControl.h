#pragma once
// The escort of a convoy mission, on the escort range that rides with the lead vehicle.
// Leaving the range shows the warning, sounds it and starts a 10 s countdown that fails
// the mission; coming back in time puts the warning away and cancels the countdown.
// After a failure the countdown's handle stays set, so no second one starts.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/statics.h"

class ConveyControl : public engine::Behaviour<ConveyControl> {
 public:
  // Set when the convoy's object first becomes active.
  static engine::Static<engine::Ref<ConveyControl>> instance;
  static ConveyControl* Instance() { return instance.get().get(); }

  engine::Ref<engine::Object> WarningTxt;   // shown while the player is out of range
  engine::SequenceHandle condChecker;       // the running out-of-range countdown, if any
  engine::Ref<engine::Object> leadVehicle;  // carries the convoy's engine sound

  void on_awake() override;
  // Only the player's tank body ("Player") counts.
  void on_trigger_enter(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;
  // 10 s out of range: the mission is lost.
  engine::Sequence ActiveFail();

 private:
  void SetWarningSound(bool on);
};
