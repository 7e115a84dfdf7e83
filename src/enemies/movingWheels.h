#pragma once
// The wheels of an enemy tank: their animation runs while a watched tank moves. The flag
// is shared by every wheel, so they follow whichever tread wrote it last in the frame.
#include "platform/animation.h"
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/statics.h"

class movingWheels : public engine::Behaviour<movingWheels> {
 public:
  static engine::Static<bool> f;
  engine::Ref<engine::Animation> anim;

  void on_awake() override;
  void on_frame() override;
};
