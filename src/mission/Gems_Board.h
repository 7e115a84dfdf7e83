#pragma once
// The gem board. Missions pay no gems, so it shows 0.
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/statics.h"
#include "platform/widgets.h"

class Gems_Board : public engine::Behaviour<Gems_Board> {
 public:
  static engine::Static<int> gems_Counter;
  engine::Ref<engine::Text> Gems;

  void on_start() override;
  void on_frame() override;
};
