#pragma once
// The aiming drag area of the touch controls. For now only the flag shared by every
// drag area: true while the aim is held; the mission timer releases it when it ends a
// mission.
#include "platform/component.h"
#include "platform/statics.h"

class HVY_UIDragController : public engine::Behaviour<HVY_UIDragController> {
 public:
  static engine::Static<bool> aimpressed;
};
