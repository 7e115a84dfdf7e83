#pragma once
// A smoke box: the crate that floats a supply item down under its parachute. Its children
// by position (SmokeBoxPart): the landing smoke, the parachute, the item's hanging point.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"
#include "platform/sequence.h"

class parachute : public engine::Behaviour<parachute> {
 public:
  // Starts the landing of the item hanging in this box. The landing belongs to the box:
  // returning the box to its pool (deactivating it) cancels a landing still to come.
  void off(engine::Ref<engine::Object> item);
  // 9.5 s after the drop: the box stops where it is, the parachute goes, the landing
  // smoke shows; the item inside stays unseen, the box is what the player drives into.
  engine::Sequence turnoff(engine::Ref<engine::Object> item);
};
