#pragma once
// A pause of its own for a layout with a single pause and resume button: it freezes
// the game and swaps the two buttons, independently of the mission controller's pause.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/object.h"

// The name is also the C library's pause(); where both are in sight, say `class pause`.
class pause : public engine::Behaviour<class pause> {
 public:
  engine::Ref<engine::Object> pauseBtn;
  engine::Ref<engine::Object> reusme;  // the resume button
  engine::Ref<engine::Object> Map;

  void Pause();
  void Resume();
};
