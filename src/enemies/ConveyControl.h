#pragma once
// The convoy of the escort missions. For now what the mission end reaches: the convoy
// of the running scene and its out-of-range warning, which a victory hides.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/statics.h"

class ConveyControl : public engine::Behaviour<ConveyControl> {
 public:
  // Set when the convoy's object first becomes active.
  static engine::Static<engine::Ref<ConveyControl>> instance;
  static ConveyControl* Instance() { return instance.get().get(); }

  engine::Ref<engine::Object> WarningTxt;  // shown while the player is out of range

  void on_awake() override;
};
