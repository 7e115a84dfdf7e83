#pragma once
// Drives its object with the vertical and horizontal axes: forward and back, and
// turning about its own up axis.
#include "platform/component.h"

class Player : public engine::Behaviour<Player> {
 public:
  float moveSpeed = 20;      // units per second at full axis
  float rotationSpeed = 30;  // degrees per second at full axis

  void on_frame() override;
};
