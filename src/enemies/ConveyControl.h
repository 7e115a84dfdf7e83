#pragma once
// The convoy of the escort missions. For now what the mission end reaches: the convoy
// of the running scene, its out-of-range warning, which a victory hides, and its lead
// vehicle, which falls silent when the player's tank is destroyed.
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
};
