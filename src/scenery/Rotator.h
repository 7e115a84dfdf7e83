#pragma once
// A prop that turns about the vertical: each frame by curve(time) x speed degrees, where
// time is the time it has run. The turn is per frame, not per second, so a faster frame
// rate turns it faster; any tilt the scene gave it is taken out on its first frame.
#include "platform/component.h"
#include "platform/curve.h"

class Rotator : public engine::Behaviour<Rotator> {
 public:
  engine::Curve curve;
  float speed = 1.f;
  float time = 0.f;  // seconds since it started

  void on_frame() override;
};
