#pragma once
// The coin board: shows the coins the mission pays once it is won (0 until then).
#include "platform/component.h"
#include "platform/entity.h"
#include "platform/statics.h"
#include "platform/widgets.h"

class Coin_board : public engine::Behaviour<Coin_board> {
 public:
  static engine::Static<int> coins_counter;
  engine::Ref<engine::Text> score;

  void on_start() override;
  void on_frame() override;
};
